# Shared by the end-to-end tests: source it from a test script, then call
#
#     e2e_begin "$@"        # arguments: PROGRAM SOUND_DIR OUT_DIR AUDIOSPANS
#
# It makes a fresh temporary folder $WORK for the test's own files, and in it the program's
# working directory $WORK/run with sound/ copied in, which is the current directory from
# then on (fresh_folder makes more of them). On exit it removes $WORK and ends every
# process the test started (the program, the recorder, the clipboard marker).
#
# The test talks to the real program through the X display only: xdotool for keys, clicks
# and window lookup, xclip for the clipboard, parec for what reaches the speakers (the
# null sink's monitor), ImageMagick for pictures.

set -euo pipefail

readonly MAIN_TITLE="Обучение таблице умножения"
readonly RESULTS_TITLE="Результат теста"
readonly SETTINGS_TITLE="Настройки"
readonly DEFAULT_OPTIONS=$'255,1,1,1,99\r\n'

# How long to wait for something the program should do at once; generous, because a
# loaded machine may be slow, and only reached when something is wrong.
E2E_TIMEOUT=${E2E_TIMEOUT:-20}

PROGRAM_PID=
RECORDER_PID=
CLIPBOARD_PID=

fail() {
    echo "FAIL: $*" >&2
    if [ -n "${WORK:-}" ] && [ -s "$WORK/program.log" ]; then
        echo "--- what the program printed:" >&2
        cat "$WORK/program.log" >&2
    fi
    exit 1
}

note() {
    echo "* $*"
}

e2e_begin() {
    [ $# -ge 4 ] || { echo "usage: $0 PROGRAM SOUND_DIR OUT_DIR AUDIOSPANS" >&2; exit 2; }
    PROGRAM=$1
    SOUND_DIR=$2
    OUT_DIR=$3
    AUDIOSPANS=$4
    [ -n "${DISPLAY:-}" ] ||
        fail "DISPLAY is not set: these tests need an X server (./test.sh starts Xvfb with openbox)"
    xdpyinfo >/dev/null 2>&1 || fail "cannot reach the X display $DISPLAY"
    # Alt+F4 and the activation of a window go through the window manager.
    local i
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        fail "no window manager runs on $DISPLAY (./test.sh starts openbox)"
    [ -x "$PROGRAM" ] || fail "the program $PROGRAM is missing"
    local file
    for file in hello.wav Good.wav bum.wav; do
        [ -f "$SOUND_DIR/$file" ] || fail "$SOUND_DIR/$file is missing"
    done
    local tool
    for tool in xdotool xclip xwininfo xprop import; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh lists it)"
    done

    WORK=$(mktemp -d "${TMPDIR:-/tmp}/tsifrokhod-e2e.XXXXXX")
    trap e2e_end EXIT
    RECORDING="$WORK/recording.raw"

    # A window of a program from an earlier test that failed to end would take the keys.
    local stray
    stray=$(xdotool search --onlyvisible --name "^($MAIN_TITLE|$RESULTS_TITLE|$SETTINGS_TITLE)\$" 2>/dev/null || true)
    [ -z "$stray" ] || fail "a window of another run is still open on $DISPLAY: $stray"

    fresh_folder run
}

stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        local i
        for i in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

e2e_end() {
    local status=$?
    # What the screen showed when a test failed helps to see why.
    if [ "$status" -ne 0 ] && [ -n "${OUT_DIR:-}" ] && mkdir -p "$OUT_DIR" 2>/dev/null; then
        import -window root "$OUT_DIR/failed-$(basename "$0" .sh).png" 2>/dev/null &&
            echo "the screen at the failure: $OUT_DIR/failed-$(basename "$0" .sh).png" >&2
    fi
    stop_process "$PROGRAM_PID"
    stop_process "$RECORDER_PID"
    stop_process "$CLIPBOARD_PID"
    stop_own_display
    cd /
    [ -n "${WORK:-}" ] && rm -rf "$WORK"
    exit "$status"
}

# fresh_folder NAME: a new working directory $WORK/NAME with sound/ in it, made the current
# directory; for a test that starts the program more than once with different files.
fresh_folder() {
    program_running && fail "fresh_folder: the program of the last case is still running"
    mkdir "$WORK/$1"
    cp -r "$SOUND_DIR" "$WORK/$1/sound"
    cd "$WORK/$1"
}

