#!/usr/bin/env bash
# The settings window: opened by the gear, it switches the wrong-answer cue off and sets a
# series of 20 tests; the door saves option.dat and closes it. The next start goes by the
# new file: no thud on a wrong answer, the ding on a right one, results after 20 answers.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"
need_sound_server

printf '%s' "$DEFAULT_OPTIONS" >option.dat
start_program
main=$(wait_main_window)

# The gear sits in the bottom-right corner of the main window, 32 x 32 with a 2 px margin.
read -r _ _ width height <<<"$(client_geometry "$main")"
click "$main" $((width - 2 - 16)) $((height - 5 - 16))
settings=$(wait_for dialog "$SETTINGS_TITLE")
read -r x y width height <<<"$(client_geometry "$settings")"
note "the gear opened the settings window $settings: ${width}x${height} at ($x, $y)"
[ "$width" -eq 274 ] && [ "$height" -eq 268 ] ||
    fail "the settings window's client area is ${width}x${height}, not 274x268"
screenshot "$settings" "$OUT_DIR/settings-window.png"

# The focus starts on the first check box (the start cue); the next one is the wrong-answer
# cue. Three Tabs on is the slider: Home is 10 tests, one step right 20.
keys "$settings" Tab space Tab Tab Tab Home Right
screenshot "$settings" "$WORK/settings-changed.png"
expect_file option.dat "$DEFAULT_OPTIONS"

# The door: 32 x 32 from (244, 238), its right edge cut off by the window's.
click "$settings" $((244 + (width - 244) / 2)) $((238 + (height - 238) / 2))
wait_gone "$settings"
expect_file option.dat $'255,1,0,1,20\r\n'
note "the door closed the settings window and saved option.dat"
close_main_window "$main"
expect_file option.dat $'255,1,0,1,20\r\n'

# --- the next start ---
start_recording "$WORK/next-start.raw"
start_program
main=$(wait_main_window)
wait_bursts 1
[ "$(recorded_cues)" = hello ] || fail "the start cue is still on, but the start sounded: $(describe_bursts)"

read_question "$main"
answer "$main" 99
# The verdict shows that the answer has been judged; a cue would have started with it.
read_question "$main"
[[ $VERDICT == *Неправильно* ]] || fail "the answer 99 got the verdict \"$VERDICT\""
record_for 1500
[ "$(recorded_cues)" = hello ] || fail "the wrong-answer cue is off now, yet a wrong answer sounded: $(describe_bursts)"
answer "$main" $((QUESTION_A * QUESTION_B))
wait_bursts 2
stop_recording
[ "$(recorded_cues)" = "hello good" ] ||
    fail "the right-answer cue is still on: expected the start chime then a ding, got: $(describe_bursts)"
note "next start: $(describe_bursts)— no thud for the wrong answer"

# Two answers given; 17 more make 19, and the series of 20 is not over yet.
for n in $(seq 3 19); do
    answer "$main" 99
done
read_question "$main"
[[ $VERDICT == *Неправильно* ]] || fail "the 19th answer, 99, got the verdict \"$VERDICT\""
[ -z "$(program_windows "$RESULTS_TITLE")" ] || fail "the results window came after 19 of 20 answers"
answer "$main" 99
results=$(wait_for dialog "$RESULTS_TITLE")
note "the results window came after the 20th answer"
keys "$results" Escape
wait_program_exit
[ "$PROGRAM_STATUS" -eq 0 ] || fail "Esc in the results window ended the program with status $PROGRAM_STATUS"
expect_file option.dat $'255,1,0,1,20\r\n'
