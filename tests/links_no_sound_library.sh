#!/usr/bin/env bash
# The program links no sound library: libpulse, libsndfile and their codecs come in only with
# the sound module, which it loads after its first frame; the module does link them.
# Arguments: PROGRAM MODULE.
set -euo pipefail
program=$1
module=$2
sound='lib(pulse|sndfile|FLAC|vorbis|opus|ogg|mpg123|mp3lame)'
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
if needed "$program" | grep -E "$sound"; then
    echo "FAIL: $program links the sound libraries above" >&2
    exit 1
fi
for library in libpulse.so.0 libsndfile.so.1; do
    needed "$module" | grep -qx "$library" || { echo "FAIL: $module does not link $library" >&2; exit 1; }
done
exported=$(nm -D --defined-only "$module" | awk '{ print $3 }')
[ "$exported" = tsifrokhod_open_sound_layer ] || { echo "FAIL: $module exports: $exported" >&2; exit 1; }
echo "$program needs: $(needed "$program" | tr '\n' ' ')"
echo "$module needs: $(needed "$module" | tr '\n' ' ')"
