#!/usr/bin/env bash
# By hand, not in CI: the Debian 13 stage of test.sh run in a fresh root of Debian testing, to
# see early what the next release breaks. Needs root; the root and its cache live in
# build/debian-testing/.
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/test-in-debian-root.sh "${ZELTAK_TESTING_RELEASE:-testing}" build/debian-testing