need_sound_server() {
    [ "${TSIFROKHOD_SOUND_SERVER:-}" = 1 ] ||
        fail "no sound server: TSIFROKHOD_SOUND_SERVER is not 1 (./test.sh starts PulseAudio with a null sink)"
    command -v parec >/dev/null || fail "parec is not installed (pulseaudio-utils)"
    pactl list short sinks 2>/dev/null | grep -q $'\tnullsink\t' ||
        fail "the sound server has no sink called nullsink"
}

# --- the program ---------------------------------------------------------------------

start_program() {
    [ -z "$PROGRAM_PID" ] || fail "start_program: the program is already running"
    "$PROGRAM" >>"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
}

program_running() {
    [ -n "$PROGRAM_PID" ] && kill -0 "$PROGRAM_PID" 2>/dev/null
}

# wait_program_exit: waits for the program to end by itself and sets PROGRAM_STATUS.
wait_program_exit() {
    local i
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        program_running || break
        sleep 0.1
    done
    if program_running; then
        describe_hung_program
        fail "the program is still running ${E2E_TIMEOUT} s later"
    fi
    PROGRAM_STATUS=0
    wait "$PROGRAM_PID" || PROGRAM_STATUS=$?
    PROGRAM_PID=
}

# describe_hung_program: what a program that does not end is doing, for the failure report:
# its windows, whether the window manager is there, and where each of its threads waits.
describe_hung_program() {
    echo "--- the program's windows still on the screen:" >&2
    local id
    for id in $(xdotool search --onlyvisible --pid "$PROGRAM_PID" 2>/dev/null || true); do
        echo "$id $(xdotool getwindowname "$id" 2>/dev/null || true)" >&2
    done
    echo "--- window manager: $(xprop -root _NET_SUPPORTING_WM_CHECK 2>&1 || true)" >&2
    if command -v gdb >/dev/null; then
        echo "--- the program's threads:" >&2
        timeout 60 gdb -p "$PROGRAM_PID" -batch -ex "thread apply all bt 12" 2>&1 |
            grep -E '^(Thread|#)' >&2 || true
    fi
}

# close_main_window ID: closes the main window as a user would (Alt+F4 through the window
# manager) and checks that the program then ends with status 0. Now and then (about one run
# in twenty of the AT-SPI test, right after a dialog of the program has closed) the window
# manager lets an Alt+F4 go by: the window stays, active and enabled, and the program idles.
# A user presses it again, and so does the test, once, saying so; a second one unanswered
# fails.
close_main_window() {
    keys "$1" alt+F4
    local i
    for i in $(seq 1 100); do
        program_running || break
        sleep 0.1
    done
    if program_running && [ -n "$(program_windows "$(xdotool getwindowname "$1" 2>/dev/null)")" ]; then
        note "Alt+F4 went unanswered for 10 s (active window $(xdotool getactivewindow 2>/dev/null ||
            echo none), input focus $(xdotool getwindowfocus 2>/dev/null || echo none), main window $1);" \
            "pressed again"
        keys "$1" alt+F4
    fi
    wait_program_exit
    [ "$PROGRAM_STATUS" -eq 0 ] || fail "closing the main window ended the program with status $PROGRAM_STATUS"
}

# program_windows TITLE: the visible windows of our program that bear exactly TITLE.
program_windows() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
        [ "$(xdotool getwindowpid "$id" 2>/dev/null || true)" = "$PROGRAM_PID" ] && echo "$id"
    done
    return 0
}

# A dialog names the window it belongs to; the main window names none.
is_transient() {
    xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id'
}

# top_windows TITLE / dialog_windows TITLE: program_windows split by that.
top_windows() {
    local id
    for id in $(program_windows "$1"); do
        is_transient "$id" || echo "$id"
    done
}

dialog_windows() {
    local id
    for id in $(program_windows "$1"); do
        is_transient "$id" && echo "$id"
    done
    return 0
}

# wait_for KIND TITLE: waits until exactly one window of that kind (top or dialog) with that
# title shows, and prints its id. Fails at once if the program ends meanwhile.
wait_for() {
    local kind=$1 title=$2 i ids
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        ids=$("${kind}_windows" "$title")
        if [ -n "$ids" ]; then
            [ "$(wc -w <<<"$ids")" -eq 1 ] || fail "more than one window \"$title\": $ids"
            echo "$ids"
            return 0
        fi
        program_running || fail "the program ended before the window \"$title\" appeared"
        sleep 0.1
    done
    fail "no window \"$title\" within ${E2E_TIMEOUT} s"
}

