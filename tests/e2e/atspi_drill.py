"""A whole series of ten through AT-SPI alone, as assistive technology drives the program:
the question read from the answer box's description, the answer written into the box
(EditableText) or pressed on the keypad, "Проверка" pressed through its action, the verdict
read from the verdict box and from the answer box's description, the counters read through
their labels. Then the results window, "ДА" pressed, and the settings window: its controls,
the slider's value as a number of tests, the about message and the exit.

Run by atspi.sh, which starts the program with a series of 10 and no sound, and checks
option.dat afterwards. Exits 1 with "FAIL: ..." on the first check that fails.
"""

import os
import re
import subprocess
import sys

import pyatspi

import a11y
from a11y import Failure, fresh, find, find_all, has_state, press, text, wait_until

RIGHT = "Молодец, Правильно ! Введите следующий ответ !"
INVALID = "Вы ввели неверные данные!   Повторите ввод!"
START_PROMPT = "Введите ответ и нажмите проверку !"
ABOUT_LINES = [
    "Цифроход (ver.3.0)",
    "",
    "Данная  программа  случайным  образом генерирует тесты на проверку",
    "таблицы умножения  и  выводит  итоговый  результат.",
    "",
    "Руководство:",
    "Введите ответ с помощью мышки или клавиатуры и нажмите Проверку или Enter.",
    "",
    "Автор:",
]


def wrong_verdict(a, b):
    return f"Неправильно !    {a} x {b} = {int(a) * int(b)}   Продолжайте !"


def question(a, b):
    """The question as the answer box's description tells it, in words."""
    return f"Сколько будет {a} умножить на {b}?"


def spoken(verdict):
    """A verdict as the answer box's description tells it: the correction in words."""
    return re.sub(r"(\d+) x (\d+) = (\d+)", r"\1 умножить на \2 равно \3", verdict)


def note(message):
    print(f"* {message}", flush=True)


def expect(condition, message):
    if not condition:
        raise Failure(message)


class MainWindow:
    """The controls of the main window that the drill uses, found once by role and name."""

    def __init__(self, app):
        self.app = app
        self.frame = a11y.window(app, pyatspi.ROLE_FRAME, a11y.MAIN_TITLE)
        self.answer = find(self.frame, pyatspi.ROLE_TEXT, "Ответ")
        self.check = find(self.frame, pyatspi.ROLE_PUSH_BUTTON, "Проверка")
        self.verdict_box = find(self.frame, pyatspi.ROLE_TEXT, "Сообщение программы")
        self.settings = find(self.frame, pyatspi.ROLE_PUSH_BUTTON, "Настройки")
        self.keypad = {digit: find(self.frame, pyatspi.ROLE_PUSH_BUTTON, f"Цифра {digit}")
                       for digit in "1234567890"}

    def factors(self):
        return a11y.factors(self.frame)

    def counters(self):
        return a11y.counters(self.frame)

    def description(self):
        return fresh(self.answer).description

    def verdict(self):
        return text(self.verdict_box)

    def expect_shown(self, what, verdict, counters):
        """The verdict line, the counters and the answer box as they must be between checks:
        the box empty and focused, its description the verdict followed by the question on
        show."""
        a, b = self.factors()
        expect(self.verdict() == verdict,
               f"{what}: the verdict box holds {self.verdict()!r}, not {verdict!r}")
        expect(self.counters() == counters,
               f"{what}: test number and error count are {self.counters()}, not {counters}")
        expect(text(self.answer) == "", f"{what}: the answer box holds {text(self.answer)!r}")
        description = self.description()
        told = spoken(verdict)
        expect(description.startswith(told) and description.endswith(question(a, b))
               and description[len(told):-len(question(a, b))].strip() == "",
               f"{what}: the answer box's description is {description!r}, not the verdict "
               f"{told!r} followed by the question {question(a, b)!r}")
        expect(has_state(self.answer, pyatspi.STATE_FOCUSED),
               f"{what}: the answer box has lost the focus")
        return a, b


def enter_on_keypad(window, number):
    """Presses the keypad's digit buttons through their actions, one digit after the other."""
    for digit in number:
        before = text(window.answer)
        press(window.keypad[digit])
        wait_until(f"the keypad's {digit} to reach the answer box (it held {before!r})",
                   lambda: text(window.answer) == before + digit)


def check(window, entry, how, expected_verdict, counters_after, what):
    """Puts the entry into the answer box (written, or pressed on the keypad), presses
    "Проверка" and waits for the check to be done: the test number moves on, or for an
    invalid entry the verdict box reports it."""
    before = window.counters()
    if how == "keypad":
        enter_on_keypad(window, entry)
    else:
        window.answer.queryEditableText().setTextContents(entry)
    expect(text(window.answer) == entry, f"{what}: the answer box took {text(window.answer)!r}, not {entry!r}")
    press(window.check)
    if counters_after[0] == before[0]:
        wait_until(f"{what}: the verdict {expected_verdict!r}",
                   lambda: window.verdict() == expected_verdict and text(window.answer) == "")
    else:
        wait_until(f"{what}: test {counters_after[0]} (the check, test {before[0]}, errors {before[1]})",
                   lambda: window.counters()[0] == counters_after[0])


