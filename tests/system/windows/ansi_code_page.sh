#!/bin/bash
# The locale's charset on Windows is the ANSI code page, by the name the converter knows:
# "CP932" where the user's locale is Japanese, as on Japanese Windows, "CP1252" where it is
# English. Under wine the code page follows the Unix locale of the process, so a Japanese one
# is compiled for the run (localedef, from the locales package).
#   ansi_code_page.sh RUNNER... system_test_child.exe
set -u
child=${*: -1}
runner=("${@:1:$#-1}")

locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1
if [ ! -f "$locales/ja_JP.UTF-8/LC_CTYPE" ]; then
    echo "FAIL: no Japanese locale could be compiled (localedef and /usr/share/i18n come with the locales package)" >&2
    exit 1
fi

status=0
expect() {
    local want=$1 got
    shift
    got=$(env "$@" "${runner[@]}" "$child" charset | tr -d '\r')
    if [ "$got" = "$want" ]; then
        echo "ok: $* -> $got"
    else
        echo "FAIL: $* gives \"$got\", not \"$want\"" >&2
        status=1
    fi
}
expect CP932 LOCPATH="$locales" ZELTAK_WINE_LOCALE=ja_JP.UTF-8
expect CP1252 ZELTAK_WINE_LOCALE=C.UTF-8
exit $status
