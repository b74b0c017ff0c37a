# Shared by the installation tests: source it from a test script, then call
#
#     packaging_begin "$@"   # arguments: PROGRAM SOUND_DIR OUT_DIR AUDIOSPANS BUILD_DIR SOURCE_DIR APP_ID
#
# It does what e2e_begin of tests/e2e/lib.sh does (a fresh $WORK, the display checked) and
# adds what installing needs: an installed tree, a throw-away pupil account that starts
# the program the way a desktop's menu would, and clean-up steps run at the end, last
# first (at_end).
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

CLEANUPS=()

packaging_begin() {
    [ $# -ge 7 ] || { echo "usage: $0 PROGRAM SOUND_DIR OUT_DIR AUDIOSPANS BUILD_DIR SOURCE_DIR APP_ID" >&2; exit 2; }
    e2e_begin "$@"
    BUILD_DIR=$5
    SOURCE_DIR=$6
    APP_ID=$7
    trap packaging_end EXIT
    # The pupil's account must be able to reach the installed tree and its own folders here.
    chmod 755 "$WORK"
    PUPIL=
}

# at_end COMMAND: a clean-up step for the end of the test, passed or failed.
at_end() {
    CLEANUPS+=("$*")
}

packaging_end() {
    local status=$?
    set +e
    # The pupil's account cannot be removed while a program of it runs.
    stop_process "$PROGRAM_PID"
    PROGRAM_PID=
    local i
    for ((i = ${#CLEANUPS[@]} - 1; i >= 0; i--)); do
        eval "${CLEANUPS[i]}" >>"$WORK/clean-up.log" 2>&1 ||
            echo "clean-up failed: ${CLEANUPS[i]}: $(tail -n 3 "$WORK/clean-up.log")" >&2
    done
    # e2e_end takes the test's status from $?.
    (exit "$status")
    e2e_end
}

# The files an installation holds, relative to its prefix, sorted.
expected_files() {
    local size picture
    {
        echo bin/tsifrokhod
        echo libexec/tsifrokhod/tsifrokhod-launcher
        echo "$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$BUILD_DIR/CMakeCache.txt")/tsifrokhod/libtsifrokhod_sound.so"
        echo share/applications/$APP_ID.desktop
        echo share/metainfo/$APP_ID.metainfo.xml
        for size in 16 22 24 32 48 64 128 256; do
            echo "share/icons/hicolor/${size}x${size}/apps/tsifrokhod.png"
        done
        echo share/icons/hicolor/scalable/apps/tsifrokhod.svg
        echo share/man/man1/tsifrokhod.1.gz
        echo share/man/ru/man1/tsifrokhod.1.gz
        echo share/tsifrokhod/sound/Good.wav
        echo share/tsifrokhod/sound/bum.wav
        echo share/tsifrokhod/sound/hello.wav
        echo share/doc/tsifrokhod/README.md
        echo share/doc/tsifrokhod/README.ru.md
        echo share/doc/tsifrokhod/changelog.gz
        echo share/doc/tsifrokhod/copyright
        for picture in "$SOURCE_DIR"/docs/*.png; do
            echo "share/doc/tsifrokhod/docs/$(basename "$picture")"
        done
    } | LC_ALL=C sort
}

# files_under DIR: the files and links under DIR, relative to it, sorted.
files_under() {
    (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# install_tree PREFIX: installs the build with `cmake --install` under PREFIX.
install_tree() {
    cmake --install "$BUILD_DIR" --prefix "$1" >"$WORK/install.log" 2>&1 ||
        fail "cmake --install --prefix $1 failed: $(cat "$WORK/install.log")"
}

# desktop_exec FILE: the command of a menu entry's Exec key, its quotes taken off. Our
# entry passes no arguments, so a field code (%f, %U, ...) there is a mistake.
desktop_exec() {
    local line
    line=$(grep -m1 '^Exec=' "$1") || fail "$1 has no Exec key"
    line=${line#Exec=}
    [[ $line != *%* ]] || fail "the Exec key of $1 passes a field code: $line"
    if [[ $line == \"*\" ]]; then
        line=${line#\"}
        line=${line%\"}
    fi
    printf '%s' "$line"
}

# --- the pupil ------------------------------------------------------------------------
# A throw-away account with its home folder in $WORK, and a door of its own into the test's
# sound server (the root's socket is closed to other accounts). Without root the test's own
# account is the pupil, with a home folder of its own in $WORK.

make_pupil() {
    PUPIL_HOME=$WORK/pupil-home
    PUPIL_RUNTIME=$WORK/pupil-runtime
    PUPIL_AS=()
    if [ "$(id -u)" -eq 0 ]; then
        PUPIL=tsifrokhod-pupil-$$
        local i
        # Another installation on this machine may hold the account files' lock for a moment.
        for i in 1 2 3 4 5; do
            useradd --home-dir "$PUPIL_HOME" --create-home --shell /usr/sbin/nologin \
                --user-group --comment "tsifrokhod test pupil" "$PUPIL" 2>"$WORK/useradd.log" && break
            sleep 1
        done
        id "$PUPIL" >/dev/null 2>&1 || fail "cannot make the pupil's account: $(cat "$WORK/useradd.log")"
        at_end "remove_pupil '$PUPIL'"
        PUPIL_AS=(setpriv --reuid="$(id -u "$PUPIL")" --regid="$(id -g "$PUPIL")" --init-groups)
    else
        PUPIL=$(id -un)
        mkdir "$PUPIL_HOME"
    fi
    mkdir -m 700 "$PUPIL_RUNTIME"
    [ -z "${PUPIL_AS[*]}" ] || chown "$PUPIL:" "$PUPIL_RUNTIME"

    PUPIL_PULSE=
    if [ "${TSIFROKHOD_SOUND_SERVER:-}" = 1 ]; then
        mkdir -m 755 "$WORK/pupil-pulse"
        local module
        module=$(pactl load-module module-native-protocol-unix auth-anonymous=1 \
            socket="$WORK/pupil-pulse/native") || fail "cannot open the sound server to the pupil"
        at_end "pactl unload-module $module"
        PUPIL_PULSE=unix:$WORK/pupil-pulse/native
    fi
}

PUPIL_ENV=()

# pupil_command: sets PUPIL_CMD to the command that runs what follows it as the pupil, with
# what a desktop session gives a program and nothing more (plus PUPIL_ENV). The session bus
# is named where a desktop session has it but is not there: with no address at all the
# D-Bus library would start a bus of the pupil's own that outlives the program.
pupil_command() {
    PUPIL_CMD=("${PUPIL_AS[@]}" env -i HOME="$PUPIL_HOME" USER="$PUPIL" LOGNAME="$PUPIL"
        PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY"
        XDG_RUNTIME_DIR="$PUPIL_RUNTIME" DBUS_SESSION_BUS_ADDRESS="unix:path=$PUPIL_RUNTIME/bus")
    [ -z "$PUPIL_PULSE" ] || PUPIL_CMD+=(PULSE_SERVER="$PUPIL_PULSE")
    PUPIL_CMD+=("${PUPIL_ENV[@]}")
}

# remove_pupil NAME: removes the account once the last of its processes has ended.
remove_pupil() {
    local i
    for i in $(seq 1 50); do
        userdel --remove "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    userdel --remove "$1"
}

# as_pupil COMMAND...: runs COMMAND as the pupil and waits for it.
as_pupil() {
    pupil_command
    "${PUPIL_CMD[@]}" "$@"
}

# pupil_start DIR COMMAND...: starts COMMAND as the pupil with DIR as its working directory.
# Every step execs the next (setpriv, env, the launcher), so PROGRAM_PID is the program's.
pupil_start() {
    [ -z "$PROGRAM_PID" ] || fail "pupil_start: the program is already running"
    local dir=$1
    shift
    pupil_command
    (cd "$dir" && exec "${PUPIL_CMD[@]}" "$@") >>"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
}

# --- sound ------------------------------------------------------------------------------

# expect_start_cue WHAT: the recording holds the start cue and nothing else.
expect_start_cue() {
    wait_bursts 1
    record_for 300
    [ "$(recorded_cues)" = hello ] || fail "$1: expected the start cue alone, heard: $(describe_bursts)"
}
