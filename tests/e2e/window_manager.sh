#!/usr/bin/env bash
# What the program does with the window manager on its own, under the window manager named
# as the fifth argument: the results, settings and progress windows open with the keyboard focus, stay
# in front of the disabled main window when it is clicked or Alt+Tab is pressed, show their
# tooltips at once, and get the focus back when a dialog of theirs closes. Keys and clicks go
# to the display as a pupil's would; the test never activates or raises a window itself.
. "$(dirname "$0")/lib.sh"
own_display "${5:?the window manager to run: openbox, xfwm4 or metacity}"
e2e_begin "$@"

# In the main window (client coordinates): a spot on the caption "Сколько будет:", and the
# gear. In the results window: "ДА". In the settings window: the colour button, the door.
readonly MAIN_SPOT=(20 20)
readonly GEAR=(350 210)
readonly YES=(61 172)
readonly COLOUR_BUTTON=(136 221)
readonly DOOR=(259 253)

# answer_wrongly COUNT: types COUNT answers of 1, never a product of two factors from 2 to 8.
answer_wrongly() {
    local n
    for n in $(seq 1 "$1"); do
        raw_type 1
        raw_keys Return
    done
}

# expect_keys_reach_answer_box: what is typed now lands in the answer box.
expect_keys_reach_answer_box() {
    local text
    put_clipboard_marker
    raw_type 7
    raw_keys ctrl+a ctrl+c BackSpace
    text=$(clipboard_after_marker)
    stop_process "$CLIPBOARD_PID"
    CLIPBOARD_PID=
    [ "$text" = 7 ] || fail "$1: a typed 7 did not land in the answer box (the clipboard holds \"$text\")"
}

# frame_centre_offset ID: how far, in half pixels (x then y), the centre of the window's frame
# stands from the centre of the screen's work area, reading the frame from the window
# manager's _NET_FRAME_EXTENTS; empty while it has not set them.
frame_centre_offset() {
    local extents left right top bottom x y w h area ax ay aw ah
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p')
    [ -n "$extents" ] || return 0
    IFS=', ' read -r left right top bottom <<<"$extents"
    read -r x y w h <<<"$(client_geometry "$1")"
    area=$(xprop -root _NET_WORKAREA | sed -n 's/^_NET_WORKAREA(CARDINAL) = //p')
    IFS=', ' read -r ax ay aw ah _ <<<"$area"
    echo $((2 * (x - left) + w + left + right - (2 * ax + aw))) $((2 * (y - top) + h + top + bottom - (2 * ay + ah))) \
        "frame $left,$right,$top,$bottom, client at $x,$y ${w}x$h, work area $ax,$ay ${aw}x$ah"
}

# expect_frame_centred ID: the window's frame, as the window manager reports it, is centred on
# the screen's work area within a pixel or two. The window is left where the program put it.
expect_frame_centred() {
    local i dx= dy= what=
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        read -r dx dy what <<<"$(frame_centre_offset "$1")"
        [ -n "$dx" ] && [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ] && break
        sleep 0.1
    done
    [ -n "$dx" ] || fail "the window manager reports no frame of the main window (_NET_FRAME_EXTENTS)"
    [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ] ||
        fail "the main window's frame is not centred: its centre is $((dx / 2)), $((dy / 2)) px off ($what)"
    note "the main window's frame is centred on the screen ($what)"
}

# open_results WHEN: starts the program on a series of 10 and answers ten times; the results
# window must then be in front with the focus. Sets main and results.
open_results() {
    printf '%s' "$options" >option.dat
    start_program
    main=$(wait_main_window)
    expect_active "$main" "the main window $1"
    answer_wrongly 10
    results=$(wait_for dialog "$RESULTS_TITLE")
    expect_in_front "$results" "$main" "the results window $1"
}

# new_dialog EXCEPT...: the id of a visible dialog window of the program other than those.
new_dialog() {
    local id other skip
    for id in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null || true); do
        is_transient "$id" || continue
        skip=
        for other in "$@"; do [ "$id" = "$other" ] && skip=1; done
        [ -z "$skip" ] && { echo "$id"; return 0; }
    done
    return 0
}

options=$'255,0,0,0,10\r\n'

# --- the results window: Enter continues ---
open_results "at the first start"
expect_frame_centred "$main"
note "the results window $results opened in front with the focus"
xprop -id "$results" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the results window asks for a taskbar entry: $(xprop -id "$results" _NET_WM_STATE)"
read -r mx my mw mh <<<"$(client_geometry "$main")"
read -r rx ry rw rh <<<"$(client_geometry "$results")"
dx=$(((rx + rw / 2) - (mx + mw / 2)))
dy=$(((ry + rh / 2) - (my + mh / 2)))
# Centred frame on frame: the client areas' centres differ by at most the title bars.
[ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 30 ] ||
    fail "the results window is not centred over the main window: centres $dx, $dy px apart"

