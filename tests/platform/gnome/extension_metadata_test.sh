#!/usr/bin/env bash
# The extension's metadata.json in each format lists exactly the GNOME Shell versions that format
# is chosen for at configure time, and the two formats meet with no gap: a shell missing from
# the list refuses the extension as out of date, and ZELTAK could not dock there.
# The test hooks' extension lists the same, so that it never loads where ours would not.
#   extension_metadata_test.sh BUILD_EXTENSION_DIR "LEGACY SHELLS" "MODULE SHELLS"
# (the lists as CMake holds them: "43;44" and "45;46;...").
set -euo pipefail

dir=$1
legacy=${2//;/ }
modules=${3//;/ }

python3 - "$dir" "$legacy" "$modules" <<'PYTHON'
import json
import pathlib
import sys

root = pathlib.Path(sys.argv[1])
declared = {"legacy": sys.argv[2].split(), "modules": sys.argv[3].split()}
failures = []

for format_, shells in declared.items():
    numbers = [int(s) for s in shells]
    if numbers != list(range(numbers[0], numbers[-1] + 1)):
        failures.append(f"{format_}: the declared shells {shells} leave a gap")
    for folder in (root / format_, root / "tests" / format_):
        found = sorted(folder.glob("*/metadata.json"))
        if len(found) != 1:
            failures.append(f"{folder}: {len(found)} extensions, expected one")
            continue
        meta = json.loads(found[0].read_text())
        if meta.get("uuid") != found[0].parent.name:
            failures.append(f"{found[0]}: uuid {meta.get('uuid')!r} is not its folder's name")
        if meta.get("shell-version") != shells:
            failures.append(f"{found[0]}: shell-version {meta.get('shell-version')} "
                            f"where the {format_} format is chosen for {shells}")

if int(declared["legacy"][-1]) + 1 != int(declared["modules"][0]):
    failures.append(f"no format for the shells between {declared['legacy'][-1]} "
                    f"and {declared['modules'][0]}")

for failure in failures:
    print("FAIL:", failure)
if failures:
    sys.exit(1)
print("extension metadata: legacy", " ".join(declared["legacy"]),
      "| modules", " ".join(declared["modules"]))
PYTHON
