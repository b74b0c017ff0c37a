#!/usr/bin/env bash
# The progress window «Успехи» through AT-SPI: over a known journal, F3 opens it and the
# table of facts, the series, the totals and the picked day read as a screen reader gets
# them (see atspi_progress.py); «Закрыть» pressed through its action closes it.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/a11ylib.sh"
a11y_begin "$@"
a11y_enable

printf '%s' $'255,0,0,0,10\r\n' >option.dat
today=$(date +%F)
{
    printf '%s\r\n' "дата и время,первый множитель,второй множитель,ответ,верно,секунды,конец серии,тестов в серии,ошибок в серии"
    for i in $(seq 1 12); do
        if [ "$i" -le 3 ]; then verdict="54,нет"; else verdict="56,да"; fi
        [ "$i" -eq 12 ] && end="да,12,3" || end=",,"
        printf '%s 10:%02d:00,7,8,%s,4.0,%s\r\n' "$today" "$i" "$verdict" "$end"
    done
} >journal.csv
start_program
main=$(wait_main_window)
keys "$main" F3
A11Y_TIMEOUT=$A11Y_TIMEOUT "$PYTHON" "$(dirname "$A11Y_HELPER")/atspi_progress.py" ||
    fail "the progress window through AT-SPI failed (above)"
close_main_window "$main"