wait_main_window() { wait_for top "$MAIN_TITLE"; }

# wait_gone ID: waits until the window is no longer shown.
wait_gone() {
    local i
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
        sleep 0.1
    done
    fail "the window $1 is still shown ${E2E_TIMEOUT} s later"
}

# client_geometry ID: prints "X Y WIDTH HEIGHT" of the window's client area on the screen.
client_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# focus ID: brings the window to the front with the keyboard focus and the pointer over
# it, so that keys typed next go to it.
focus() {
    local geometry
    timeout "$E2E_TIMEOUT" xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
        timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$1" ||
        fail "cannot give the window $1 the keyboard focus"
    read -r -a geometry <<<"$(client_geometry "$1")"
    xdotool mousemove $((geometry[0] + 2)) $((geometry[1] + 2))
}

# keys ID KEY...: presses the keys in the window.
keys() {
    local id=$1
    shift
    focus "$id"
    xdotool key --delay 30 "$@"
}

# type_text ID TEXT: types the text in the window.
type_text() {
    focus "$1"
    xdotool type --delay 30 "$2"
}

# click ID X Y: a left click at client coordinates of the window.
click() {
    focus "$1"
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.2
    xdotool click 1
}

# screenshot ID FILE: the window's client area as a picture, taken once two pictures in a
# row are the same, so that a window still being drawn is not caught half done.
screenshot() {
    mkdir -p "$(dirname "$2")"
    local last="$WORK/screenshot-last.png" next="$WORK/screenshot-next.png" i
    import -window "$1" "$last"
    for i in $(seq 1 $((E2E_TIMEOUT * 5))); do
        sleep 0.2
        import -window "$1" "$next"
        if [ "$(compare -metric AE "$last" "$next" null: 2>&1 || true)" = 0 ]; then
            mv "$next" "$2"
            rm -f "$last"
            return 0
        fi
        mv "$next" "$last"
    done
    fail "the window $1 keeps changing; no steady picture of it"
}

# --- the clipboard -------------------------------------------------------------------

clipboard_text() {
    xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true
}

# put_clipboard_marker: puts a fresh marker (CLIPBOARD_MARKER) on the clipboard, so that a
# fresh copy can be told from an old one.
put_clipboard_marker() {
    local i
    CLIPBOARD_MARKER="e2e-marker-$RANDOM$RANDOM"
    stop_process "$CLIPBOARD_PID"
    printf '%s' "$CLIPBOARD_MARKER" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
    CLIPBOARD_PID=$!
    for i in $(seq 1 50); do
        [ "$(clipboard_text)" = "$CLIPBOARD_MARKER" ] && break
        sleep 0.05
    done
    [ "$(clipboard_text)" = "$CLIPBOARD_MARKER" ] || fail "cannot put a marker on the clipboard"
}

# clipboard_after_marker: waits until something has replaced the marker and prints it (the
# marker itself when nothing did within the timeout).
clipboard_after_marker() {
    local text=$CLIPBOARD_MARKER i
    for i in $(seq 1 $((E2E_TIMEOUT * 20))); do
        text=$(clipboard_text)
        [ "$text" != "$CLIPBOARD_MARKER" ] && break
        sleep 0.05
    done
    printf '%s' "$text"
}

# copy_focused ID: presses Ctrl+C in the window and prints what it put on the clipboard.
copy_focused() {
    put_clipboard_marker
    keys "$1" ctrl+c
    local text
    text=$(clipboard_after_marker)
    [ "$text" != "$CLIPBOARD_MARKER" ] || fail "Ctrl+C put nothing on the clipboard"
    stop_process "$CLIPBOARD_PID"
    CLIPBOARD_PID=
    printf '%s' "$text"
}

# --- the main window ------------------------------------------------------------------
# With the focus in the answer box, Tab goes: check button, the ten keypad buttons, the two
# factors, the verdict box, and back to the answer box. A factor box selects all its text
# when the Tab brings the focus, so Ctrl+C copies it.

