# Shared by the screen-reader tests: source it after lib.sh, then call
#
#     a11y_begin "$@"       # arguments: PROGRAM SOUND_DIR OUT_DIR AUDIOSPANS
#     orca_start            # only for the test that listens to Orca
#
# a11y_begin brings up a desktop of the test's own: Xvfb on a display number it picks
# itself, openbox, a D-Bus session and the AT-SPI bus (at-spi-registryd is started by
# D-Bus when the first client asks for it). Then it does what e2e_begin does (a fresh
# working directory with sound/ in it). orca_start starts Orca with a private settings
# folder and records every utterance it makes in $SPEECH (read with said_since).
#
# Every process started from here on carries the variable TSIFROKHOD_A11Y_TAG in its
# environment, including those that D-Bus starts on demand; at the end the test ends
# exactly the processes that carry its tag, and no others.

readonly A11Y_TAG="tsifrokhod-a11y-$$-$RANDOM$RANDOM"
export TSIFROKHOD_A11Y_TAG=$A11Y_TAG

# How long Orca may take to come up, or to say something it should say at once. Generous:
# under a full load of every core Orca's Python start alone takes seconds.
A11Y_TIMEOUT=${A11Y_TIMEOUT:-60}
readonly PYTHON=/usr/bin/python3
readonly A11Y_HELPER="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/a11y.py"
# How long to wait for the turn at Orca while another test run has it.
ORCA_TURN_TIMEOUT=${ORCA_TURN_TIMEOUT:-600}

SESSION=
SPEECH=
ORCA_DEBUG=

# tagged_pids: the processes that carry this test's tag, less the search itself (which
# would otherwise find its own tag).
tagged_pids() {
    env -u TSIFROKHOD_A11Y_TAG grep -alz "^TSIFROKHOD_A11Y_TAG=$A11Y_TAG\$" /proc/[0-9]*/environ 2>/dev/null |
        env -u TSIFROKHOD_A11Y_TAG cut -d/ -f3 || true
}

a11y_stop_session() {
    local signal pids i
    for signal in TERM KILL; do
        pids=$(tagged_pids)
        [ -z "$pids" ] && return 0
        kill -"$signal" $pids 2>/dev/null || true
        for i in $(seq 1 50); do
            [ -z "$(tagged_pids)" ] && return 0
            sleep 0.1
        done
    done
}

# lib.sh's exit handler ends a display of the test's own through stop_own_display; here that
# is the whole session, so it ends whichever handler runs, also on a failure in e2e_begin.
stop_own_display() {
    a11y_stop_session
    [ -n "$SESSION" ] && rm -rf "$SESSION"
    SESSION=
}

a11y_end() {
    local status=$?
    # Keep what Orca said for a look afterwards, passed or failed.
    if [ -n "${SPEECH:-}" ] && [ -f "$SPEECH" ] && [ -n "${OUT_DIR:-}" ] && mkdir -p "$OUT_DIR" 2>/dev/null; then
        cp "$SPEECH" "$OUT_DIR/orca-speech.log"
        [ "$status" -ne 0 ] && [ -n "$ORCA_DEBUG" ] && cp "$ORCA_DEBUG" "$OUT_DIR/orca-debug.log"
    fi
    # e2e_end takes the test's status from $?; a failing command must not end this early.
    set +e
    (exit "$status")
    e2e_end
}

# a11y_wait SECONDS COMMAND...: until the command succeeds; fails the test after SECONDS.
a11y_wait() {
    local tenths=$(($1 * 10))
    shift
    until "$@" >/dev/null 2>&1; do
        tenths=$((tenths - 1))
        [ "$tenths" -le 0 ] && return 1
        sleep 0.1
    done
}

