#!/usr/bin/env bash
# The journal and the progress window «Успехи»: a start alone writes no journal; a series of
# ten answers played with the keyboard is in journal.csv line by line, with the series end;
# F3 opens the window over the locked main window, its table holds those answers, Esc closes
# it and the drill goes on. Then a month of practice in the journal, for the picture in the
# READMEs, and its report saved as PDF through the file dialog.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"

readonly PROGRESS_TITLE="Успехи"
readonly HEADER="дата и время,первый множитель,второй множитель,ответ,верно,секунды,конец серии,тестов в серии,ошибок в серии"

options=$'255,0,0,0,10\r\n'
printf '%s' "$options" >option.dat
start_program
main=$(wait_main_window)
read_question "$main"
[ ! -e journal.csv ] || fail "the journal was made before any answer was judged"
[ ! -e journal.ini ] || fail "journal.ini was written at the start"

# Ten answers, wrong where the plan says 0; a refused entry between them is no answer.
plan=(0 1 1 0 1 1 1 0 1 1)
declare -A tries=() wrongs=()
asked=()
for n in $(seq 1 10); do
    [ "$n" -eq 1 ] || read_question "$main"
    fact="$QUESTION_A × $QUESTION_B"
    asked+=("$QUESTION_A,$QUESTION_B,${plan[n - 1]}")
    tries[$fact]=$((${tries[$fact]:-0} + 1))
    if [ "${plan[n - 1]}" = 1 ]; then
        answer "$main" $((QUESTION_A * QUESTION_B))
    else
        wrongs[$fact]=$((${wrongs[$fact]:-0} + 1))
        answer "$main" 99
    fi
    [ "$n" -ne 5 ] || answer "$main" 0
done
results=$(wait_for dialog "$RESULTS_TITLE")
keys "$results" Return
wait_gone "$results"

# The journal: the header and one line per judged answer, in order, the last one the series end.
[ -f journal.csv ] || fail "no journal.csv after a series"
mapfile -t lines < <(tr -d '\r' <journal.csv)
[ "${lines[0]}" = "$HEADER" ] || fail "the journal's first line is \"${lines[0]}\""
[ "${#lines[@]}" -eq 11 ] || fail "the journal has ${#lines[@]} lines, not the header and 10 answers: $(cat journal.csv)"
for n in $(seq 1 10); do
    IFS=, read -r a b right <<<"${asked[n - 1]}"
    IFS=, read -r when fa fb entry verdict seconds mark tests errors <<<"${lines[n]}"
    [[ $when =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] || fail "line $n: the time \"$when\""
    [ "$fa,$fb" = "$a,$b" ] || fail "line $n is about $fa x $fb, the question was $a x $b"
    expected_entry=$([ "$right" = 1 ] && echo $((a * b)) || echo 99)
    [ "$entry" = "$expected_entry" ] || fail "line $n: the entry \"$entry\", typed $expected_entry"
    [ "$verdict" = "$([ "$right" = 1 ] && echo да || echo нет)" ] || fail "line $n: \"$verdict\" for right=$right"
    [[ $seconds =~ ^[0-9]+\.[0-9]$ ]] || fail "line $n: the seconds \"$seconds\""
    if [ "$n" -eq 10 ]; then
        [ "$mark,$tests,$errors" = "да,10,3" ] || fail "the last line does not end the series of 10 with 3 errors: ${lines[n]}"
    else
        [ "$mark$tests$errors" = "" ] || fail "line $n marks a series end: ${lines[n]}"
    fi
done
note "journal.csv holds the header and the 10 answers, the tenth with the series end (10 tests, 3 wrong)"

# F3 opens the progress window; the main window takes no input meanwhile.
keys "$main" F3
progress=$(wait_for dialog "$PROGRESS_TITLE")
sleep 0.3
[ "$(xdotool getactivewindow)" = "$progress" ] || fail "the progress window did not get the focus"
xprop -id "$progress" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the progress window has a taskbar entry"
# The period box has the focus; Tab goes to the table, whose Ctrl+C copies every cell as text.
keys "$progress" Tab
table=$(copy_focused "$progress")
[ "$(grep -c ' × ' <<<"$table")" -eq 49 ] || fail "the table copied $(grep -c ' × ' <<<"$table") facts, not 49: $table"
for fact in "${!tries[@]}"; do
    n=${tries[$fact]}
    w=${wrongs[$fact]:-0}
    case $((n % 10)) in 2 | 3 | 4) times="$n раза" ;; *) times="$n раз" ;; esac
    grep -q "^$fact: $times, ошибок $w, " <<<"$table" ||
        fail "the table does not say \"$fact: $times, ошибок $w\": $(grep "^$fact:" <<<"$table")"
