#!/usr/bin/env bash
# The program through AT-SPI alone, without a screen reader: a series of ten played by
# writing the answers into the answer box and pressing "Проверка" through its action, the
# results window's "ДА" pressed, and the settings window's controls used the same way (see
# atspi_drill.py). Beside the Orca test, it tells whether a fault lies with the program's
# accessibility or with the screen reader. Here the test checks what reached option.dat.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/a11ylib.sh"
a11y_begin "$@"
a11y_enable

printf '%s' $'255,0,0,0,10\r\n' >option.dat
start_program
main=$(wait_main_window)
A11Y_TIMEOUT=$A11Y_TIMEOUT "$PYTHON" "$(dirname "$A11Y_HELPER")/atspi_drill.py" ||
    fail "the series through AT-SPI failed (above)"

# The wrong-answer sound switched on and a series of 30, saved by the exit picture.
expect_file option.dat $'255,0,1,0,30\r\n'
note "the exit picture saved option.dat"
close_main_window "$main"
