#!/usr/bin/env python3
"""What check_includes.py catches, on small trees made for each case: the map read from the
real HACKING.md, or one made up where the case needs arrows that the real one lacks."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK = HERE / "check_includes.py"
REAL_HACKING = (HERE.parent.parent / "HACKING.md").read_text(encoding="utf-8")
# Every folder points to the next, and logwindow/ back to mainwindow/ as well.
LOOP_HACKING = """# Hacking

## Where things are

    app/         main()                                  → mainwindow/
    mainwindow/  the strip                               → logwindow/
    logwindow/   the log window,
                 its text box                            → mainwindow/ core/
    widgets/     helpers                                 → Qt only
    platform/    the window system                       → Qt only
    system/      services                                → core/ (interfaces)
    core/        standard C++ only                       → nothing
    tests/<folder>/  the tests

## Building
"""


def run(files, hacking=REAL_HACKING):
    with tempfile.TemporaryDirectory() as root:
        Path(root, "HACKING.md").write_text(hacking, encoding="utf-8")
        for name, text in files.items():
            path = Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        cases = [
            # name, files, map, what the failure says (None: passes)
            ("allowed edges and standard headers",
             {"core/Clock.h": "#include <chrono>\n#include <cstdint>\n",
              "system/linux/Clock.cpp": '#include "Clock.h"\n#include <time.h>\n',
              "mainwindow/Strip.cpp": '#include "Clock.h"\n#include <QWidget>\n',
              "widgets/Own.cpp": '#include "Own.h"\n', "widgets/Own.h": ""},
             REAL_HACKING, None),
            ("an edge the map does not draw",
             {"widgets/Font.cpp": '#include "Clock.h"\n', "core/Clock.h": ""},
             REAL_HACKING, "widgets/ includes core/, which HACKING.md's map does not allow "
             "(widgets/ → nothing): widgets/Font.cpp:1: Clock.h"),
            ("a header in a subfolder belongs to its top folder",
             {"core/Stopwatch.cpp": '  #  include "x11/X11WindowSystem.h"\n',
              "platform/x11/X11WindowSystem.h": ""},
             REAL_HACKING, "core/ includes platform/"),
            ("a circle the map allows edge by edge",
             {"mainwindow/frmZELTAK.cpp": '#include "LogTextBox.h"\n',
              "logwindow/LogTextBox.h": '#include "frmZELTAK.h"\n',
              "mainwindow/frmZELTAK.h": ""},
             LOOP_HACKING, "a circle: mainwindow/ → logwindow/ → mainwindow/"),
            ("the operating system's header in core/",
             {"core/Clock.cpp": "#include <ctime>\n#include <time.h>\n"},
             REAL_HACKING, "core/Clock.cpp:2: core/ includes <time.h>"),
            ("Qt in core/",
             {"core/Stopwatch.h": "#include <QString>\n"},
             REAL_HACKING, "core/ includes <QString>"),
            ("a header name two folders hold",
             {"widgets/Twips.h": "", "platform/Twips.h": "", "app/main.cpp": '#include "Twips.h"\n'},
             REAL_HACKING, "Twips.h could be any of"),
        ]
        for name, files, hacking, fault in cases:
            with self.subTest(name):
                status, errors = run(files, hacking)
                if fault is None:
                    self.assertEqual(status, 0, errors)
                else:
                    self.assertEqual(status, 1, errors)
                    self.assertIn(fault, errors)

    def test_a_map_without_a_folder(self):
        status, errors = run({}, LOOP_HACKING.replace("    widgets/     helpers", "    tools/       helpers"))
        self.assertNotEqual(status, 0)
        self.assertIn("no arrows for widgets/", errors)


if __name__ == "__main__":
    unittest.main()
