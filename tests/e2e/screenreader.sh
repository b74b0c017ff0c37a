#!/usr/bin/env bash
# The program with a real screen reader: Orca listens while a pupil plays a whole series of
# ten with the keyboard alone — typed answers, one entered on the keypad reached by Tab, one
# invalid entry, a key the full answer box refuses, F2 for the test number and the error
# count — and goes on from the results window with Enter. Then, in the settings window
# opened with Ctrl+comma, a sound is switched with Space, the slider read and moved, the mail
# link (Ctrl+M) and the about message (F1) tried, and the window left with Ctrl+W, and once
# more with Alt+F4. What Orca says is checked at every step: the tab order, the question in
# words, each verdict (with the right product in words after a wrong answer), each digit the
# keypad enters with what the box holds, the whole entry when the focus comes back to the
# box, the refused key, F2, the results with the verdict on the last answer first, the
# slider's value as a number of tests; option.dat at the end. Keys go to the display as a
# pupil's would, to whichever window has the focus; the test never activates a window itself.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/a11ylib.sh"
a11y_begin "$@"
orca_start

readonly RIGHT="Молодец, Правильно ! Введите следующий ответ !"
readonly INVALID="Вы ввели неверные данные!   Повторите ввод!"
readonly START_PROMPT="Введите ответ и нажмите проверку !"
readonly QUESTION_PATTERN='Сколько будет [2-8] умножить на [2-8]\?'

# wrong_verdict A B: the verdict on a wrong answer to A x B, as the program tells it: the
# correction in words, where the verdict line shows "A x B = P".
wrong_verdict() {
    echo "Неправильно !    $1 умножить на $2 равно $(($1 * $2))   Продолжайте !"
}

# question A B: the question as Orca hears it.
question() {
    echo "Сколько будет $1 умножить на $2?"
}

# utterances MARK: what Orca said since the mark, one utterance a line, blanks squeezed.
utterances() {
    said_since "$1" | sed 's/ | /\n/g'
}

# said_exactly MARK TEXT: Orca has said TEXT, blanks squeezed, as one whole utterance.
said_exactly() {
    utterances "$1" | grep -qxF -- "$(tr -s ' ' <<<"$2")"
}

# wait_exactly MARK TEXT WHAT: waits until Orca has said TEXT as one whole utterance.
wait_exactly() {
    a11y_wait "$A11Y_TIMEOUT" said_exactly_or_ended "$1" "$2" && said_exactly "$1" "$2" ||
        fail "$3: Orca did not say the utterance \"$(tr -s ' ' <<<"$2")\" within $A11Y_TIMEOUT s; it said: $(said_since "$1")"
}

said_exactly_or_ended() {
    said_exactly "$1" "$2" || { [ -n "$PROGRAM_PID" ] && ! program_running; }
}

# utterance_at MARK TEXT: the line of the first utterance since the mark that is TEXT (-x) or
# holds it (-F), as utterances numbers them; empty when there is none.
utterance_at() {
    { utterances "$1" | grep -n "$2" -- "$(tr -s ' ' <<<"$3")" || true; } | head -n 1 | cut -d: -f1
}

# heard_question MARK WHAT: waits until Orca has asked a question since the mark, checks that
# it is the one on show (as AT-SPI reads the factor boxes) and sets A and B to its factors.
heard_question() {
    local mark=$1 what=$2 said shown
    a11y_wait "$A11Y_TIMEOUT" said_matches "$mark" "$QUESTION_PATTERN" ||
        fail "$what: Orca asked no question \"Сколько будет A умножить на B?\"; it said: $(said_since "$mark")"
    said=$(said_since "$mark" | grep -Eo "$QUESTION_PATTERN" | tail -n 1)
    read -r A B <<<"$(sed -E 's/Сколько будет ([2-8]) умножить на ([2-8])\?/\1 \2/' <<<"$said")"
    shown=$(a11y factors) || fail "$what: cannot read the factors over AT-SPI"
    [ "$shown" = "$A $B" ] || fail "$what: Orca asked \"$said\", but the factor boxes hold $shown"
}

