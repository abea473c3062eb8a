#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as software stores read them: both validate, every
# summary fits the 35 characters AppStream's and Flathub's guidelines allow, the icon is named
# after the application id and there in every size, and the metainfo names every way to control
# the program (it is used by keyboard as well as by pointer).
# Usage: store_metadata.sh <source tree>
set -euo pipefail
app=$1/app
id=io.github.zeltak.Zeltak
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

desktop-file-validate "$app/$id.desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$app/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli rejects the metainfo: $(appstreamcli validate --no-net "$app/$id.metainfo.xml")"

icon=$(sed -n 's/^Icon=//p' "$app/$id.desktop")
[ "$icon" = "$id" ] || fail "the desktop entry's icon is '$icon', not the application id"
for file in scalable/apps/$id.svg {16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/$id.png; do
    [ -f "$app/icons/hicolor/$file" ] || fail "no icon $file"
done

python3 - "$app/$id.metainfo.xml" <<'PY' || failed=1
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
bad = False
for summary in root.findall("summary"):
    text = summary.text or ""
    if len(text) > 35 or text.endswith("."):
        print(f"FAIL: summary {text!r} ({len(text)} characters) is over 35 or ends in a full stop",
              file=sys.stderr)
        bad = True
controls = {c.text for c in root.findall("./supports/control")}
for wanted in ("pointing", "keyboard"):
    if wanted not in controls:
        print(f"FAIL: the metainfo does not say the program supports {wanted} control", file=sys.stderr)
        bad = True
sys.exit(1 if bad else 0)
PY
[ $failed -eq 0 ] && echo "store metadata: passed"
exit $failed
