#!/usr/bin/env bash
# The start cue: hello.wav sounds once at start when the second number of option.dat is 1,
# and not at all when it is 0.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"
need_sound_server

# --- cue on ---
fresh_folder cue-on
printf '%s' "$DEFAULT_OPTIONS" >option.dat
start_recording "$WORK/cue-on.raw"
start_program
main=$(wait_main_window)
wait_bursts 1
record_for 500
stop_recording
note "with the start cue on: $(describe_bursts)"
cues=$(recorded_cues)
[ "$cues" = hello ] ||
    fail "with the start cue on, expected one burst like hello.wav (0.5-0.9 s, 450-900 Hz), got: $(describe_bursts)"
close_main_window "$main"
expect_file option.dat "$DEFAULT_OPTIONS"

# --- cue off ---
fresh_folder cue-off
printf '255,0,1,1,99\r\n' >option.dat
start_recording "$WORK/cue-off.raw"
start_program
main=$(wait_main_window)
# hello.wav would have sounded well within this time after the window appeared.
record_for 2500
[ -z "$(bursts)" ] || fail "with the start cue off, the start was not silent: $(describe_bursts)"
note "with the start cue off the start is silent"
# That silence means something only if this recording would have caught a cue: the
# wrong-answer cue is still on, and 99 is never right.
answer "$main" 99
wait_bursts 1
record_for 300
stop_recording
cues=$(recorded_cues)
[ "$cues" = bum ] ||
    fail "after the silent start a wrong answer should sound bum.wav once, got: $(describe_bursts)"
note "and a wrong answer afterwards is recorded: $(describe_bursts)"
close_main_window "$main"
expect_file option.dat $'255,0,1,1,99\r\n'
