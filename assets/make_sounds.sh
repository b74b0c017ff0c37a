#!/bin/bash
# Synthesises Цифроход's three sound cues with sox and writes them to
# assets/sound/:
#   hello.wav - start chime: three rising bell-like notes (C5, E5, G5)
#   Good.wav  - right answer: a bright two-note "ding" (E6 then A6)
#   bum.wav   - wrong answer: a low, short buzz falling from 130 to 80 Hz
#
# Run from the repository root (needs sox: apt-get install sox):
#
#     bash assets/make_sounds.sh [OUT_DIR]
#
# OUT_DIR (assets/sound/ when not given) is where the three files go; the tests
# write them elsewhere and compare them with the committed ones.
#
# All three are 16-bit mono PCM at 44100 Hz.  Each starts sounding at the very
# first sample (the program measures its latency from there), ends with a short
# fade instead of a click and has no silent tail; the peak is -3 dBFS.  No noise
# is used and sox runs in repeatable mode without dither, so every run writes
# the same bytes.

set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/sound}"
mkdir -p "$out"

if ! command -v sox >/dev/null 2>&1; then
    echo "make_sounds.sh: sox is not installed (apt-get install sox)" >&2
    exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

RATE=44100
# Intermediate files are 32-bit float; sox still clips them at full scale, so
# every mix below is kept well under it and the final gain sets the level.
SOX=(sox -R -D -V1)
TMPFMT=(-r "$RATE" -c 1 -e floating-point -b 32)
OUTFMT=(-r "$RATE" -c 1 -e signed-integer -b 16)

# partial FILE LENGTH FREQ DECAY [ATTACK] [PHASE]
#   A sine (FREQ may be a sweep such as 120:55) that starts at full level, or
#   reaches it after ATTACK seconds, and dies away exponentially at DECAY dB
#   per second.  PHASE is in per cent of a period: 50 starts the sine going
#   down instead of up.  The envelope is sox's "exp" wave used as amplitude
#   modulation, with no rising part: one period falls through 2*P2 dB, so a
#   period of 2*P2/DECAY seconds gives the wanted slope.  The wave repeats, so
#   P2 is at its largest (100, i.e. 200 dB), which keeps the period longer
#   than any note here: a note would have to fall by 200 dB to wrap around.
partial() {
    local file=$1 len=$2 freq=$3 decay=$4 attack=${5:-0} phase=${6:-0}
    local p2=100 env_freq
    if ! awk -v d="$decay" -v l="$len" 'BEGIN { exit !(d * l < 200) }'; then
        echo "make_sounds.sh: $file would fall by more than 200 dB" >&2
        exit 1
    fi
    env_freq=$(awk -v d="$decay" -v p="$p2" 'BEGIN { printf "%.6f", d / (2 * p) }')
    "${SOX[@]}" -n "${TMPFMT[@]}" "$file" \
        synth "$len" sine "$freq" 0 "$phase" \
        synth exp amod "$env_freq" 0 0 0 "$p2" \
        fade h "$attack"
}

# bell NAME LENGTH FREQ DECAY [ATTACK]: a fundamental with a soft octave and
# twelfth.  The first note of a cue strikes at once; later ones get a 2 ms
# attack so they come in on top of the ringing without a tick.
bell() {
    local name=$1 len=$2 freq=$3 decay=$4 attack=${5:-0}
    local f2 f3
    f2=$(awk -v f="$freq" 'BEGIN { printf "%.3f", 2 * f }')
    f3=$(awk -v f="$freq" 'BEGIN { printf "%.3f", 3 * f }')
    partial "$work/$name-1.wav" "$len" "$freq" "$decay" "$attack"
    partial "$work/$name-2.wav" "$len" "$f2" "$((decay * 2))" "$attack"
    partial "$work/$name-3.wav" "$len" "$f3" "$((decay * 3))" "$attack"
    "${SOX[@]}" -m -v 0.50 "$work/$name-1.wav" -v 0.15 "$work/$name-2.wav" \
        -v 0.06 "$work/$name-3.wav" "${TMPFMT[@]}" "$work/$name.wav"
}

# finish IN OUT LENGTH FADE: cut to length, fade the end, peak at -3 dBFS
finish() {
    local in=$1 dest=$2 len=$3 fade=$4
    "${SOX[@]}" "$in" "${OUTFMT[@]}" "$dest" \
        trim 0 "$len" fade h 0 "$len" "$fade" gain -n -3
}

# ---- hello.wav: C5, E5, G5, 0.14 s apart.  Every note rings on to the end of
# the cue, so none of them stops short with a click.
bell c5 0.70 523.251 70
bell e5 0.56 659.255 65 0.002
bell g5 0.42 783.991 55 0.002
"${SOX[@]}" "$work/e5.wav" "$work/e5-late.wav" pad 0.14
"${SOX[@]}" "$work/g5.wav" "$work/g5-late.wav" pad 0.28
"${SOX[@]}" -m -v 0.5 "$work/c5.wav" -v 0.5 "$work/e5-late.wav" -v 0.5 "$work/g5-late.wav" \
    "${TMPFMT[@]}" "$work/hello.wav"
finish "$work/hello.wav" "$out/hello.wav" 0.70 0.05

# ---- Good.wav: E6 for a moment, then A6 on top of it, both ringing out
bell e6 0.30 1318.510 90
bell a6 0.23 1760.000 70 0.002
"${SOX[@]}" "$work/a6.wav" "$work/a6-late.wav" pad 0.07
"${SOX[@]}" -m -v 0.35 "$work/e6.wav" -v 0.5 "$work/a6-late.wav" "${TMPFMT[@]}" "$work/good.wav"
finish "$work/good.wav" "$out/Good.wav" 0.30 0.03

# ---- bum.wav: a low buzz sliding down from 130 to 80 Hz, its first nine
# harmonics sliding with it.  Small speakers give little below 200-300 Hz, so
# the harmonics carry the cue there: about as loud above 300 Hz as Good.wav,
# and the ear still hears the low pitch of the fundamental in them.  Each
# harmonic starts as a sine at 0, so the cue sounds from its first sample
# without a click; some start going down (phase 50), which keeps the peaks of
# the sum low for its loudness (a sign pattern picked for the lowest peak).
# Higher harmonics die away a little faster, as a struck string's do.
# (Linear slides: sox's exponential sweeps jitter or step in pitch.)
bum_levels=(0.30 0.15 0.30 0.20 0.25 0.12 0.15 0.06 0.08)
bum_phases=(0 50 0 0 0 50 50 0 0)
bum_mix=()
for n in 1 2 3 4 5 6 7 8 9; do
    partial "$work/bum-$n.wav" 0.36 "$((130 * n)):$((80 * n))" "$((30 + 2 * n))" 0 "${bum_phases[n - 1]}"
    bum_mix+=(-v "${bum_levels[n - 1]}" "$work/bum-$n.wav")
done
"${SOX[@]}" -m "${bum_mix[@]}" "${TMPFMT[@]}" "$work/bum.wav"
finish "$work/bum.wav" "$out/bum.wav" 0.36 0.04

echo "make_sounds.sh: wrote $out/hello.wav, Good.wav, bum.wav"
