#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts ZELTAK.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
zeltak_ensure_packages "${ZELTAK_BUILD_PACKAGES[@]}" "${ZELTAK_DEV_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target zeltak -j"$(nproc)"
exec ./build/zeltak "$@"
