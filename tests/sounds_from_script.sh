#!/usr/bin/env bash
# The committed cues are the ones assets/make_sounds.sh synthesises, byte for byte: a cue
# changed by hand, or a script changed without its cues, fails here.
set -euo pipefail
assets=${1:?the assets folder}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
bash "$assets/make_sounds.sh" "$out" >/dev/null
for file in hello.wav Good.wav bum.wav; do
    cmp "$out/$file" "$assets/sound/$file" || { echo "FAIL: $file is not what make_sounds.sh makes" >&2; exit 1; }
done
echo "hello.wav, Good.wav and bum.wav are what make_sounds.sh makes"