# check_answer VERDICT WHAT: Enter in the answer box; Orca says the verdict and the next
# question at once, as one notification, with the focus left in the answer box.
check_answer() {
    local verdict=$1 what=$2 mark
    mark=$(speech_mark)
    raw_keys Return
    wait_said "$mark" "$verdict" "$what"
    heard_question "$mark" "$what, the next question"
    wait_exactly "$mark" "notification $verdict $(question "$A" "$B")" "$what: the verdict and the next question"
    ! said_contains "$mark" "Ответ text" ||
        fail "$what: the focus left the answer box and came back: $(said_since "$mark")"
    HEARD=$(said_since "$mark")
}

# type_answer TEXT: types into the answer box; Orca echoes each key.
type_answer() {
    local mark
    mark=$(speech_mark)
    raw_type "$1"
    wait_said "$mark" "${1: -1} " "typing $1"
}

# status_key TEST ERRORS: F2 in the main window; Orca says the test number and the error count.
status_key() {
    local mark
    mark=$(speech_mark)
    raw_keys F2
    wait_exactly "$mark" "notification Тест № $1, ошибок $2." "F2 at test $1 with $2 errors"
    note "F2: Orca said: $(said_since "$mark")"
}

# The main window's tab order, as Orca names each stop: the answer box, the check button,
# the keypad from 1 to 0, the two factors and the verdict box.
MAIN_ORDER=("Ответ text" "Проверка push button")
for digit in 1 2 3 4 5 6 7 8 9 0; do MAIN_ORDER+=("Цифра $digit push button"); done
MAIN_ORDER+=("Первый множитель read only text" "Второй множитель read only text" "Сообщение программы read only text")

# tab_walk KEY SPOKEN...: presses KEY (Tab or shift+Tab) once for each control and waits
# until Orca names it before the next press: Orca passes over a focus that has already
# moved on, so keys faster than its speech would skip names.
tab_walk() {
    local key=$1 spoken mark
    shift
    for spoken in "$@"; do
        mark=$(speech_mark)
        raw_keys "$key"
        wait_said "$mark" "$spoken" "$key, after which the focus should be on \"$spoken\""
    done
}

# main_tab FROM TO: moves the focus from stop FROM to stop TO of the main window's tab
# order, checking each control on the way.
main_tab() {
    local from=$1 to=$2 names=() i
    if [ "$to" -gt "$from" ]; then
        for ((i = from + 1; i <= to; i++)); do names+=("${MAIN_ORDER[i]}"); done
        tab_walk Tab "${names[@]}"
    else
        for ((i = from - 1; i >= to; i--)); do names+=("${MAIN_ORDER[i]}"); done
        tab_walk shift+Tab "${names[@]}"
    fi
}

# keypad_answer NUMBER VERDICT: enters the number digit by digit on the keypad: Tab from the
# answer box to the first digit and Space on it, on to the second digit and Enter on it,
# then Shift+Tab back to the answer box. The keypad's stops are 2 ("Цифра 1") to 11
# ("Цифра 0"). After each digit Orca says it and what the box holds now; back in the box,
# whose caret stands at the start, the whole entry, then VERDICT, the verdict line's last
# words, and the question.
keypad_answer() {
    local number=$1 verdict=$2 here=0 stop digit key=space entry= mark
    for digit in $(grep -o . <<<"$number"); do
        stop=$([ "$digit" = 0 ] && echo 11 || echo $((digit + 1)))
        main_tab "$here" "$stop"
        here=$stop
        mark=$(speech_mark)
        raw_keys "$key"
        entry=$entry$digit
        wait_exactly "$mark" "notification Введена цифра $digit. В поле ответа: $entry." "$key on the keypad's $digit"
        note "$key on the keypad's $digit: Orca said: $(said_since "$mark")"
        key=Return
    done
    mark=$(speech_mark)
    main_tab "$here" 0
    wait_exactly "$mark" "В поле ответа: $number. $verdict $(question "$A" "$B")" \
        "Shift+Tab back to the answer box holding $number"
    note "back in the answer box: Orca said: $(said_since "$mark")"
    a11y_wait "$A11Y_TIMEOUT" answer_box_holds "$number" ||
        fail "the keypad put \"$(a11y answer)\" into the answer box, not $number"
}