readonly TABS_TO_FIRST_FACTOR=12

# read_question ID: sets QUESTION_A and QUESTION_B to the two factors on show and VERDICT to
# the verdict box's text, and leaves the focus in the answer box, where it started.
read_question() {
    local id=$1 a b tabs=()
    local i
    for i in $(seq 1 $TABS_TO_FIRST_FACTOR); do tabs+=(Tab); done
    keys "$id" "${tabs[@]}"
    a=$(copy_focused "$id")
    keys "$id" Tab
    b=$(copy_focused "$id")
    # The verdict box does not select its text by itself when the Tab brings the focus.
    keys "$id" Tab ctrl+a
    VERDICT=$(copy_focused "$id")
    keys "$id" Tab
    [[ $a =~ ^[2-8]$ && $b =~ ^[2-8]$ ]] || fail "the factors on show are \"$a\" and \"$b\", not two numbers from 2 to 8"
    QUESTION_A=$a
    QUESTION_B=$b
}

# answer ID TEXT: types the answer into the answer box and presses Enter.
answer() {
    type_text "$1" "$2"
    keys "$1" Return
}

# file_bytes FILE: the file's bytes in a form that shows CR and LF.
file_bytes() {
    od -An -c "$1" | tr -s ' \n' ' '
}

# expect_file FILE EXPECTED: the file holds exactly these bytes.
expect_file() {
    [ -f "$1" ] || fail "$1 does not exist"
    local expected
    expected=$(mktemp "$WORK/expected.XXXXXX")
    printf '%s' "$2" >"$expected"
    cmp -s "$expected" "$1" ||
        fail "$1 holds [$(file_bytes "$1")] ($(stat -c %s "$1") bytes) instead of [$(file_bytes "$expected")] ($(stat -c %s "$expected") bytes)"
    rm -f "$expected"
}

# --- sound ------------------------------------------------------------------------------

# start_recording FILE: records what the null sink plays. Returns once the recording holds
# data: an idle null sink can keep the first data back for a while.
start_recording() {
    RECORDING=$1
    : >"$RECORDING"
    parec --latency-msec=10 -d nullsink.monitor --format=s16le --rate=44100 --channels=1 \
        "$RECORDING" 2>>"$WORK/parec.log" &
    RECORDER_PID=$!
    local i
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        [ -s "$RECORDING" ] && return 0
        kill -0 "$RECORDER_PID" 2>/dev/null || fail "parec ended at once: $(cat "$WORK/parec.log")"
        sleep 0.1
    done
    fail "the recording of nullsink.monitor stays empty"
}

# recorded_ms: how long the recording is so far.
recorded_ms() {
    echo $(($(stat -c %s "$RECORDING") * 1000 / 88200))
}

# bursts: the audible bursts recorded so far, one a line:
#   onset_ms duration_ms peak_dbfs rms_dbfs zcr_hz dominant_hz
bursts() {
    "$AUDIOSPANS" "$RECORDING" | grep -v '^#' || true
}

# record_for MS: lets the recording go on for MS more milliseconds of sound.
record_for() {
    local until=$(($(recorded_ms) + $1)) i
    for i in $(seq 1 $((E2E_TIMEOUT * 10 + $1 / 100))); do
        [ "$(recorded_ms)" -ge "$until" ] && return 0
        sleep 0.1
    done
    fail "the recording stopped growing"
}

# wait_bursts COUNT: waits until COUNT bursts are recorded and the last one has ended some
# time ago (so that it is recorded in full).
wait_bursts() {
    local want=$1 i list count last_end
    for i in $(seq 1 $((E2E_TIMEOUT * 5))); do
        list=$(bursts)
        count=$(grep -c . <<<"$list" || true)
        if [ "$count" -ge "$want" ]; then
            last_end=$(tail -n1 <<<"$list" | awk '{ print $1 + $2 }')
            [ $(($(recorded_ms) - last_end)) -ge 400 ] && return 0
        fi
        sleep 0.2
    done
    return 0
}

stop_recording() {
    stop_process "$RECORDER_PID"
    RECORDER_PID=
}

# describe_bursts: the bursts in words, for messages.
describe_bursts() {
    local list
    list=$(bursts)
    if [ -z "$list" ]; then
        echo "silence"
    else
        awk '{ printf "[at %d ms, %d ms long, peak %s dBFS, ~%d Hz] ", $1, $2, $3, $6 }' <<<"$list"
    fi
}

