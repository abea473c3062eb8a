#!/usr/bin/env python3
"""Every text of the program is translated, and no text escapes translation.

- Each translations/zeltak_<lang>.ts is what scripts/update-translations.sh makes of the code
  now: a text added in the code and not yet in the catalogue, or left there after it went from
  the code, fails here.
- Every message is finished and keeps the source's place markers (%1, %2) and, where the source
  has one, a mnemonic (&).
- No string literal in the program's sources that reads as a text (non-ASCII, or three words in a
  row) stands outside tr(), translate() or QT_TRANSLATE_NOOP(), but for the few that are names
  and symbols (ALLOWED).

Usage: check_translations.py <source root> <lupdate>"""

import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

root, lupdate = Path(sys.argv[1]), sys.argv[2]
PROGRAM_FOLDERS = ["app", "core", "system", "platform", "widgets", "mainwindow", "logwindow"]
# Literals that are not texts of the program: font family names and the symbols on buttons.
ALLOWED = {
    ("widgets/Fonts.cpp", "ＭＳ ゴシック"),
    ("widgets/Fonts.cpp", "Noto Sans Mono CJK JP"),
    ("core/Stopwatch.h", "●"),
    ("core/Stopwatch.h", "■"),
}

failures = []

catalogues = sorted((root / "translations").glob("zeltak_*.ts"))
if not catalogues:
    failures.append("no translations/zeltak_*.ts")

# 1. Up to date with the code.
with tempfile.TemporaryDirectory() as scratch:
    for ts in catalogues:
        copy = Path(scratch) / ts.name
        shutil.copyfile(ts, copy)
        subprocess.run([root / "scripts/update-translations.sh", copy], check=True,
                       env=dict(os.environ, LUPDATE=lupdate))
        fresh = copy.read_text(encoding="utf-8")
        committed = ts.read_text(encoding="utf-8")
        if fresh != committed:
            diff = "".join(difflib.unified_diff(committed.splitlines(True), fresh.splitlines(True),
                                                str(ts.relative_to(root)), "from the code"))
            failures.append(f"{ts.name} is not up to date with the code; run "
                            f"scripts/update-translations.sh and translate what it adds:\n{diff}")

# 2. Every message finished.
MARKER = re.compile(r"%(?:\d+|L\d+|n)")
MNEMONIC = re.compile(r"&(?!&)\S")
for ts in catalogues:
    tree = ET.parse(ts).getroot()
    language = ts.stem.split("_", 1)[1]
    if tree.get("sourcelanguage") != "ja":
        failures.append(f"{ts.name}: source language {tree.get('sourcelanguage')!r}, not 'ja'")
    if tree.get("language") != language:
        failures.append(f"{ts.name}: language {tree.get('language')!r}, not {language!r}")
    for context in tree.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            where = f"{ts.name}: {name}: {source!r}"
            kind = translation.get("type")
            if kind:
                failures.append(f"{where}: {kind}")
                continue
            forms = [f.text or "" for f in translation.iter("numerusform")] or [translation.text or ""]
            for text in forms:
                if not text.strip():
                    failures.append(f"{where}: empty translation")
                elif sorted(MARKER.findall(text)) != sorted(MARKER.findall(source)):
                    failures.append(f"{where}: place markers differ in {text!r}")
                elif MNEMONIC.search(source) and not MNEMONIC.search(text):
                    failures.append(f"{where}: the mnemonic is lost in {text!r}")

# 3. No text outside tr().
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CALL = re.compile(r"\b(?:tr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\(")
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)


def blank_comments(code):
    # Comments become spaces (line breaks kept); literals stay.
    return COMMENT.sub(lambda m: m.group(0) if m.group(0)[0] in "\"'" else
                       re.sub(r"[^\n]", " ", m.group(0)), code)


def translated_spans(code):
    spans = []
    for call in CALL.finditer(code):
        depth, at = 1, call.end()
        while at < len(code) and depth:
            literal = LITERAL.match(code, at)
            if literal:
                at = literal.end()
                continue
            depth += {"(": 1, ")": -1}.get(code[at], 0)
            at += 1
        spans.append((call.start(), at))
    return spans


def reads_as_text(literal):
    return not literal.isascii() or re.search(r"[A-Za-z]+ [A-Za-z]+ [A-Za-z]+", literal)


for folder in PROGRAM_FOLDERS:
    for source in sorted((root / folder).rglob("*")):
        if source.suffix not in (".cpp", ".h"):
            continue
        relative = source.relative_to(root).as_posix()
        code = blank_comments(source.read_text(encoding="utf-8"))
        spans = translated_spans(code)
        for literal in LITERAL.finditer(code):
            line_start = code.rfind("\n", 0, literal.start()) + 1
            if code[line_start:literal.start()].lstrip().startswith("#include"):
                continue
            text = literal.group(1)
            if not reads_as_text(text) or (relative, text) in ALLOWED:
                continue
            if not any(start <= literal.start() < end for start, end in spans):
                line = code.count("\n", 0, literal.start()) + 1
                failures.append(f"{relative}:{line}: a text outside tr(): \"{text}\"")

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