# full_box_answer TEXT KEY: types a two-character TEXT, then KEY, which the full box refuses;
# Orca says so, with what the box holds.
full_box_answer() {
    local mark
    type_answer "$1"
    mark=$(speech_mark)
    raw_type "$2"
    wait_exactly "$mark" "notification Поле ответа заполнено. В поле ответа: $1." "typing $2 into the full box"
    note "typing $2 into the full box holding $1: Orca said: $(said_since "$mark")"
    a11y_wait "$A11Y_TIMEOUT" answer_box_holds "$1" || fail "the full box took $2: it holds \"$(a11y answer)\""
}

answer_box_holds() {
    [ "$(a11y answer)" = "$1" ]
}

printf '%s' $'255,0,0,0,10\r\n' >option.dat
mark=$(speech_mark)
start_program
wait_said "$mark" "Ответ text" "the program's start: the focus in the answer box"
wait_said "$mark" "$START_PROMPT" "the program's start: the prompt, read with the answer box"
heard_question "$mark" "the program's start"
note "at start Orca said: $(said_since "$mark")"

# Tab goes round the main window: the check button, the keypad from 1 to 0, the two factors
# and the verdict box, and back to the answer box, which Orca reads with the question again.
mark=$(speech_mark)
main_tab 0 $((${#MAIN_ORDER[@]} - 1))
tab_walk Tab "${MAIN_ORDER[0]}"
wait_exactly "$mark" "$START_PROMPT $(question "$A" "$B")" "Tab round the main window: the question with the answer box"
note "Tab goes round the main window in its order"
status_key 1 0

# Tests 1 to 9: right (R), wrong (W), right on the keypad after an invalid entry (K), an
# invalid entry (I) at test 3, which is not counted, a wrong answer whose third key the full
# box refuses (F), and F2 before a right answer (S). Test 10 (wrong) ends the series.
test=1
wrongs=0
for step in R W I K F R S W R W; do
    what="test $test, $A x $B"
    case $step in
        R | S)
            [ "$step" = S ] && status_key "$test" "$wrongs"
            type_answer $((A * B))
            check_answer "$RIGHT" "$what, answered right"
            ;;
        W)
            # No product of two factors from 2 to 8 is 1.
            type_answer 1
            check_answer "$(wrong_verdict "$A" "$B")" "$what, answered 1"
            wrongs=$((wrongs + 1))
            ;;
        F)
            # Nor is 11.
            full_box_answer 11 7
            check_answer "$(wrong_verdict "$A" "$B")" "$what, answered 11"
            wrongs=$((wrongs + 1))
            ;;
        K)
            keypad_answer $((A * B)) "$INVALID"
            check_answer "$RIGHT" "$what, answered right on the keypad"
            ;;
        I)
            a0=$A b0=$B
            type_answer 0
            check_answer "$INVALID" "$what, answered 0"
            [ "$A $B" = "$a0 $b0" ] || fail "$what: the invalid entry 0 brought a new question, $A x $B"
            note "$what: the invalid entry 0 kept the question; Orca said: $HEARD"
            continue
            ;;
    esac
    note "$what: Orca said: $HEARD"
    test=$((test + 1))
done

# Test 10, wrong: the results window opens at once, and Orca reads its title, the verdict on
# this last answer with the right product in words, the three numbers with their words, then
# the button with the focus.
a10=$A b10=$B
type_answer 1
wrongs=$((wrongs + 1))
mark=$(speech_mark)
raw_keys Return
results="Последний ответ неправильный: $A умножить на $B равно $((A * B)). Вы прошли : 10 тестов, из них: $wrongs неправильно ! $((10 - wrongs)) правильно ! Желаете продолжить ?"
wait_exactly "$mark" "Результат теста dialog $results" "the results window after test 10, with the verdict on the last answer"
wait_said "$mark" "ДА push button" "the results window after test 10: the focus on ДА"
results_speech=$(said_since "$mark")
# Nothing of the main window's before the results: the verdict is heard within them.
box_at=$(utterance_at "$mark" -F "Ответ text")
[ -z "$box_at" ] || [ "$(utterance_at "$mark" -xF "Результат теста dialog $results")" -lt "$box_at" ] ||
    fail "the results window: the answer box was read before the results: $results_speech"
note "the results window: Orca said: $results_speech"

