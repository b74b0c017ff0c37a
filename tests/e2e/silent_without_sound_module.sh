#!/usr/bin/env bash
# A machine without the sound module, and one where the module is there but the sound
# libraries it needs are not: the program starts, a series of ten answers runs to its results
# window, and Esc ends it with status 0; no cue sounds, no message comes up, and neither
# libpulse nor libsndfile is ever loaded. The copy of the program in a folder of its own has no
# module beside it (the first case) or a module that needs a library that is not installed
# (the second, given as the fifth argument).
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"
need_sound_server
BROKEN_MODULE=${5:?usage: $0 PROGRAM SOUND_DIR OUT_DIR AUDIOSPANS BROKEN_MODULE}
[ -f "$BROKEN_MODULE" ] || fail "the module $BROKEN_MODULE is missing"
BUILD_PROGRAM=$PROGRAM

# run_series CASE: one silent series with the program $PROGRAM.
run_series() {
    local name=$1
    fresh_folder "$name"
    printf '255,1,1,1,10\r\n' >option.dat
    start_recording "$WORK/$name.raw"
    start_program
    local main n libraries
    main=$(wait_main_window)
    for n in $(seq 1 10); do
        read_question "$main"
        # Right and wrong answers in turn: both cues are switched on.
        if [ $((n % 2)) -eq 0 ]; then answer "$main" 99; else answer "$main" $((QUESTION_A * QUESTION_B)); fi
    done
    results=$(wait_for dialog "$RESULTS_TITLE")
    libraries=$(grep -oE '(libpulse|libsndfile|libtsifrokhod_sound)[^ ]*' "/proc/$PROGRAM_PID/maps" | sort -u | tr '\n' ' ' || true)
    [ -z "$libraries" ] || fail "$name: the program has loaded $libraries"
    dialogs=$(dialog_windows '.*' | grep -v "^$results\$" || true)
    [ -z "$dialogs" ] || fail "$name: a message came up besides the results window: $dialogs"
    record_for 600
    stop_recording
    [ -z "$(bursts)" ] || fail "$name: the series was not silent: $(describe_bursts)"
    keys "$results" Escape
    wait_program_exit
    [ "$PROGRAM_STATUS" -eq 0 ] || fail "$name: Esc in the results window ended the program with status $PROGRAM_STATUS"
    [ ! -s "$WORK/program.log" ] || fail "$name: the program printed: $(cat "$WORK/program.log")"
    note "$name: ten answers, the results window and Esc, in silence, with no sound library loaded"
}

mkdir "$WORK/no-module" "$WORK/broken-module"
cp "$BUILD_PROGRAM" "$WORK/no-module/tsifrokhod"
PROGRAM=$WORK/no-module/tsifrokhod
run_series without-module

cp "$BUILD_PROGRAM" "$WORK/broken-module/tsifrokhod"
cp "$BROKEN_MODULE" "$WORK/broken-module/libtsifrokhod_sound.so"
PROGRAM=$WORK/broken-module/tsifrokhod
run_series without-sound-libraries

# The same series with the program of the build, module and all, is heard: the silence
# above is the missing module's.
PROGRAM=$BUILD_PROGRAM
fresh_folder with-module
printf '255,1,1,1,10\r\n' >option.dat
start_recording "$WORK/with-module.raw"
start_program
main=$(wait_main_window)
wait_bursts 1
[ "$(recorded_cues)" = hello ] || fail "the program of the build did not play the start cue: $(describe_bursts)"
grep -q libpulse "/proc/$PROGRAM_PID/maps" || fail "the program of the build has not loaded libpulse"
stop_recording
close_main_window "$main"
note "the program of the build, beside its module, plays the start cue"