def play_series(app, window):
    a, b = window.expect_shown("at start", START_PROMPT, ("1", "0"))
    note(f"at start: the answer box has the focus and the description {window.description()!r}")

    # Tests 1 to 10: right (typed or on the keypad), wrong, and one invalid entry, not counted.
    plan = ["right", "wrong", "invalid", "keypad", "wrong", "right", "right", "wrong", "right",
            "wrong", "right"]
    test, errors = 1, 0
    for index, kind in enumerate(plan):
        product = int(a) * int(b)
        what = f"test {test}, {a} x {b}"
        if kind == "invalid":
            entry, how, verdict = "a5", "typed", INVALID
        elif kind == "wrong":
            # Each wrong answer a different one, none of them the product.
            entry = ["1", str(product + 1), "99", str(product - 1)][errors % 4]
            how, verdict = "typed", wrong_verdict(a, b)
        else:
            entry, how, verdict = str(product), ("keypad" if kind == "keypad" else "typed"), RIGHT
        if kind == "wrong":
            errors += 1
        if kind != "invalid":
            test += 1
        counters = (str(test), str(errors))
        if index == len(plan) - 1:
            return finish_series(app, window, entry, verdict, counters, what)
        check(window, entry, how, verdict, counters, f"{what}, answer {entry!r}")
        new_a, new_b = window.expect_shown(f"{what}, answer {entry!r}", verdict, counters)
        if kind == "invalid":
            expect((new_a, new_b) == (a, b),
                   f"{what}: the invalid entry brought a new question, {new_a} x {new_b}")
        note(f"{what}: {entry!r} ({how}) -> {verdict!r}; next {question(new_a, new_b)!r}")
        a, b = new_a, new_b


def finish_series(app, window, entry, verdict, counters, what):
    """The tenth answer: the results window opens as a dialog with the three numbers, the
    main window behind it disabled and already on test 11; "ДА" closes it."""
    window.answer.queryEditableText().setTextContents(entry)
    press(window.check)
    results = a11y.window(app, pyatspi.ROLE_DIALOG, a11y.RESULTS_TITLE)
    expect(not has_state(window.frame, pyatspi.STATE_ENABLED),
           "the main window is still enabled while the results window is open")
    expect(window.counters() == counters,
           f"behind the results window the main window shows {window.counters()}, not {counters}")
    expect(window.verdict() == verdict, f"{what}: the verdict box holds {window.verdict()!r}")

    tests, wrong = "10", counters[1]
    rows = {"тестов,": tests, "неправильно !": wrong, "правильно !": str(10 - int(wrong))}
    for word, number in rows.items():
        shown = number_before(results, word)
        expect(shown == number, f"the results window shows {shown!r} before {word!r}, not {number!r}")
    for caption in ["Вы прошли :  ", "из них:", "Желаете продолжить ?"]:
        find(results, pyatspi.ROLE_LABEL, caption)
    # The verdict on the tenth answer, right, comes first in what the window tells.
    told = fresh(results).description
    expect(told.startswith(f"Последний ответ правильный. Вы прошли : {tests} тестов, из них: {wrong} неправильно !"),
           f"the results window's description is {told!r}")
    yes = find(results, pyatspi.ROLE_PUSH_BUTTON, "ДА")
    find(results, pyatspi.ROLE_PUSH_BUTTON, "НЕТ")
    wait_until("the focus on ДА in the results window", lambda: has_state(yes, pyatspi.STATE_FOCUSED))
    note(f"the results window: {tests} tests, {wrong} wrong, {10 - int(wrong)} right; the focus on ДА")

    press(yes)
    a11y.window_gone(app, a11y.RESULTS_TITLE)
    wait_until("the main window to be enabled again after ДА",
               lambda: has_state(window.frame, pyatspi.STATE_ENABLED))
    wait_until("the focus back in the answer box after ДА",
               lambda: has_state(window.answer, pyatspi.STATE_FOCUSED))
    window.expect_shown("after ДА", verdict, counters)
    note("ДА closed the results window; the main window goes on with test 11")


def number_before(dialog, word):
    """The name of the label that stands on the same row as the label with this caption,
    nearest to its left: the number that the word belongs to."""
    def extents(obj):
        return obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    target = extents(find(dialog, pyatspi.ROLE_LABEL, word))
    middle = target.y + target.height / 2
    candidates = []
    for label in find_all(dialog, pyatspi.ROLE_LABEL):
        box = extents(label)
        if box.y <= middle <= box.y + box.height and box.x + box.width <= target.x + 2 \
                and label.name.strip().isdigit():
            candidates.append((target.x - box.x, label.name))
    return min(candidates)[1] if candidates else None