done
untried=$(grep -c 'ещё не решали' <<<"$table")
[ "$untried" -eq $((49 - ${#tries[@]})) ] || fail "$untried facts untried, expected $((49 - ${#tries[@]}))"
note "F3: the window «Успехи» has the focus; its table counts each fact asked, the others untried"

keys "$progress" Escape
wait_gone "$progress"
program_running || fail "Esc in the progress window ended the program"
sleep 0.3
read_question "$main"
answer "$main" $((QUESTION_A * QUESTION_B))
for i in $(seq 1 50); do
    [ "$(tr -d '\r' <journal.csv | wc -l)" -eq 12 ] && break
    sleep 0.1
done
[ "$(tr -d '\r' <journal.csv | wc -l)" -eq 12 ] ||
    fail "after the window the answer was not journalled (or a 5 typed while it was open was): $(tail -n2 journal.csv)"
tail -n1 journal.csv | grep -q ",$((QUESTION_A * QUESTION_B)),да," || fail "the last line is $(tail -n1 journal.csv)"
close_main_window "$main"
note "Esc closed it; the drill went on and its next answer is in the journal"

# A month of practice, for the picture: one series of 20 a day, the sevens and eights the hardest.
fresh_folder month
printf '%s' "$options" >option.dat
{
    echo "$HEADER"
    for day in $(seq 27 -1 0); do
        date=$(date -d "-$day days" +%F)
        for t in $(seq 1 20); do
            a=$((2 + (day * 7 + t * 3) % 7))
            b=$((2 + (day * 5 + t) % 7))
            wrong=$(((a + b + t + day) % (a >= 7 || b >= 7 ? 3 : 9) == 0 ? 1 : 0))
            tenths=$((20 + (a * b * 7 + t * 13) % 60 + (a >= 7 ? 30 : 0)))
            end=",,"
            [ "$t" -eq 20 ] && end="да,20,$(((day * 3) % 5 + 1))"
            printf '%s 16:%02d:%02d,%d,%d,%d,%s,%d.%d,%s\r\n' "$date" $((t * 2)) $((t % 60)) "$a" "$b" \
                $((a * b + wrong)) "$([ $wrong = 1 ] && echo нет || echo да)" $((tenths / 10)) $((tenths % 10)) "$end"
        done
    done
} >journal.csv
start_program
main=$(wait_main_window)
keys "$main" F3
progress=$(wait_for dialog "$PROGRESS_TITLE")
sleep 0.5
screenshot "$progress" "$OUT_DIR/progress-window.png"

# The report as PDF through the real file dialog, with the keyboard: Tab from the period box
# past the table, the chart, the series and the switch to «Сохранить отчёт (PDF)…».
keys "$progress" Tab Tab Tab Tab Tab space
dialog=$(wait_for dialog "Сохранить отчёт")
sleep 0.5
keys "$dialog" ctrl+a
type_text "$dialog" "$PWD/report.pdf"
keys "$dialog" Return
for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
    [ -s report.pdf ] && pdfinfo report.pdf >/dev/null 2>&1 && break
    sleep 0.1
done
pdfinfo report.pdf | grep -Eq '^Pages: +1$' || fail "the report is not one page: $(pdfinfo report.pdf 2>&1)"
report=$(pdftotext -layout report.pdf -)
for expected in "Цифроход — Успехи" "Ответов: 560" "Серии" "из 12"; do
    grep -qF "$expected" <<<"$report" || fail "the report does not say \"$expected\": $report"
done
cp report.pdf "$OUT_DIR/progress-report.pdf"
note "the report saved through the file dialog: one page, with the totals and the table"
keys "$progress" Escape
wait_gone "$progress"
close_main_window "$main"
note "a month of practice: the window's picture is $OUT_DIR/progress-window.png"
