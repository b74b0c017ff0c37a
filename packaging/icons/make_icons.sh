#!/usr/bin/env bash
# Renders the icon theme's pictures of Цифроход from the two drawings beside this script:
# tsifrokhod-16.svg for 16 x 16 pixels, tsifrokhod.svg for every larger size (and it is
# installed itself as the scalable icon). Needs rsvg-convert (apt-get install librsvg2-bin).
# The output is the same on every run, so the committed files change only with a drawing.
#   bash packaging/icons/make_icons.sh [OUTPUT_DIR]     (default: packaging/icons/hicolor)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/hicolor}

for size in 16 22 24 32 48 64 128 256; do
    drawing=$here/tsifrokhod.svg
    [ "$size" -eq 16 ] && drawing=$here/tsifrokhod-16.svg
    mkdir -p "$out/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$out/${size}x${size}/apps/tsifrokhod.png" "$drawing"
done
