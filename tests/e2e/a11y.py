"""The program as assistive technology sees it over AT-SPI: the screen-reader tests find the
application "Цифроход", its windows and controls by role and accessible name, read them and
wait for them to change. Imported by atspi_drill.py; run as a command by the bash tests:

    a11y.py factors      prints the two factors on show, "A B"
    a11y.py counters     prints the test number and the error count, "N E"
    a11y.py answer       prints what the answer box holds
"""

import os
import sys
import time

import pyatspi

APP_NAME = "Цифроход"
MAIN_TITLE = "Обучение таблице умножения"
RESULTS_TITLE = "Результат теста"
SETTINGS_TITLE = "Настройки"

# Generous: only reached when something is wrong, and a loaded machine is slow.
TIMEOUT = float(os.environ.get("A11Y_TIMEOUT", "60"))

# AT-SPI gives up on a call that the program has not answered in 0.8 s, which a program on
# a machine with every core busy can miss.
pyatspi.setTimeout(int(TIMEOUT * 1000), int(TIMEOUT * 1000))


class Failure(Exception):
    """A check that failed; the message says what was expected and what was found."""


def wait_until(what, probe, timeout=TIMEOUT):
    """Polls probe() until it returns something true and returns that. A probe that raises
    counts as not yet: an object may go away while it is read."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Exception as error:  # noqa: BLE001 - any AT-SPI error means "not yet"
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"{what}: not within {timeout:.0f} s{detail}")
        time.sleep(0.1)


def role_name(role):
    return pyatspi.role.ROLE_NAMES.get(role, str(role))


def fresh(obj):
    """The object with its cached properties dropped, so that a read sees the program now."""
    obj.clearCache()
    return obj


def descendants(root):
    stack = [root]
    while stack:
        obj = stack.pop()
        if obj is None:
            continue
        yield obj
        stack.extend(reversed([child for child in obj]))


def find_all(root, role, name=None):
    return [obj for obj in descendants(root)
            if obj.getRole() == role and (name is None or obj.name == name)]


def find(root, role, name):
    """The one descendant of root with this role and name; a failure if there is none or
    more than one."""
    found = find_all(root, role, name)
    if len(found) != 1:
        raise Failure(f"{len(found)} objects of role {role_name(role)!r} "
                      f"named {name!r} under {root.name!r}, not one")
    return found[0]


def application():
    def probe():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == APP_NAME:
                return app
        return None
    return wait_until(f"an application named {APP_NAME!r} on the AT-SPI bus", probe)


def application_names():
    return [app.name for app in pyatspi.Registry.getDesktop(0) if app is not None]


def window(app, role, title):
    """Waits for the program's top-level window of this role and title, showing."""
    def probe():
        for obj in fresh(app):
            if obj is not None and obj.getRole() == role and obj.name == title \
                    and has_state(obj, pyatspi.STATE_SHOWING):
                return obj
        return None
    return wait_until(f"a {role_name(role)} {title!r} of the program", probe)


def window_gone(app, title):
    def probe():
        return all(obj is None or obj.name != title or not has_state(obj, pyatspi.STATE_SHOWING)
                   for obj in fresh(app))
    wait_until(f"the window {title!r} to close", probe)


def has_state(obj, state):
    return fresh(obj).getState().contains(state)


def text(obj):
    return obj.queryText().getText(0, -1)


def press(obj, action="Press"):
    """Runs the object's action of that name, as a screen reader's command does."""
    actions = obj.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        raise Failure(f"{obj.name!r} has no action {action!r}, only {names}")
    actions.doAction(names.index(action))


def related(obj, relation):
    """The targets of one relation of the object."""
    targets = []
    for rel in obj.getRelationSet():
        if rel.getRelationType() == relation:
            targets += [rel.getTarget(i) for i in range(rel.getNTargets())]
    return targets


def labelled_by(root, caption):
    """The object that the label with this caption labels, checked from both ends: the label
    is a label for it, and it is labelled by the label."""
    label = find(root, pyatspi.ROLE_LABEL, caption)
    targets = related(label, pyatspi.RELATION_LABEL_FOR)
    if len(targets) != 1:
        raise Failure(f"the label {caption!r} labels {[t.name for t in targets]}, not one object")
    target = targets[0]
    if [obj.name for obj in related(target, pyatspi.RELATION_LABELLED_BY)] != [caption]:
        raise Failure(f"the object that {caption!r} labels ({target.name!r}) is not labelled by it")
    return target


def factors(main):
    """The two factors on show, as their texts."""
    return (text(find(main, pyatspi.ROLE_TEXT, "Первый множитель")),
            text(find(main, pyatspi.ROLE_TEXT, "Второй множитель")))


def counters(main):
    """The test number and the error count, as the names of the labels their captions label."""
    return fresh(labelled_by(main, "Тест №")).name, fresh(labelled_by(main, "Ошибок:")).name


def main_window():
    return window(application(), pyatspi.ROLE_FRAME, MAIN_TITLE)


def command(args):
    if args == ["factors"]:
        print(*factors(main_window()))
    elif args == ["counters"]:
        print(*counters(main_window()))
    elif args == ["answer"]:
        print(text(find(main_window(), pyatspi.ROLE_TEXT, "Ответ")))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    try:
        sys.exit(command(sys.argv[1:]))
    except Failure as failure:
        print(f"FAIL: {failure}; applications on the bus: {application_names()}", file=sys.stderr)
        sys.exit(1)
