#!/usr/bin/env bash
# What the real program prints before it has a display (--help, and the message for a missing
# display) under each locale. Under ja_JP, C and POSIX these are today's texts, and English
# otherwise; a made-up catalogue installed beside a copy of the program (share/zeltak/
# translations, as a package puts it) shows that these texts come from the catalogue, found
# where the program is installed, and that LANGUAGE is followed.
# Usage: command_line_locales.sh <zeltak> <lrelease> <translations/zeltak_en.ts>
set -euo pipefail
program=$1 lrelease=$2 english=$3
. "$(dirname "$0")/../support/e2e.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The locales need not be generated: the program reads their names from the environment.
run() {
    local program=$1
    shift
    env -i PATH="$PATH" HOME="$work/home" "$@" "$program" --help
}
without_display() {
    local program=$1
    shift
    env -i PATH="$PATH" HOME="$work/home" "$@" "$program" 2>&1 && fail "started without a display"
    return 0
}

# The lines of Qt's own options are Qt's, and their wording changes between Qt releases
# (6.8: "Displays help, including generic Qt options."): taken as this Qt prints them.
qt_lines=$(run "$program" LANG=C | grep -E -- '^  (-h, --help|--help-all|-v, --version) ')
[ "$(wc -l <<<"$qt_lines")" -eq 3 ] || fail "Qt's own option lines not found in --help"
help_of() {
    cat <<END
Usage: $1 [options]
A stopwatch strip that stays above your windows and keeps a history of every lap.

Options:
$qt_lines
  --new-instance  Open another strip even when one is running on this display.
  --no-keep       Do not keep the history log in \$XDG_STATE_HOME/zeltak (by
                  default ~/.local/state/zeltak), and do not read it there.
END
}
no_display="ZELTAK needs a graphical session: X11, or Wayland with XWayland.
Neither DISPLAY nor WAYLAND_DISPLAY is set; start it from a desktop session."

for locale in ja_JP.UTF-8 C POSIX C.UTF-8 en_US.UTF-8 de_DE.UTF-8 fr_FR.UTF-8; do
    [ "$(run "$program" LANG="$locale")" = "$(help_of "$program")" ] ||
        fail "--help under $locale:"$'\n'"$(run "$program" LANG="$locale")"
    [ "$(without_display "$program" LANG="$locale")" = "$no_display" ] ||
        fail "without a display under $locale: $(without_display "$program" LANG="$locale")"
done

# Esperanto, made up from the English catalogue: every text "[eo] ..." .
prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share/zeltak/translations"
cp "$program" "$prefix/bin/zeltak"
sed -e 's/language="en"/language="eo"/' -e 's/<translation>/<translation>[eo] /' "$english" \
    >"$work/zeltak_eo.ts"
"$lrelease" -silent "$work/zeltak_eo.ts" -qm "$prefix/share/zeltak/translations/zeltak_eo.qm"
installed=$prefix/bin/zeltak

out=$(run "$installed" LANG=eo.UTF-8)
for line in "[eo] A stopwatch strip that stays above" "--new-instance  [eo] Open another strip" \
    "--no-keep       [eo] Do not keep"; do
    grep -qF -- "$line" <<<"$out" || fail "--help under eo lacks '$line':"$'\n'"$out"
done
[[ $(without_display "$installed" LANG=eo.UTF-8) == "[eo] ZELTAK needs a graphical session"* ]] ||
    fail "without a display under eo: $(without_display "$installed" LANG=eo.UTF-8)"
# LANGUAGE in order of preference; the C locale ignores it, as gettext does.
grep -qF "[eo] A stopwatch" <<<"$(run "$installed" LANG=de_DE.UTF-8 LANGUAGE=fr:eo:de)" ||
    fail "LANGUAGE=fr:eo:de did not choose eo"
[ "$(run "$installed" LANG=de_DE.UTF-8 LANGUAGE=ja:eo)" = "$(help_of "$installed")" ] ||
    fail "LANGUAGE=ja:eo did not keep the source texts"
[ "$(run "$installed" LC_ALL=C LANG=eo.UTF-8 LANGUAGE=eo)" = "$(help_of "$installed")" ] ||
    fail "LC_ALL=C did not keep the source texts"
echo "command line texts: as expected under every locale"
