#!/usr/bin/env bash
# A damaged option.dat: a warning naming the file comes up before the main window; after OK
# the program runs with the defaults and leaves the file exactly as it was.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"

# background_at ID: the colour of the main window's background, from its bottom-left corner.
background_at() {
    local picture="$WORK/background.png"
    screenshot "$1" "$picture"
    convert "$picture" -crop 1x1+3+227 -depth 8 \
        -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}

# through_the_warning CASE: starts the program, answers the warning with Enter and waits for
# the main window; sets MAIN to it.
through_the_warning() {
    start_program
    local box
    box=$(wait_for dialog "$MAIN_TITLE")
    [ -z "$(top_windows "$MAIN_TITLE")" ] || fail "$1: the main window is up before the warning is answered"
    read -r _ _ width height <<<"$(client_geometry "$box")"
    [ "$width" -ne 368 ] || [ "$height" -ne 231 ] || fail "$1: the warning has the main window's size"
    screenshot "$box" "$WORK/warning.png"
    keys "$box" Return
    wait_gone "$box"
    MAIN=$(wait_main_window)
    [ -z "$(dialog_windows "$MAIN_TITLE")" ] || fail "$1: a second warning came up"
}

check_damaged_file() {
    local name=$1 content=$2
    fresh_folder "$name"
    printf '%s' "$content" >option.dat
    cp option.dat "$WORK/$name.original"
    through_the_warning "$name"
    cmp -s option.dat "$WORK/$name.original" ||
        fail "$name: option.dat changed from [$(file_bytes "$WORK/$name.original")] to [$(file_bytes option.dat)]"
    # The defaults are in force: 255 is red, whatever the damaged file says.
    local colour
    colour=$(background_at "$MAIN")
    [ "$colour" = 255,0,0 ] || fail "$name: the background is rgb($colour), not the default red"
    close_main_window "$MAIN"
    cmp -s option.dat "$WORK/$name.original" ||
        fail "$name: after closing, option.dat changed from [$(file_bytes "$WORK/$name.original")] to [$(file_bytes option.dat)]"
    note "$name [$(file_bytes "$WORK/$name.original")]: warned, ran with the defaults, file untouched"
}

check_damaged_file four-numbers $'0,0,0,0\r\n'
check_damaged_file test-count-too-large $'255,1,1,1,99999\r\n'
check_damaged_file colour-too-large $'99999999999,0,0,0,10\r\n'
check_damaged_file empty ''

# A folder where the file should be.
fresh_folder folder
mkdir option.dat
through_the_warning folder
[ -d option.dat ] && [ -z "$(ls -A option.dat)" ] || fail "folder: the folder option.dat was changed"
close_main_window "$MAIN"
[ -d option.dat ] && [ -z "$(ls -A option.dat)" ] || fail "folder: the folder option.dat was changed"
note "a folder named option.dat: warned, ran, folder untouched"
