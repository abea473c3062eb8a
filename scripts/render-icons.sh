#!/usr/bin/env bash
# Renders the committed PNG icons from app/icons/hicolor/scalable/apps/io.github.zeltak.Zeltak.svg.
# Run it after editing the SVG (needs rsvg-convert from librsvg2-bin) and look at every size.
set -euo pipefail
cd "$(dirname "$0")/../app/icons/hicolor"
# Named after the application id, as the desktop entry's Icon= and AppStream expect.
icon=io.github.zeltak.Zeltak
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "scalable/apps/$icon.svg" -o "${size}x${size}/apps/$icon.png"
done