def settings_window(app, window):
    """The settings window: its controls as assistive technology sees them; a sound switched
    on, the series set to 30 through the slider's value, the about message, the mail link,
    and the exit picture, which saves."""
    press(window.settings)
    dialog = a11y.window(app, pyatspi.ROLE_DIALOG, a11y.SETTINGS_TITLE)
    expect(not has_state(window.frame, pyatspi.STATE_ENABLED),
           "the main window is still enabled while the settings window is open")
    boxes = [find(dialog, pyatspi.ROLE_CHECK_BOX, caption) for caption in
             ["Звук при запуске программы.", "Звук при неверном результате.", "Звук при правильном результате."]]
    wait_until("the focus on the first check box of the settings window",
               lambda: has_state(boxes[0], pyatspi.STATE_FOCUSED))
    expect(not any(has_state(box, pyatspi.STATE_CHECKED) for box in boxes),
           "a sound is checked, though option.dat has all three off")
    find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Настроить цвет фона")
    expect(not [obj for obj in a11y.descendants(dialog) if obj.name == "Label3"],
           "the thin strip Label3 is shown to assistive technology")

    slider = find(dialog, pyatspi.ROLE_SLIDER, "Количество тестов")
    value = slider.queryValue()
    expect((value.minimumValue, value.currentValue, value.maximumValue) == (10, 10, 99),
           f"the slider's value is {value.currentValue} in {value.minimumValue} to {value.maximumValue}, "
           "not 10 tests in 10 to 99")
    value.currentValue = 30
    wait_until("the slider to take the value 30", lambda: fresh(slider).queryValue().currentValue == 30)
    note("the slider's value is the number of tests: 10, then set to 30")

    press(boxes[1], "Toggle")
    wait_until("the wrong-answer sound to be checked", lambda: has_state(boxes[1], pyatspi.STATE_CHECKED))

    about_message(app, dialog)

    link = find(dialog, pyatspi.ROLE_LINK, "Написать автору")
    windows_before = shown_windows(app)
    press(link)
    # The press has run the handler when the call returns: whatever it opens is there now.
    expect(shown_windows(app) == windows_before,
           f"the mail link opened a window: {shown_windows(app)}, before {windows_before}")
    expect(has_state(dialog, pyatspi.STATE_SHOWING), "the mail link closed the settings window")
    note("the mail link: handed over, nothing shown")

    exit_picture = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Выход из настроек (с сохранением настроек)")
    press(exit_picture)
    a11y.window_gone(app, a11y.SETTINGS_TITLE)
    wait_until("the main window to be enabled again after the settings",
               lambda: has_state(window.frame, pyatspi.STATE_ENABLED))
    note("the exit picture closed the settings window")


def shown_windows(app):
    return sorted(obj.name for obj in fresh(app) if obj is not None and has_state(obj, pyatspi.STATE_SHOWING))


def about_message(app, dialog):
    """The about picture's press opens a modal message box. The press is made from a process
    of its own, so that this one stays free to read the box and press its OK even if the
    program answered the press only once the box had closed."""
    picture = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "О Программе")
    presser = subprocess.Popen([sys.executable, "-c", PRESS_ABOUT],
                               env={**os.environ, "PYTHONPATH": os.path.dirname(os.path.abspath(__file__))})

    def box():
        for obj in fresh(app):
            if obj is not None and obj.name == "О Программе" and has_state(obj, pyatspi.STATE_SHOWING):
                return obj
        return None
    message = wait_until("the about message box", box)
    expect(message.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG),
           f"the about message is a {a11y.role_name(message.getRole())}, not an alert")
    texts = [obj.name for obj in find_all(message, pyatspi.ROLE_LABEL) if "Цифроход (ver.3.0)" in obj.name]
    expect(len(texts) == 1, f"the about message has {len(texts)} labels with its text")
    lines = texts[0].split("\n")
    expect(lines[:9] == ABOUT_LINES and len(lines) == 10 and lines[9].strip(),
           f"the about message reads {lines}")
    buttons = find_all(message, pyatspi.ROLE_PUSH_BUTTON)
    expect([button.name for button in buttons] == ["OK"],
           f"the about message's buttons are {[button.name for button in buttons]}, not one OK")
    press(buttons[0])
    wait_until("the about message to close", lambda: box() is None)
    try:
        presser.wait(timeout=a11y.TIMEOUT)
    except subprocess.TimeoutExpired:
        presser.kill()
        raise Failure("the press on the about picture did not return, even after the box closed")
    expect(presser.returncode == 0, "pressing the about picture failed")
    expect(has_state(picture, pyatspi.STATE_SHOWING), "the settings window went away with the about message")
    note("the about message: ten lines, one OK button, closed by it")


PRESS_ABOUT = """
import a11y, pyatspi
app = a11y.application()
dialog = a11y.window(app, pyatspi.ROLE_DIALOG, a11y.SETTINGS_TITLE)
a11y.press(a11y.find(dialog, pyatspi.ROLE_PUSH_BUTTON, "О Программе"))
"""


def main():
    app = a11y.application()
    note(f"the application {app.name!r} is on the AT-SPI bus")
    window = MainWindow(app)
    play_series(app, window)
    settings_window(app, window)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
