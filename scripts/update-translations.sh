#!/usr/bin/env bash
# Refreshes the translation catalogues from the program's sources: every text passed through
# tr() or translate() that a catalogue lacks comes in as unfinished, and every text gone from
# the code goes out. Then translate the unfinished ones (Qt Linguist: linguist6, or any editor).
#
#   scripts/update-translations.sh                          # every translations/zeltak_*.ts
#   scripts/update-translations.sh translations/zeltak_de.ts   # one; a new file starts a language
#
# LUPDATE names the lupdate to use (Qt 6's by default: Qt 5's writes another format).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
if [ ! -x "$lupdate" ]; then
    lupdate=$(command -v lupdate6 || command -v lupdate) ||
        { echo "lupdate not found: install qt6-l10n-tools" >&2; exit 1; }
fi
if [ $# -eq 0 ]; then
    set -- "$root"/translations/zeltak_*.ts
fi
# The program's folders, searched recursively; file names are left out of the catalogues so
# that moving code around changes nothing a translator sees.
cd "$root"
exec "$lupdate" -silent -extensions cpp,h -locations none -no-obsolete -source-language ja \
    app core system platform widgets mainwindow logwindow -ts "$@"