# Which cue a burst is, from its dominant frequency and length:
#   hello.wav  three notes 523-784 Hz, 0.7 s
#   Good.wav   1320 then 1760 Hz, 0.3 s
#   bum.wav    a buzz falling 130 -> 80 Hz (its fundamental the strongest), 0.36 s
cue_of_burst() {
    awk '{
        f = $6; d = $2
        if (f >= 450 && f <= 900 && d >= 500 && d <= 900) print "hello"
        else if (f >= 1200 && f <= 2000 && d >= 150 && d <= 450) print "good"
        else if (f >= 50 && f <= 180 && d >= 150 && d <= 550) print "bum"
        else print "unknown"
    }'
}

# recorded_cues: the cue names of all bursts so far, separated by blanks.
recorded_cues() {
    bursts | cue_of_burst | tr '\n' ' ' | sed 's/ $//'
}

# --- a display of the test's own, with a window manager of its choice -------------------
# For tests of what the program does with the window manager: focus, stacking, closing.
# They send keys and clicks straight to the display, to whichever window has the focus, and
# never activate or raise a window themselves, since that is what they check.

OWN_XVFB_PID=
OWN_WM_PID=
OWN_DBUS_PID=
OWN_CONFIG=

# own_display WM: starts Xvfb with the window manager WM (openbox, xfwm4 or metacity) and a
# D-Bus session of its own (xfwm4 reads its settings through one), and makes it DISPLAY.
# Call it before e2e_begin.
own_display() {
    local wm=$1 display i
    command -v "$wm" >/dev/null || fail "the window manager $wm is not installed (scripts/setup.sh lists it)"
    # Configuration folders of its own and settings in memory, as a clean desktop has: no
    # setting of the user's (metacity's compositor in dconf, xfwm4's in xfconf, openbox's rc.xml)
    # reaches the window manager, the services its bus starts, or the program.
    OWN_CONFIG=$(mktemp -d "${TMPDIR:-/tmp}/tsifrokhod-config.XXXXXX")
    export XDG_CONFIG_HOME="$OWN_CONFIG/config" XDG_DATA_HOME="$OWN_CONFIG/data" \
        XDG_CACHE_HOME="$OWN_CONFIG/cache" GSETTINGS_BACKEND=memory
    mkdir -m 700 "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    local log
    log=$(mktemp "${TMPDIR:-/tmp}/tsifrokhod-wm.XXXXXX")
    # Xvfb picks a free display number itself and writes it to the pipe. A server that is
    # gone again at once (seen once on a machine where other runs started and ended their
    # own servers meanwhile) is started anew, up to three times.
    local number attempt
    number=$(mktemp "${TMPDIR:-/tmp}/tsifrokhod-display.XXXXXX")
    for attempt in 1 2 3; do
        : >"$number"
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >"$log" 2>&1 &
        OWN_XVFB_PID=$!
        for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
            [ -s "$number" ] && break
            kill -0 "$OWN_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        display=$(tr -dc 0-9 <"$number")
        if [ -n "$display" ]; then
            export DISPLAY=":$display"
            for i in $(seq 1 100); do
                xdpyinfo >/dev/null 2>&1 && break
                sleep 0.1
            done
            sleep 0.2
            kill -0 "$OWN_XVFB_PID" 2>/dev/null && xdpyinfo >/dev/null 2>&1 && break
        fi
        note "Xvfb did not stay up (attempt $attempt): $(cat "$log")"
        stop_process "$OWN_XVFB_PID"
        OWN_XVFB_PID=
    done
    rm -f "$number"
    [ -n "$OWN_XVFB_PID" ] || fail "Xvfb did not start: $(cat "$log")"
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile) ||
        fail "cannot start a D-Bus session"
    export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
    OWN_DBUS_PID=$(sed -n 2p <<<"$bus")
    # A window manager that ends before it is up (xfwm4 did, once in a while, on a machine
    # busy starting other processes) is started again, up to three times.
    local attempt status
    for attempt in 1 2 3; do
        case $wm in
            xfwm4) xfwm4 --compositor=off --sm-client-disable >"$log.wm" 2>&1 & ;;
            *) "$wm" >"$log.wm" 2>&1 & ;;
        esac
        OWN_WM_PID=$!
        # A window manager is up once it has named itself on the root window.
        for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break 2
            kill -0 "$OWN_WM_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$OWN_WM_PID" 2>/dev/null && fail "$wm did not come up within ${E2E_TIMEOUT} s"
        status=0
        wait "$OWN_WM_PID" 2>/dev/null || status=$?
        note "$wm ended with status $status before it was up (attempt $attempt): $(cat "$log.wm")"
        OWN_WM_PID=
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        fail "$wm did not come up on $DISPLAY"
    # Give it a moment to take over the screen's input before any window is mapped.
    sleep 0.5
    # xfwm4 gives a new window the focus with the time of the last event it has received. Just
    # after its start that is the time of its own last property change, which can be a
    # millisecond earlier than the focus change that follows it; the X server then ignores
    # the focus given to the first window, which stays without it. On a desktop the window
    # manager has received many events since its start; here one property change on the root
    # window gives it a time later than its own focus change.
    xprop -root -f _TSIFROKHOD_DESKTOP 32c -set _TSIFROKHOD_DESKTOP 1 ||
        fail "cannot set a property on the root window of $DISPLAY"
    rm -f "$log" "$log.wm"
    note "display $DISPLAY with $wm"
}