# a11y_display: Xvfb with openbox, made DISPLAY. Xvfb picks a free display number and writes
# it to the pipe. A display that is gone before openbox has opened it (seen on a machine where
# other runs started and ended their own servers meanwhile) is started anew, up to three times.
a11y_display() {
    local number="$SESSION/display" attempt
    for attempt in 1 2 3; do
        : >"$number"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >"$SESSION/xvfb.log" 2>&1 &
        A11Y_XVFB_PID=$!
        a11y_wait 30 test -s "$number" || fail "Xvfb named no display: $(cat "$SESSION/xvfb.log")"
        export DISPLAY=":$(tr -dc 0-9 <"$number")"
        if a11y_wait 30 xdpyinfo; then
            openbox >"$SESSION/openbox.log" 2>&1 &
            A11Y_OPENBOX_PID=$!
            a11y_wait 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' && return 0
        fi
        note "the display $DISPLAY did not come up with openbox (attempt $attempt):" \
            "$(cat "$SESSION/openbox.log"); Xvfb: $(cat "$SESSION/xvfb.log")"
        stop_process "${A11Y_OPENBOX_PID:-}"
        stop_process "$A11Y_XVFB_PID"
        A11Y_OPENBOX_PID= A11Y_XVFB_PID=
    done
    fail "Xvfb with openbox did not come up"
}

a11y_begin() {
    local tool
    for tool in Xvfb openbox dbus-daemon dbus-send xdpyinfo xdotool; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh lists it)"
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || fail "the AT-SPI bus is not installed (at-spi2-core)"
    # The system Python: pyatspi is a Debian package, not in any other Python.
    "$PYTHON" -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is not installed for $PYTHON"

    SESSION=$(mktemp -d "${TMPDIR:-/tmp}/tsifrokhod-a11y.XXXXXX")
    trap a11y_end EXIT
    mkdir -p "$SESSION"/{home,runtime}
    chmod 700 "$SESSION/runtime"
    # Nothing of the desktop the test may run in reaches this one: its own home, runtime
    # folder, session bus and settings in memory.
    export HOME="$SESSION/home" XDG_RUNTIME_DIR="$SESSION/runtime" GSETTINGS_BACKEND=memory \
        XDG_CONFIG_HOME="$SESSION/home/.config" XDG_DATA_HOME="$SESSION/home/.local/share" \
        XDG_CACHE_HOME="$SESSION/home/.cache"
    unset SESSION_MANAGER XDG_SESSION_TYPE WAYLAND_DISPLAY

    a11y_display

    export DBUS_SESSION_BUS_ADDRESS="unix:path=$SESSION/bus"
    dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$SESSION/dbus.log" 2>&1 &
    a11y_wait 30 dbus-send --session --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId ||
        fail "the D-Bus session did not start: $(cat "$SESSION/dbus.log")"

    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$SESSION/atspi.log" 2>&1 &
    a11y_wait 30 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress ||
        fail "the AT-SPI bus did not start: $(cat "$SESSION/atspi.log")"
    note "desktop $DISPLAY with openbox, a D-Bus session and the AT-SPI bus"

    e2e_begin "$@"
    # e2e_begin set its own exit handler; ours keeps the speech log and then runs it.
    trap a11y_end EXIT
}

# a11y_enable: turns accessibility on for the session, as a desktop's accessibility switch
# does; Qt then connects its programs to the AT-SPI bus. Orca does the same when it starts.
a11y_enable() {
    dbus-send --session --type=method_call --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true ||
        fail "cannot switch accessibility on over D-Bus"
}

no_orca_running() {
    ! pgrep -u "$(id -u)" -x orca >/dev/null
}

