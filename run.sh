#!/usr/bin/env bash
# Installs what is missing, builds a release build of the program alone and starts ZELTAK.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/ensure-packages.sh
zeltak_ensure_packages "${ZELTAK_BUILD_PACKAGES[@]}"

# A build folder of its own without the tests and benchmarks, so running needs none of their
# libraries.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DZELTAK_BUILD_TESTS=OFF -DZELTAK_BUILD_BENCH=OFF >/dev/null
cmake --build build-run --target zeltak -j"$(nproc)"
exec ./build-run/zeltak "$@"
