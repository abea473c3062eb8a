#!/usr/bin/env python3
"""The translation skeleton lists every text the program passes through tr(), under the class
that passes it, and nothing else: a text added in the code without the skeleton, or left in the
skeleton after it went from the code, fails here.
Usage: check_ts.py <source root> <.ts file>"""

import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

root, ts = Path(sys.argv[1]), Path(sys.argv[2])

in_code = set()
for source in sorted(root.glob("*/*.cpp")):
    text = source.read_text(encoding="utf-8")
    classes = set(re.findall(r"^\w[\w:<>]*\s+(\w+)::\w+\(", text, re.M))
    classes |= set(re.findall(r"^(\w+)::\1\(", text, re.M))
    for literal in re.findall(r'\btr\("((?:[^"\\]|\\.)*)"', text):
        if len(classes) != 1:
            sys.exit(f"{source}: cannot tell which class calls tr(\"{literal}\")")
        in_code.add((next(iter(classes)), literal))

tree = ET.parse(ts).getroot()
if tree.get("sourcelanguage") != "ja":
    sys.exit(f"{ts}: the source language is {tree.get('sourcelanguage')!r}, not 'ja'")
in_ts = {(context.findtext("name"), message.findtext("source"))
         for context in tree.iter("context") for message in context.iter("message")}

missing, stale = sorted(in_code - in_ts), sorted(in_ts - in_code)
for context, text in missing:
    print(f"not in {ts.name}: {context}: {text!r}")
for context, text in stale:
    print(f"in {ts.name} but not in the code: {context}: {text!r}")
sys.exit(1 if missing or stale else 0)