# orca_start: Orca with settings of its own and no synthesiser; what it would say is
# recorded through its speech logger. Never --replace: that would end every Orca of this
# user, the tests' and others'.
orca_start() {
    command -v orca >/dev/null || fail "orca is not installed (scripts/setup.sh lists it)"
    # Orca refuses to start while another process named orca runs under the same user, so
    # Orca tests of other runs on this machine take turns: the lock first, then until any
    # other Orca has gone.
    exec {ORCA_LOCK}>>"${TMPDIR:-/tmp}/tsifrokhod-orca-$(id -u).lock"
    flock -w "$ORCA_TURN_TIMEOUT" "$ORCA_LOCK" ||
        fail "another screen-reader test has held the Orca lock for $ORCA_TURN_TIMEOUT s"
    a11y_wait "$ORCA_TURN_TIMEOUT" no_orca_running ||
        fail "an Orca of this user has run for $ORCA_TURN_TIMEOUT s: $(pgrep -a -u "$(id -u)" -x orca)"
    local prefs="$SESSION/orca"
    mkdir -p "$prefs"
    SPEECH="$SESSION/speech.log"
    ORCA_DEBUG="$SESSION/orca-debug.log"
    : >"$SPEECH"
    # Orca runs this file from its settings folder at start.
    cat >"$prefs/orca-customizations.py" <<'EOF'
import logging, os, time
from orca import debug, settings
settings.enableBraille = False                 # no braille display: BrlAPI would retry every 5 s
settings.speechServerFactory = "none"          # no synthesiser; the utterances are still logged
settings.speechFactoryModules = []
_handler = logging.FileHandler(os.environ["TSIFROKHOD_SPEECH_LOG"], encoding="utf-8")
_start = time.time()
_handler.setFormatter(type("Format", (logging.Formatter,), {
    "format": lambda self, record: "%8.3f %s" % (record.created - _start, record.getMessage())})())
logging.getLogger("speech").addHandler(_handler)
if debug.debugFile:
    debug.debugFile.reconfigure(line_buffering=True)
EOF
    # Orca's own words ("push button", "check box not checked") in English whatever the
    # user's language: the tests match them.
    TSIFROKHOD_SPEECH_LOG="$SPEECH" LC_ALL=C.UTF-8 LANGUAGE= \
        orca -u "$prefs" --debug-file="$ORCA_DEBUG" >"$SESSION/orca.log" 2>&1 {ORCA_LOCK}>&- &
    a11y_wait "$A11Y_TIMEOUT" grep -q "ORCA: Starting registry" "$ORCA_DEBUG" ||
        fail "Orca did not come up within $A11Y_TIMEOUT s: $(tail -n 20 "$SESSION/orca.log")"
    a11y_wait "$A11Y_TIMEOUT" grep -q "Screen reader on" "$SPEECH" ||
        fail "Orca came up but did not say \"Screen reader on\": $(cat "$SPEECH")"
    note "Orca is up"
}

# --- what Orca said ----------------------------------------------------------------------
# The speech log has one utterance a line, "seconds SPEECH OUTPUT: 'text'", sometimes with
# voice settings after it; an utterance with line breaks (a message box) runs on over the
# next lines.

# speech_mark: a mark for said_since, taken before the key whose speech a test waits for.
speech_mark() {
    wc -l <"$SPEECH"
}

# said_since MARK: everything Orca said after the mark, as one line, utterances separated by
# " | " and every run of blanks squeezed to one: how many blanks a text has is the program's
# business, and Orca passes them on as they come, but a listener hears none of them.
said_since() {
    tail -n +"$(($1 + 1))" "$SPEECH" | awk '
        /^ *[0-9]+\.[0-9]+ SPEECH OUTPUT: \047/ {
            if (started) printf " | "
            started = 1
            sub(/^ *[0-9]+\.[0-9]+ SPEECH OUTPUT: \047/, "")
            sub(/\047 \{.*\}$/, ""); sub(/\047$/, "")
            printf "%s", $0
            next
        }
        started { sub(/\047 \{.*\}$/, ""); sub(/\047$/, ""); printf " %s", $0 }
        END { print "" }' | tr -s ' '
}

said_contains() {
    said_since "$1" | grep -qF -- "$(tr -s ' ' <<<"$2")"
}
said_matches() {
    said_since "$1" | grep -Eq -- "$2"
}

# wait_said MARK TEXT WHAT: waits until Orca has said TEXT (blanks squeezed) since MARK.
wait_said() {
    a11y_wait "$A11Y_TIMEOUT" said_or_ended "$1" "$2" ||
        fail "$3: Orca did not say \"$(tr -s ' ' <<<"$2")\" within $A11Y_TIMEOUT s; it said: $(said_since "$1")"
    said_contains "$1" "$2" ||
        fail "$3: the program ended before Orca said \"$(tr -s ' ' <<<"$2")\"; it said: $(said_since "$1")"
}

said_or_ended() {
    said_contains "$1" "$2" || { [ -n "$PROGRAM_PID" ] && ! program_running; }
}

# --- the program through AT-SPI ------------------------------------------------------------

# a11y CMD...: the AT-SPI helper (a11y.py next to this file) on the running program.
a11y() {
    "$PYTHON" "$A11Y_HELPER" "$@"
}
