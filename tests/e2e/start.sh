#!/usr/bin/env bash
# First start in an empty folder: the main window opens, option.dat is written with the
# defaults, the window is photographed for the README, and closing it ends the program
# with status 0.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"

[ ! -e option.dat ] || fail "the fresh working directory already has an option.dat"
start_program
main=$(wait_main_window)
note "main window $main is up"

read -r x y width height <<<"$(client_geometry "$main")"
[ "$width" -eq 368 ] && [ "$height" -eq 231 ] ||
    fail "the main window's client area is ${width}x${height}, not 368x231"
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
centre_dx=$((x + width / 2 - screen_w / 2))
centre_dy=$((y + height / 2 - screen_h / 2))
[ "${centre_dx#-}" -le 30 ] && [ "${centre_dy#-}" -le 30 ] ||
    fail "the main window is not centred: its middle is ($centre_dx, $centre_dy) off the screen's"

expect_file option.dat "$DEFAULT_OPTIONS"
note "option.dat holds the 14 default bytes"

picture="$OUT_DIR/main-window.png"
screenshot "$main" "$picture"
[ "$(identify -format '%wx%h' "$picture")" = 368x231 ] || fail "the picture $picture is not 368x231"
# The default background is 255, pure red; the bottom-left corner shows only background.
corner=$(convert "$picture" -crop 1x1+3+227 -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
[ "$corner" = 255,0,0 ] || fail "the background at the bottom-left corner is rgb($corner), not red"
note "picture saved to $picture"

close_main_window "$main"
expect_file option.dat "$DEFAULT_OPTIONS"
note "closing the window ended the program with status 0"
