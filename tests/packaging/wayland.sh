#!/usr/bin/env bash
# A Wayland desktop: weston with its headless backend and XWayland. The installed menu
# entry's command asks for X11 there, so the program runs through XWayland: its main window
# is photographed by the compositor with its controls drawn, the start cue is heard, a typed
# wrong answer and Enter give the verdict and the wrong-answer cue, and closing the window
# ends the program with status 0. Started without the launcher, the same program would have
# taken Qt's Wayland platform, where it cannot keep its windows in place.
. "$(dirname "$0")/lib.sh"
packaging_begin "$@"
CLOSEWINDOW=$8
need_sound_server
for tool in weston weston-screenshooter Xwayland; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh lists weston and xwayland)"
done
[ -x "$CLOSEWINDOW" ] || fail "closewindow is missing: $CLOSEWINDOW"

prefix=$WORK/prefix
install_tree "$prefix"
command=$(desktop_exec "$prefix/share/applications/$APP_ID.desktop")

# --- the compositor ---
wayland_runtime=$WORK/wayland-runtime
mkdir -m 700 "$wayland_runtime"
wayland_socket=tsifrokhod-$$
# --use-pixman: the headless backend draws nothing otherwise. --debug: lets
# weston-screenshooter take pictures. --idle-time=0: the screen never fades out.
XDG_RUNTIME_DIR=$wayland_runtime weston --backend=headless-backend.so --use-pixman \
    --width=1024 --height=768 --xwayland --socket="$wayland_socket" --idle-time=0 \
    --no-config --debug --log="$WORK/weston.log" >"$WORK/weston.out" 2>&1 &
WESTON_PID=$!
at_end "stop_process $WESTON_PID"
for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
    grep -q 'xserver listening on display' "$WORK/weston.log" 2>/dev/null && break
    kill -0 "$WESTON_PID" 2>/dev/null || fail "weston ended at once: $(cat "$WORK/weston.log" "$WORK/weston.out" 2>/dev/null)"
    sleep 0.1
done
x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log")
[ -n "$x_display" ] || fail "weston offers no XWayland display: $(cat "$WORK/weston.log")"
[ -S "$wayland_runtime/$wayland_socket" ] || fail "weston has no Wayland socket $wayland_socket"
note "weston $(weston --version | cut -d' ' -f2), headless, Wayland socket $wayland_socket, XWayland on $x_display"

# What a Wayland session gives a program it starts from its menu.
pulse_server=unix:$XDG_RUNTIME_DIR/pulse/native
wayland_session=(env -i HOME="$WORK/home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
    XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$wayland_runtime" WAYLAND_DISPLAY="$wayland_socket"
    DISPLAY="$x_display" PULSE_SERVER="$pulse_server" DBUS_SESSION_BUS_ADDRESS="unix:path=$wayland_runtime/bus")
mkdir "$WORK/home"
# The window tools talk to XWayland from now on.
export DISPLAY=$x_display

# qt_platform PID: the Qt platform plugin the program has loaded, once it has one.
qt_platform() {
    local i plugin
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        plugin=$(grep -o 'platforms/libq[a-z-]*\.so' "/proc/$1/maps" 2>/dev/null | sort -u | head -n1 || true)
        if [ -n "$plugin" ]; then
            basename "$plugin" .so
            return 0
        fi
        kill -0 "$1" 2>/dev/null || fail "the program ended before it loaded a Qt platform"
        sleep 0.1
    done
    fail "the program loaded no Qt platform within ${E2E_TIMEOUT} s"
}

