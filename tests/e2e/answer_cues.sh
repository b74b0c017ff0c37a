#!/usr/bin/env bash
# The answer cues: with them on, a wrong answer sounds bum.wav (low) and a right one
# Good.wav (high); with only the wrong-answer cue on, only the thud; with both off, the same
# answers are silent.
. "$(dirname "$0")/lib.sh"
e2e_begin "$@"
need_sound_server
command -v paplay >/dev/null || fail "paplay is not installed (pulseaudio-utils)"

# wrong_then_right ID SOUNDS GAP: answers 99 to the question on show, then the next question
# right. After each answer it reads the verdict, so that the sounds (or the silence) belong
# to answers judged as meant, and only then waits for the cue to be recorded in full when
# SOUNDS is 1, and for GAP ms more of recording: the program plays a cue as it shows the
# verdict, however long a busy machine took to get there.
wrong_then_right() {
    local id=$1 sounds=$2 gap=$3 product
    read_question "$id"
    answer "$id" 99
    read_question "$id"
    [[ $VERDICT == *Неправильно* ]] || fail "the answer 99 got the verdict \"$VERDICT\""
    [ "$sounds" = 0 ] || wait_bursts 1
    record_for "$gap"
    product=$((QUESTION_A * QUESTION_B))
    answer "$id" "$product"
    read_question "$id"
    [[ $VERDICT == *Правильно* && $VERDICT != *Неправильно* ]] ||
        fail "the right answer $product got the verdict \"$VERDICT\""
    [ "$sounds" = 0 ] || wait_bursts 2
    record_for "$gap"
}

# --- cues on (the start cue off, so that only the answers sound) ---
fresh_folder cues-on
printf '255,0,1,1,99\r\n' >option.dat
start_recording "$WORK/cues-on.raw"
start_program
main=$(wait_main_window)
wrong_then_right "$main" 1 300
stop_recording
note "wrong then right, cues on: $(describe_bursts)"
cues=$(recorded_cues)
[ "$cues" = "bum good" ] ||
    fail "expected a low thud (bum.wav) and then a high ding (Good.wav), got: $(describe_bursts)"
# Clearly apart: the ding is several times higher than the thud.
read -r low high <<<"$(bursts | awk '{ printf "%s ", $6 }')"
[ $((high)) -ge $((5 * low)) ] || fail "the two cues are too alike: $low Hz and $high Hz"
close_main_window "$main"

# --- only the wrong-answer cue on: each switch governs its own cue ---
fresh_folder wrong-only
printf '255,0,1,0,99\r\n' >option.dat
start_recording "$WORK/wrong-only.raw"
start_program
main=$(wait_main_window)
wrong_then_right "$main" 0 1500
stop_recording
[ "$(recorded_cues)" = bum ] ||
    fail "with only the wrong-answer cue on, expected the thud alone, got: $(describe_bursts)"
note "wrong then right, only the wrong-answer cue on: $(describe_bursts)"
close_main_window "$main"

# --- cues off ---
fresh_folder cues-off
printf '255,0,0,0,99\r\n' >option.dat
start_recording "$WORK/cues-off.raw"
start_program
main=$(wait_main_window)
# Either cue would have sounded well within 1.5 s of its answer.
wrong_then_right "$main" 0 1500
[ -z "$(bursts)" ] || fail "with the answer cues off, the answers were not silent: $(describe_bursts)"
note "wrong then right, cues off: silence"
close_main_window "$main"
# The silence counts only if this recording would have caught a cue: play one past the
# program into the same sink.
paplay sound/Good.wav
wait_bursts 1
record_for 300
stop_recording
[ "$(recorded_cues)" = good ] ||
    fail "Good.wav played by paplay into this recording was not caught as one ding: $(describe_bursts)"
note "and Good.wav played by paplay afterwards is recorded: $(describe_bursts)"