# Enter is "ДА": back in the main window Orca reads the answer box with the verdict on test
# 10 and the question of test 11; F2 tells test 11 with the errors of the series.
mark=$(speech_mark)
raw_keys Return
wait_said "$mark" "Ответ text" "ДА (Enter) in the results window: the focus back in the answer box"
wait_said "$mark" "$(wrong_verdict "$a10" "$b10")" "ДА (Enter) in the results window: the verdict on test 10 ($a10 x $b10)"
heard_question "$mark" "ДА (Enter) in the results window: the question of test 11"
wait_exactly "$mark" "$(wrong_verdict "$a10" "$b10") $(question "$A" "$B")" "ДА (Enter) in the results window"
program_running || fail "the program ended on ДА"
note "ДА: Orca said: $(said_since "$mark")"
status_key 11 "$wrongs"

# Every notification of the program's own, read by a Russian voice, has no Latin letter in
# it to be spelt out (Orca's own words are English here).
latin=$(utterances 0 | sed -n 's/^notification //p' | grep -E '[A-Za-z]' || true)
[ -z "$latin" ] || fail "a notification has Latin letters in it: $latin"

# The settings window: Ctrl+comma opens it with the focus on the start sound's check box,
# which the options leave off.
mark=$(speech_mark)
raw_keys ctrl+comma
wait_said "$mark" "Настройки dialog" "Ctrl+comma in the main window"
wait_said "$mark" "Звук при запуске программы. check box not checked" "Ctrl+comma: the focus on the first check box"
mark=$(speech_mark)
raw_keys space
wait_said "$mark" "checked" "Space on the start sound's check box"
! said_contains "$mark" "not checked" || fail "Space left the check box unchecked: $(said_since "$mark")"

# Ctrl+M hands the mail link to the desktop and shows nothing: by the time the next keys
# have moved the focus to the slider, no window has opened. The slider reads its value as
# a number of tests, 10, and one step right as 20.
mark=$(speech_mark)
raw_keys ctrl+m
tab_walk Tab "Звук при неверном результате. check box not checked" "Звук при правильном результате. check box not checked" \
    "Настроить цвет фона push button" "Количество тестов slider 10"
! said_matches "$mark" "dialog|alert|frame" || fail "Ctrl+M opened a window: $(said_since "$mark")"
mark=$(speech_mark)
raw_keys Right
wait_said "$mark" "20" "Right on the slider"
note "the slider: Orca said: $(said_since "$mark")"

# F1: the about message, an alert with one OK button, which Enter closes; the focus goes
# back to the slider.
mark=$(speech_mark)
raw_keys F1
wait_said "$mark" "alert О Программе" "F1 in the settings window"
wait_said "$mark" "Цифроход (ver.3.0)" "F1: the about message's first line"
wait_said "$mark" "OK push button" "F1: the about message's button"
mark=$(speech_mark)
raw_keys Return
wait_said "$mark" "Количество тестов slider 20" "Enter in the about message: the focus back on the slider"

# Ctrl+W leaves the settings window and saves: start sound on, series of 20.
mark=$(speech_mark)
raw_keys ctrl+w
wait_said "$mark" "Ответ text" "Ctrl+W in the settings window: the focus back in the answer box"
expect_file option.dat $'255,1,0,0,20\r\n'
note "Ctrl+W saved option.dat"

# Alt+F4 leaves the settings window too, and saves as well: the start sound off again.
mark=$(speech_mark)
raw_keys ctrl+comma
wait_said "$mark" "Звук при запуске программы. check box checked" "Ctrl+comma again: the start sound now on"
mark=$(speech_mark)
raw_keys space
wait_said "$mark" "not checked" "Space on the start sound's check box again"
mark=$(speech_mark)
raw_keys alt+F4
wait_said "$mark" "Ответ text" "Alt+F4 in the settings window: the focus back in the answer box"
expect_file option.dat $'255,0,0,0,20\r\n'
note "Alt+F4 left the settings window and saved option.dat"

# Alt+F4 closes the main window and ends the program.
raw_keys alt+F4
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "closing the main window ended the program with status $PROGRAM_STATUS"
expect_file option.dat $'255,0,0,0,20\r\n'
note "Alt+F4 ended the program with status 0"