hover "$results" "${YES[@]}"
expect_tooltip "the pointer resting on ДА"
note "the tooltip of ДА shows"

raw_click "$main" "${MAIN_SPOT[@]}"
sleep 0.5
expect_in_front "$results" "$main" "a click on the disabled main window"
raw_keys alt+Tab
sleep 0.5
expect_in_front "$results" "$main" "Alt+Tab"
note "a click on the main window and Alt+Tab leave the results window in front"

raw_keys Return
wait_gone "$results"
program_running || fail "Enter in the results window ended the program"
expect_active "$main" "after ДА"
expect_keys_reach_answer_box "after ДА"
note "Enter alone closed the results window; the answer box takes keys again"
raw_keys alt+F4
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "closing the main window ended the program with status $PROGRAM_STATUS"
expect_file option.dat "$options"

# --- the results window: Esc ends the program ---
fresh_folder esc
open_results "at the second start"
raw_keys Escape
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "Esc in the results window ended the program with status $PROGRAM_STATUS"
expect_file option.dat "$options"
note "Esc alone ended the program with status 0, option.dat unchanged"

# --- the settings window ---
fresh_folder settings
printf '255,0,1,0,10\r\n' >option.dat
start_program
main=$(wait_main_window)
expect_active "$main" "the main window before the settings"
raw_click "$main" "${GEAR[@]}"
settings=$(wait_for dialog "$SETTINGS_TITLE")
expect_in_front "$settings" "$main" "the settings window opened by the gear"
# The focus is on the start cue's box.
raw_keys space
note "the settings window opened in front; Space toggled the start cue's box"
xprop -id "$settings" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the settings window asks for a taskbar entry: $(xprop -id "$settings" _NET_WM_STATE)"
read -r sx sy _ _ <<<"$(client_geometry "$settings")"
# 540 and 570 twips from the screen's top-left corner.
[ "$sx" -eq 36 ] && [ "$sy" -eq 38 ] || fail "the settings window's client area is at ($sx, $sy), not (36, 38)"

raw_click "$settings" "${COLOUR_BUTTON[@]}"
colour=
for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
    colour=$(new_dialog "$settings")
    [ -n "$colour" ] && break
    sleep 0.1
done
[ -n "$colour" ] || fail "the colour button opened no dialog"
expect_active "$colour" "the colour dialog"
raw_keys Escape
wait_gone "$colour"
expect_active "$settings" "after the colour dialog was cancelled"
# The colour button holds the focus now; the right-answer cue's box is just before it.
raw_keys shift+Tab space
note "after the colour dialog the settings window has the focus again; Space toggled the right-answer cue's box"

raw_click "$main" "${MAIN_SPOT[@]}"
sleep 0.5
expect_in_front "$settings" "$main" "a click on the main window behind the settings"
raw_keys alt+Tab
sleep 0.5
expect_in_front "$settings" "$main" "Alt+Tab with the settings open"

raw_click "$settings" "${DOOR[@]}"
wait_gone "$settings"
expect_file option.dat $'255,1,1,1,10\r\n'
expect_active "$main" "after the settings were left"
note "the door saved both toggles: $(file_bytes option.dat)"
raw_keys alt+F4
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "closing the main window ended the program with status $PROGRAM_STATUS"

# --- the progress window ---
fresh_folder progress
printf '%s' "$options" >option.dat
start_program
main=$(wait_main_window)
expect_active "$main" "the main window before F3"
answer_wrongly 2
raw_keys F3
progress=$(wait_for dialog "Успехи")
expect_in_front "$progress" "$main" "the progress window after F3"
xprop -id "$progress" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the progress window asks for a taskbar entry: $(xprop -id "$progress" _NET_WM_STATE)"
raw_click "$main" "${MAIN_SPOT[@]}"
sleep 0.5
expect_in_front "$progress" "$main" "a click on the main window behind the progress window"
raw_keys alt+Tab
sleep 0.5
expect_in_front "$progress" "$main" "Alt+Tab with the progress window open"
raw_keys Escape
wait_gone "$progress"
expect_active "$main" "after Esc in the progress window"
expect_keys_reach_answer_box "after the progress window"
note "F3 opened the progress window in front; a click and Alt+Tab left it there; Esc gave the answer box back"
raw_keys alt+F4
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "closing the main window ended the program with status $PROGRAM_STATUS"
