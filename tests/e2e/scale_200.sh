#!/usr/bin/env bash
# The program on a desktop at 200 % (QT_SCALE_FACTOR=2): the main window is twice its size,
# the keypad digits, the gear, the window icon, the hand pointer and the settings window's
# pictures are the 64 x 64 artwork pixel for pixel, not the 32 x 32 one blown up. The window
# is photographed for the README.
#
# usage: scale_200.sh PROGRAM SOUND_DIR OUT_DIR AUDIOSPANS PIXELCHECK
. "$(dirname "$0")/lib.sh"
PIXELCHECK=${5:?the path of pixelcheck}
ART="$(cd "$(dirname "$0")/../../assets/pictures" && pwd)"
e2e_begin "$@"
[ -x "$PIXELCHECK" ] || fail "pixelcheck is missing: $PIXELCHECK"

# shows ART X Y SCREENSHOT WHAT: the opaque pixels of the picture stand in the screenshot
# with its top-left corner near (X, Y), in the screenshot's pixels.
shows() {
    local result
    result=$("$PIXELCHECK" picture "$4" "$ART/$1" "$2" "$3") || fail "$5: $result"
    note "$5: $result"
}

export QT_SCALE_FACTOR=2
start_program
main=$(wait_main_window)
read -r _ _ width height <<<"$(client_geometry "$main")"
[ "$width" -eq 736 ] && [ "$height" -eq 462 ] ||
    fail "at 200 % the main window's client area is ${width}x${height}, not 736x462"

picture="$OUT_DIR/main-window-200.png"
screenshot "$main" "$picture"
[ "$(identify -format '%wx%h' "$picture")" = 736x462 ] || fail "the picture $picture is not 736x462"
corner=$(convert "$picture" -crop 1x1+6+454 -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
[ "$corner" = 255,0,0 ] || fail "the background at the bottom-left corner is rgb($corner), not red"
note "picture saved to $picture"

# Places from the main window's kPlaces (quiz/form3.cpp), in pixels at 100 %, doubled: the keypad's buttons are
# 33 x 33 with the 32 x 32 digit centred, the gear is 32 x 32 at (334, 194).
shows digit1@2x.png $((2 * 16 + 1)) $((2 * 136 + 1)) "$picture" "keypad 1"
shows digit5@2x.png $((2 * 208 + 1)) $((2 * 136 + 1)) "$picture" "keypad 5"
shows digit0@2x.png $((2 * 208 + 1)) $((2 * 184 + 1)) "$picture" "keypad 0"
shows settings@2x.png $((2 * 334)) $((2 * 194)) "$picture" "the gear"

# The window manager is handed the 64 x 64 calculator (Qt hands it only that one at 200 %).
# Read whole first: grep -q would stop reading the long property early, and xprop's broken
# pipe would then fail the pipeline.
icons=$(xprop -id "$main" -notype _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
[[ $icons == *"Icon (64 x 64)"* ]] || fail "the window's icon has no 64 x 64 picture: $icons"
note "the window icon comes in $icons"

# Over the keypad the pointer is the 64 x 64 hand with its fingertip, the hot spot, at (14, 2).
hover "$main" $((2 * (16 + 16))) $((2 * (136 + 16)))
pointer=
for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
    pointer=$("$PIXELCHECK" pointer "$ART/hand@2x.png" 14 2) && break
    sleep 0.1
done
"$PIXELCHECK" pointer "$ART/hand@2x.png" 14 2 >/dev/null || fail "over the keypad: $pointer"
note "over the keypad: $pointer, the 64 x 64 hand"

# The settings window: the pupil's head at (0, 238) and the door at (244, 238), both cut off
# at the bottom by the window's edge.
click "$main" $((2 * (334 + 16))) $((2 * (194 + 16)))
settings=$(wait_for dialog "$SETTINGS_TITLE")
read -r _ _ width height <<<"$(client_geometry "$settings")"
[ "$width" -eq 548 ] && [ "$height" -eq 536 ] ||
    fail "at 200 % the settings window's client area is ${width}x${height}, not 548x536"
screenshot "$settings" "$WORK/settings-200.png"
shows head@2x.png 0 $((2 * 238)) "$WORK/settings-200.png" "the pupil's head"
shows exit@2x.png $((2 * 244)) $((2 * 238)) "$WORK/settings-200.png" "the door"

click "$settings" $((2 * (244 + 10))) $((2 * (238 + 10)))
wait_gone "$settings"
close_main_window "$main"