# compositor_shot FILE: the compositor's whole output, once two pictures in a row agree.
compositor_shot() {
    local dir=$WORK/shots last next i
    rm -rf "$dir"
    mkdir "$dir"
    for i in $(seq 1 $((E2E_TIMEOUT * 5))); do
        (cd "$dir" && XDG_RUNTIME_DIR=$wayland_runtime WAYLAND_DISPLAY=$wayland_socket \
            timeout "$E2E_TIMEOUT" weston-screenshooter) >>"$WORK/screenshooter.log" 2>&1 ||
            fail "weston-screenshooter failed: $(cat "$WORK/screenshooter.log")"
        next=$(ls -t "$dir"/*.png | head -n1)
        if [ -n "${last:-}" ] && [ "$(compare -metric AE "$last" "$next" null: 2>&1 || true)" = 0 ]; then
            mv "$next" "$1"
            rm -rf "$dir"
            return 0
        fi
        [ -z "${last:-}" ] || rm -f "$last"
        last=$next
        sleep 0.2
    done
    fail "the compositor's picture keeps changing"
}

# pixel IMAGE X Y: "R G B" of one pixel.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:
}

# expect_colour IMAGE X Y KIND WHAT: the pixel is of that kind of colour.
expect_colour() {
    local r g b ok=no
    read -r r g b <<<"$(pixel "$1" "$2" "$3")"
    case $4 in
        red) [ "$r" -ge 240 ] && [ "$g" -le 20 ] && [ "$b" -le 20 ] && ok=yes ;;
        yellow) [ "$r" -ge 200 ] && [ "$g" -ge 200 ] && [ "$b" -le 160 ] && ok=yes ;;
        cyan) [ "$r" -le 60 ] && [ "$g" -ge 200 ] && [ "$b" -ge 200 ] && ok=yes ;;
        green) [ "$r" -le 160 ] && [ "$g" -ge 200 ] && [ "$b" -le 160 ] && ok=yes ;;
    esac
    [ "$ok" = yes ] || fail "on Wayland, $5 at ($2, $3) is rgb($r, $g, $b), not $4"
}

# --- without the launcher: Qt's own choice ---
mkdir "$WORK/by-hand"
cp -r "$prefix/share/tsifrokhod/sound" "$WORK/by-hand/sound"
(cd "$WORK/by-hand" && exec "${wayland_session[@]}" "$prefix/bin/tsifrokhod") >>"$WORK/program.log" 2>&1 &
PROGRAM_PID=$!
platform=$(qt_platform "$PROGRAM_PID")
[ "$platform" = libqwayland-generic ] ||
    fail "started by hand in the Wayland session the program took $platform; the launcher's choice would show nothing"
stop_process "$PROGRAM_PID"
PROGRAM_PID=
note "started by hand in the Wayland session, Qt takes its Wayland platform ($platform)"

# --- the menu entry's command ---
start_recording "$WORK/wayland.raw"
"${wayland_session[@]}" "$command" >>"$WORK/program.log" 2>&1 &
PROGRAM_PID=$!
platform=$(qt_platform "$PROGRAM_PID")
[ "$platform" = libqxcb ] || fail "through the menu entry the program took $platform, not X11 (libqxcb)"
grep -qx QT_QPA_PLATFORM=xcb < <(tr '\0' '\n' <"/proc/$PROGRAM_PID/environ") ||
    fail "the launcher did not set QT_QPA_PLATFORM=xcb"
main=$(wait_main_window)
expect_start_cue "the menu entry on Wayland"
note "through the menu entry the program runs on XWayland ($platform), window $main, the start cue heard"

picture=$OUT_DIR/wayland-main-window.png
mkdir -p "$OUT_DIR"
compositor_shot "$picture"
# The main window's background is the only pure red on the compositor's screen, and it
# fills the whole client area.
read -r width height x y <<<"$(convert "$picture" -fill black +opaque 'rgb(255,0,0)' -fill white -opaque 'rgb(255,0,0)' \
    -format '%@' info: | sed 's/[x+]/ /g')"
[ "$width" = 368 ] && [ "$height" = 231 ] ||
    fail "the red of the main window in the compositor's picture $picture spans ${width}x${height}, not 368x231"
# A point inside each control: its left and top in pixels (kPlaces in quiz/form3.cpp), + 4.
for column in 0 1 2 3 4; do
    expect_colour "$picture" $((x + 16 + 48 * column + 4)) $((y + 136 + 4)) yellow "keypad button $((column + 1))"
    expect_colour "$picture" $((x + 16 + 48 * column + 4)) $((y + 184 + 4)) yellow "keypad button $(((column + 6) % 10))"
done
expect_colour "$picture" $((x + 144 + 4)) $((y + 10 + 4)) cyan "the first factor"
expect_colour "$picture" $((x + 216 + 4)) $((y + 8 + 4)) cyan "the second factor"
expect_colour "$picture" $((x + 288 + 4)) $((y + 8 + 4)) cyan "the answer box"
expect_colour "$picture" $((x + 112 + 4)) $((y + 72 + 4)) cyan "the verdict box"
expect_colour "$picture" $((x + 272 + 4)) $((y + 160 + 4)) green "the check button"
expect_colour "$picture" $((x + 3)) $((y + 227)) red "the background"
note "the compositor's picture $picture shows the main window at ($x, $y) with its controls drawn"

# XWayland takes keys sent to the window itself: a wrong answer and Enter.
verdict_box="-crop 249x49+$((x + 112))+$((y + 72))"
convert "$picture" $verdict_box "$WORK/verdict-before.png"
# (xdotool asks XWayland for the focus first and complains of its answer; the keys go to
# the window all the same.)
xdotool type --window "$main" --delay 30 99 2>>"$WORK/xdotool.log"
xdotool key --window "$main" Return 2>>"$WORK/xdotool.log"
wait_bursts 2
record_for 300
stop_recording
[ "$(recorded_cues)" = "hello bum" ] ||
    fail "after the start cue a typed wrong answer should sound bum.wav, heard: $(describe_bursts)"
compositor_shot "$WORK/after-answer.png"
convert "$WORK/after-answer.png" $verdict_box "$WORK/verdict-after.png"
[ "$(compare -metric AE "$WORK/verdict-before.png" "$WORK/verdict-after.png" null: 2>&1 || true)" != 0 ] ||
    fail "the verdict box looks the same after the answer"
note "a typed 99 and Enter: the verdict box changes and the wrong-answer cue sounds"

# Closing the window as the compositor's close box does ends the program.
"$CLOSEWINDOW" "$x_display" "$main" || fail "cannot ask the main window to close"
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "closing the main window ended the program with status $PROGRAM_STATUS"
kill -0 "$WESTON_PID" 2>/dev/null || fail "weston ended with the program: $(tail -n 20 "$WORK/weston.log")"
expect_file "$WORK/home/.local/share/tsifrokhod/option.dat" "$DEFAULT_OPTIONS"
note "closing the window ended the program with status 0; option.dat is in the user's folder"
