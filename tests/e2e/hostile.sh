#!/usr/bin/env bash
# The program in a hostile place: no sound folder, broken sound files, no sound server, a
# working directory it may not write to, no display. Each case must end in a clear message
# or silent cues, never in a hang or a crash.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"

# start_with COMMAND...: starts the program through a wrapper (env, setpriv) that execs it,
# so that the process id stays the program's.
start_with() {
    [ -z "$PROGRAM_PID" ] || fail "start_with: the program is already running"
    "$@" "$PROGRAM" >>"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
}

# drill_a_little ID: a wrong answer, an invalid one and a right one; the window must answer
# each, so the program neither hangs nor dies on the cues.
drill_a_little() {
    answer "$1" 99
    answer "$1" x
    read_question "$1"
    answer "$1" $((QUESTION_A * QUESTION_B))
    read_question "$1"
    [[ $VERDICT == *Правильно* ]] || fail "$2: after a right answer the verdict box says \"$VERDICT\""
    program_running || fail "$2: the program ended while answering"
}

# leave_settings MAIN: opens the settings with the gear in the main window's corner and
# leaves them by the door, which saves; SETTINGS is the settings window.
leave_settings() {
    local width height
    read -r _ _ width height <<<"$(client_geometry "$1")"
    click "$1" $((width - 2 - 16)) $((height - 5 - 16))
    SETTINGS=$(wait_for dialog "$SETTINGS_TITLE")
    read -r _ _ width height <<<"$(client_geometry "$SETTINGS")"
    click "$SETTINGS" $((244 + (width - 244) / 2)) $((238 + (height - 238) / 2))
}

# settings_saved LABEL: after leave_settings, the settings close by themselves; a failed
# save would have put a warning over them.
settings_saved() {
    local i warning
    for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
        warning=$(dialog_windows "$SETTINGS_TITLE" | grep -v "^$SETTINGS\$" || true)
        [ -z "$warning" ] || fail "$1: a warning although option.dat may be written"
        xwininfo -id "$SETTINGS" 2>/dev/null | grep -q 'Map State: IsViewable' || break
        sleep 0.1
    done
    wait_gone "$SETTINGS"
    program_running || fail "$1: the program ended after the save"
}

quiet_log() {
    if [ -s "$WORK/program.log" ]; then
        fail "$1: the program printed: $(cat "$WORK/program.log")"
    fi
}

# --- no sound folder ---
fresh_folder no-sound
rm -r sound
: >"$WORK/program.log"
start_program
main=$(wait_main_window)
drill_a_little "$main" "no sound folder"
close_main_window "$main"
quiet_log "no sound folder"
expect_file option.dat "$DEFAULT_OPTIONS"
note "no sound folder: the drill runs silently"

# --- empty, garbage and cut-off sound files ---
fresh_folder broken-sound
: >sound/hello.wav
head -c 4000 /dev/urandom >sound/Good.wav
head -c 60 "$SOUND_DIR/bum.wav" >sound/bum.wav
: >"$WORK/program.log"
start_program
main=$(wait_main_window)
drill_a_little "$main" "broken sound files"
close_main_window "$main"
quiet_log "broken sound files"
note "empty, garbage and cut-off WAV files: silent cues, no message"

# --- no sound server ---
fresh_folder no-server
: >"$WORK/program.log"
start_with env PULSE_SERVER=unix:/nonexistent/pulse XDG_RUNTIME_DIR="$WORK/no-runtime"
main=$(wait_main_window)
drill_a_little "$main" "no sound server"
close_main_window "$main"
quiet_log "no sound server"
note "no sound server: the window comes up at once and the drill runs silently"

# --- copies of option.dat beside it, and what a killed save left ---
# A start removes the temporary file of a save that was killed, and nothing a person made.
fresh_folder copies
printf '16777215,0,1,0,20\r\n' >option.dat
copies=(option.dat.backup option.dat.origin option.dat.bak option.dat.Backup1 option.dat.AbCdEf .option.dat.swp)
for copy in "${copies[@]}"; do printf '255,1,1,1,10\r\n' >"$copy"; done
printf '255,1,' >.tsifrokhod-option.dat.Ab12Cd
ln -s option.dat.backup .tsifrokhod-option.dat.Zz34Yy
: >"$WORK/program.log"
start_program
main=$(wait_main_window)
close_main_window "$main"
quiet_log "copies"
for copy in "${copies[@]}"; do expect_file "$copy" $'255,1,1,1,10\r\n'; done
[ ! -e .tsifrokhod-option.dat.Ab12Cd ] || fail "copies: a start left the temporary file of a killed save"
[ -L .tsifrokhod-option.dat.Zz34Yy ] || fail "copies: a start removed a link named like a temporary file"
expect_file option.dat $'16777215,0,1,0,20\r\n'
note "a start removes a killed save's temporary file, keeps ${#copies[@]} copies and a link"

# --- a working directory the program may not write to ---
# Root may write anywhere, so the program runs as the user nobody there; it needs a copy of
# itself that nobody can read.
as_other_user=()
if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$WORK/bin"
    cp "$PROGRAM" "$WORK/bin/tsifrokhod"
    chmod 755 "$WORK" "$WORK/bin" "$WORK/bin/tsifrokhod"
    PROGRAM="$WORK/bin/tsifrokhod"
    as_other_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/nonexistent XDG_RUNTIME_DIR=)
fi

