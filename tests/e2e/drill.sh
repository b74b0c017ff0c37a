#!/usr/bin/env bash
# A series of ten tests answered with the keyboard, some right and some wrong: every answer
# gets the right verdict, the results window comes after the tenth answer and not before,
# and Esc in it ends the program at once with status 0, writing nothing but the journal of the
# ten answers.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"

options=$'255,1,1,1,10\r\n'
printf '%s' "$options" >option.dat
start_program
main=$(wait_main_window)

# expect_verdict TEXT RIGHT A B: TEXT is the verdict on an answer to A x B that was right
# (RIGHT=1) or wrong (RIGHT=0).
expect_verdict() {
    local text=$1 right=$2 a=$3 b=$4
    if [ "$right" = 1 ]; then
        [[ $text == *Правильно* && $text != *Неправильно* ]] ||
            fail "a right answer to $a x $b got the verdict \"$text\""
    else
        [[ $text == *Неправильно* ]] || fail "a wrong answer to $a x $b got the verdict \"$text\""
        [[ $text == *"$a x $b = $((a * b))"* ]] ||
            fail "the verdict on a wrong answer to $a x $b does not give $a x $b = $((a * b)): \"$text\""
    fi
}

# Which answers are right: a mix, with two wrong ones in a row and two right ones in a row.
plan=(0 1 1 0 0 1 0 1 1 0)
rights=0
wrongs=0

# The answer box has the focus from the start: the first answer is typed straight away.
answer "$main" 99
wrongs=$((wrongs + 1))
last_right=0
for n in $(seq 2 10); do
    [ -z "$(program_windows "$RESULTS_TITLE")" ] || fail "the results window came after only $((n - 1)) of 10 answers"
    read_question "$main"
    if [ "$n" -eq 2 ]; then
        # The first question was not known; its verdict must still be a wrong one, and
        # one that is consistent with itself.
        [[ $VERDICT =~ Неправильно.*\ ([2-8])\ x\ ([2-8])\ =\ ([0-9]+) ]] ||
            fail "the first answer, 99, got the verdict \"$VERDICT\""
        [ "${BASH_REMATCH[3]}" -eq $((BASH_REMATCH[1] * BASH_REMATCH[2])) ] ||
            fail "the verdict on the first answer gives a wrong product: \"$VERDICT\""
    else
        expect_verdict "$VERDICT" "$last_right" "$last_a" "$last_b"
    fi
    last_a=$QUESTION_A
    last_b=$QUESTION_B
    if [ "${plan[n - 1]}" = 1 ]; then
        answer "$main" $((QUESTION_A * QUESTION_B))
        rights=$((rights + 1))
    else
        answer "$main" 99
        wrongs=$((wrongs + 1))
    fi
    last_right=${plan[n - 1]}
    note "test $n: $QUESTION_A x $QUESTION_B, answered $([ "$last_right" = 1 ] && echo right || echo wrong)"
done

results=$(wait_for dialog "$RESULTS_TITLE")
note "after 10 answers ($rights right, $wrongs wrong) the results window $results is up"
screenshot "$results" "$OUT_DIR/results-window.png"
expect_file option.dat "$options"

keys "$results" Escape
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "Esc in the results window ended the program with status $PROGRAM_STATUS"
expect_file option.dat "$options"
left=$(ls -A | sort | tr '\n' ' ')
[ "$left" = "journal.csv option.dat sound " ] || fail "the working directory now holds: $left"
[ "$(grep -c . journal.csv)" -eq 11 ] || fail "journal.csv holds $(grep -c . journal.csv) lines, not a header and 10 answers"
note "Esc ended the program with status 0; option.dat is as it was and only the journal was written"