stop_own_display() {
    stop_process "$OWN_WM_PID"
    [ -n "$OWN_DBUS_PID" ] && kill "$OWN_DBUS_PID" 2>/dev/null || true
    stop_process "$OWN_XVFB_PID"
    [ -n "$OWN_CONFIG" ] && rm -rf "$OWN_CONFIG"
    OWN_WM_PID= OWN_DBUS_PID= OWN_XVFB_PID= OWN_CONFIG=
}

# active_window: the window that has the focus, as the window manager says.
active_window() {
    xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*' | head -n1 | xargs -r printf '%d\n'
}

# expect_active ID WHAT: the window ID gets the focus by itself within the timeout.
expect_active() {
    local i
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        [ "$(active_window)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2: the focus is on window $(active_window), not on $1"
}

# topmost_of ID...: of the given windows, the one the window manager stacks highest.
topmost_of() {
    local order id top=
    order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*' | xargs -r printf '%d\n')
    while read -r id; do
        for candidate in "$@"; do
            [ "$id" = "$candidate" ] && top=$id
        done
    done <<<"$order"
    echo "$top"
}

# expect_in_front CHILD MAIN WHAT: the child window is stacked above the main window and
# has the focus.
expect_in_front() {
    local i
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        [ "$(topmost_of "$1" "$2")" = "$1" ] && [ "$(active_window)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$3: the window on top is $(topmost_of "$1" "$2") and the focus is on $(active_window); the child window is $1"
}

# raw_keys KEY...: presses keys on the display, for whichever window has the focus.
raw_keys() {
    xdotool key --delay 30 "$@"
}

raw_type() {
    xdotool type --delay 30 "$1"
}

# raw_click ID X Y: moves the pointer to client coordinates of the window and clicks there,
# without bringing the window forward first.
raw_click() {
    local geometry
    read -r -a geometry <<<"$(client_geometry "$1")"
    xdotool mousemove $((geometry[0] + $2)) $((geometry[1] + $3))
    sleep 0.2
    xdotool click 1
}

# hover ID X Y: rests the pointer at client coordinates of the window.
hover() {
    local geometry
    read -r -a geometry <<<"$(client_geometry "$1")"
    xdotool mousemove $((geometry[0] + $2 - 1)) $((geometry[1] + $3))
    sleep 0.1
    xdotool mousemove $((geometry[0] + $2)) $((geometry[1] + $3))
}

# tooltip_shown: a tooltip of the program is on the screen (an override-redirect window of
# the program's, mapped).
tooltip_shown() {
    local id info
    for id in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q 'Map State: IsViewable' <<<"$info" || continue
        grep -q 'Override Redirect State: yes' <<<"$info" || continue
        [ "$(xdotool getwindowpid "$id" 2>/dev/null || true)" = "$PROGRAM_PID" ] && return 0
    done
    return 1
}

expect_tooltip() {
    local i
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        tooltip_shown && return 0
        sleep 0.1
    done
    fail "$1: no tooltip appeared within ${E2E_TIMEOUT} s"
}