fresh_folder read-only-new
chmod 555 .
start_with "${as_other_user[@]}"
box=$(wait_for dialog "$MAIN_TITLE")
[ -z "$(top_windows "$MAIN_TITLE")" ] || fail "read-only folder: the main window is up before the warning is answered"
keys "$box" Return
wait_gone "$box"
main=$(wait_main_window)
[ ! -e option.dat ] || fail "read-only folder: option.dat was created after all"
drill_a_little "$main" "read-only folder"
close_main_window "$main"
note "read-only folder without option.dat: a warning, then the drill with the defaults"

fresh_folder read-only-settings
printf '16777215,0,1,0,20\r\n' >option.dat
chmod 444 option.dat
chmod 555 .
start_with "${as_other_user[@]}"
main=$(wait_main_window)
[ -z "$(dialog_windows "$MAIN_TITLE")" ] || fail "read-only folder: a warning about a file that reads well"
leave_settings "$main"
# The failed save is reported in a box over the settings window; after it the settings
# close and the main window takes input again.
for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
    warning=$(dialog_windows "$SETTINGS_TITLE" | grep -v "^$SETTINGS\$" || true)
    [ -n "$warning" ] && break
    sleep 0.1
done
[ -n "$warning" ] || fail "read-only folder: no warning when the settings could not be saved"
keys "$warning" Return
wait_gone "$SETTINGS"
program_running || fail "read-only folder: the program ended after a failed save"
expect_file option.dat $'16777215,0,1,0,20\r\n'
drill_a_little "$main" "read-only folder after a failed save"
close_main_window "$main"
note "read-only option.dat: a warning on leaving the settings, the program goes on"

# A shared folder: the pupil may write option.dat but make no file beside it. The save
# rewrites it in place; the file had a blank and a sixth number, the save leaves the
# standard line.
fresh_folder read-only-folder-writable-settings
printf '16777215, 0,1,0,20,7\r\n' >option.dat
chmod 644 option.dat
[ "$(id -u)" -eq 0 ] && chown 65534:65534 option.dat
chmod 555 .
: >"$WORK/program.log"
start_with "${as_other_user[@]}"
main=$(wait_main_window)
leave_settings "$main"
# The settings close by themselves; a failed save would have put a warning over them.
for i in $(seq 1 $((E2E_TIMEOUT * 10))); do
    warning=$(dialog_windows "$SETTINGS_TITLE" | grep -v "^$SETTINGS\$" || true)
    [ -z "$warning" ] || fail "shared folder: a warning although option.dat may be written"
    xwininfo -id "$SETTINGS" 2>/dev/null | grep -q 'Map State: IsViewable' || break
    sleep 0.1
done
wait_gone "$SETTINGS"
program_running || fail "shared folder: the program ended after the save"
expect_file option.dat $'16777215,0,1,0,20\r\n'
[ "$(ls -A)" = "$(printf 'option.dat\nsound')" ] || fail "shared folder: the save left $(ls -A | tr '\n' ' ')"
drill_a_little "$main" "shared folder after the save"
close_main_window "$main"
note "writable option.dat in a read-only folder: saved in place, no warning"

# A class's folder: the folder belongs to root and the class's group, without set-group-id;
# option.dat to one pupil and the group, writable by the group. Another pupil of the group
# saves, then the owner: each save keeps the file's owner, group and mode. The two pupils
# are user ids of their own that no account on this machine has.
if [ "$(id -u)" -eq 0 ]; then
    owner=4242 other=4343 class=5000
    for id in $owner $other; do
        ! getent passwd $id >/dev/null || fail "class folder: user id $id belongs to an account here"
    done
    ! getent group $class >/dev/null || fail "class folder: group id $class belongs to a group here"
    fresh_folder class-folder
    printf '16777215, 0,1,0,20,7\r\n' >option.dat
    chown $owner:$class option.dat
    chmod 664 option.dat
    chown 0:$class .
    chmod 775 .
    for pupil in $other $owner; do
        start_with setpriv --reuid=$pupil --regid=$pupil --groups=$class env HOME=/nonexistent XDG_RUNTIME_DIR=
        main=$(wait_main_window)
        leave_settings "$main"
        settings_saved "class folder, saved by $pupil"
        close_main_window "$main"
        expect_file option.dat $'16777215,0,1,0,20\r\n'
        kept=$(stat -c '%u:%g %a %h' option.dat)
        [ "$kept" = "$owner:$class 664 1" ] ||
            fail "class folder: after a save by $pupil option.dat is $kept, not $owner:$class 664 with 1 link"
        [ "$(ls -A)" = "$(printf 'option.dat\nsound')" ] || fail "class folder: the save left $(ls -A | tr '\n' ' ')"
    done
    note "class folder: saved by another pupil of the group, then by the owner; still $owner:$class 664"
fi
PROGRAM=$1

# --- no display ---
fresh_folder no-display
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$PROGRAM" >"$WORK/no-display.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "no display: the program ended with status $status (expected 1); it printed: $(cat "$WORK/no-display.log")"
grep -q "дисплея" "$WORK/no-display.log" || fail "no display: no clear message, only: $(cat "$WORK/no-display.log")"
[ "$(wc -l <"$WORK/no-display.log")" -eq 1 ] || fail "no display: more than one line: $(cat "$WORK/no-display.log")"
[ ! -e option.dat ] || fail "no display: option.dat was written although no window came up"
note "no display: one line, status 1"
