#!/usr/bin/env bash
# Peak memory and time of Open's file stage (read, decode, split into lines) for log files of
# the given sizes in MB, made of stopwatch entries. Figures only.
# Usage: open-peak.sh build/bench/logfile/logfile_open_stage [MB...]   (default: 100 134)
set -euo pipefail
stage=$1
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100 134)
# The shell's own time keyword has no peak memory: GNU time's %M is the figure.
if [ ! -x /usr/bin/time ]; then
    echo "open-peak: /usr/bin/time is missing (Debian package time; scripts/ensure-packages.sh lists it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mb in "${sizes[@]}"; do
    file="$work/log-$mb.txt"
    # 24-byte entries, as Save writes them, up to the size asked for.
    { yes $' <00:01:02>  00:12:34\t\r' || true; } | head -c $((mb * 1000 * 1000)) >"$file"
    printf '%4s MB: ' "$mb"
    LC_ALL=C.UTF-8 /usr/bin/time -f '%M KB peak, %e s' "$stage" "$file" 2>&1 | tr '\n' ' ' || true
    echo
done
