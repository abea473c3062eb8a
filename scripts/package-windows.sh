#!/usr/bin/env bash
# Makes ZELTAK for Windows ready to hand out from a cross build (scripts/build-windows.sh calls it
# last): a folder with zeltak.exe and everything it needs on a Windows without Qt, a zip of that
# folder and an installer (NSIS, packaging/windows/zeltak.nsi).
#
#   scripts/package-windows.sh BUILD_FOLDER OUT_FOLDER
#
# OUT_FOLDER then holds zeltak-<version>-windows-x86_64/ (the folder as the zip unpacks it),
# zeltak-<version>-windows-x86_64.zip and zeltak-<version>-windows-x86_64-setup.exe. The version,
# the compiler and Qt for Windows are the build's own (its CMakeCache.txt). Every DLL that a
# binary of the folder imports must be in the folder or be one of Windows's own
# (packaging/windows/system-dlls.txt); the script fails otherwise, naming who needs what.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_FOLDER OUT_FOLDER" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
packaging=$here/packaging/windows

die() {
    echo "package-windows: $*" >&2
    exit 1
}

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
[ -f "$build/CMakeCache.txt" ] || die "$build is not a CMake build folder"
[ -f "$build/zeltak.exe" ] || die "$build/zeltak.exe is missing: build the program first"
# The installer's and the uninstaller's icon: the program's, as the build made it.
icon=$build/app/zeltak.ico
[ -f "$icon" ] || die "$icon is missing: build the program first"
version=$(cache_value CMAKE_PROJECT_VERSION)
# The compiler as CMake found it (a toolchain file's choice is not in the cache).
compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>/dev/null | head -1)
qt_cmake=$(cache_value Qt6_DIR)
if [ -z "$version" ] || [ -z "$compiler" ] || [ -z "$qt_cmake" ]; then
    die "$build names no project version, compiler or Qt in its CMake files"
fi
qt=$(cd "$qt_cmake/../../.." && pwd)
triplet=$("$compiler" -dumpmachine)
objdump=$triplet-objdump
strip=$triplet-strip
for tool in "$objdump" "$strip" makensis zip; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/ensure-packages.sh lists its package)"
done
# Qt's own texts for the languages the program speaks; .qm files are the same on every system,
# and the host's Qt is the version Qt for Windows was built from.
qt_translations=${ZELTAK_QT_TRANSLATIONS:-/usr/share/qt6/translations}

name=zeltak-$version-windows-x86_64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip" "$out/$name-setup.exe" "$out/nsis"
mkdir -p "$stage"

# Where the DLLs that are not Windows's own come from: Qt for Windows, then the compiler's
# runtime (libstdc++, libgcc_s, and winpthreads from the mingw-w64 root).
search=("$qt/bin")
for runtime in libstdc++-6.dll libwinpthread-1.dll; do
    path=$("$compiler" -print-file-name="$runtime")
    [ -f "$path" ] && search+=("$(cd "$(dirname "$path")" && pwd)")
done

lower() { tr '[:upper:]' '[:lower:]'; }
mapfile -t system_dlls < <(grep -v '^#' "$packaging/system-dlls.txt" | grep -v '^$' | lower)
is_system_dll() {
    local dll pattern
    dll=$(lower <<<"$1")
    for pattern in "${system_dlls[@]}"; do
        # shellcheck disable=SC2053 # the list's lines are glob patterns (api-ms-win-*)
        [[ $dll == $pattern ]] && return 0
    done
    return 1
}
imports() { "$objdump" -p "$1" | awk '/^[[:space:]]*DLL Name:/ {print $3}'; }
# The file of folder $1 named $2 whatever its case (Windows's names are case-blind), if any.
file_named() { find "$1" -maxdepth 1 -type f -iname "$2" -print -quit; }

cp "$build/zeltak.exe" "$stage/"
while read -r plugin; do
    [ -f "$qt/plugins/$plugin" ] || die "Qt for Windows in $qt has no plugin $plugin"
    mkdir -p "$stage/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$stage/$plugin"
done < <(grep -v '^#' "$packaging/plugins.txt" | grep -v '^$')

# What the binaries import, and what that imports in turn, until nothing new is needed.
pending=("$stage/zeltak.exe")
mapfile -t -O 1 pending < <(find "$stage" -mindepth 2 -name '*.dll')
while [ ${#pending[@]} -gt 0 ]; do
    binary=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -z "$(file_named "$stage" "$dll")" ] || continue
        is_system_dll "$dll" && continue
        for folder in "${search[@]}"; do
            found=$(file_named "$folder" "$dll")
            if [ -n "$found" ]; then
                cp "$found" "$stage/"
                pending+=("$stage/$(basename "$found")")
                break
            fi
        done
    done < <(imports "$binary")
done

# The program's catalogues and Qt's own in translations/: the program looks there first, in its
# own folder, and Qt does too when its DLLs are beside the program (no qt.conf needed).
mkdir -p "$stage/translations"
languages=(ja)
for qm in "$build"/translations/zeltak_*.qm; do
    [ -f "$qm" ] || die "$build/translations holds no catalogue: build the program first"
    cp "$qm" "$stage/translations/"
    language=${qm##*/zeltak_}
    languages+=("${language%.qm}")
done
for language in "${languages[@]}"; do
    qm=$qt_translations/qtbase_$language.qm
    if [ -f "$qm" ]; then
        cp "$qm" "$stage/translations/"
    elif [ "$language" = ja ]; then
        die "$qm is missing (package qt6-translations-l10n)"
    fi
done

# The program's licence, and Qt's, whose libraries come with it; CR LF for Notepad of old.
sed 's/$/\r/' "$here/LICENSE" >"$stage/LICENSE.txt"
sed 's/$/\r/' /usr/share/common-licenses/LGPL-3 >"$stage/LICENSE-Qt-LGPL-3.txt"

find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$strip" --strip-unneeded {} +

# The check on what ships: every import of every binary is in the folder or Windows's own.
missing=()
while read -r binary; do
    while read -r dll; do
        if [ -z "$(file_named "$stage" "$dll")" ] && ! is_system_dll "$dll"; then
            missing+=("${binary#"$stage"/} needs $dll")
        fi
    done < <(imports "$binary")
done < <(find "$stage" \( -name '*.exe' -o -name '*.dll' \) | sort)
if [ ${#missing[@]} -gt 0 ]; then
    printf '  %s\n' "${missing[@]}" >&2
    die "DLLs neither in $stage nor Windows's own: a Windows without them cannot start ZELTAK"
fi

(cd "$out" && zip -qrX "$name.zip" "$name")

# The installer's file list, and the uninstaller's, which removes those files only (and each
# folder once it is empty): never a file the program or the user put there.
mkdir -p "$out/nsis"
: >"$out/nsis/install.nsh"
: >"$out/nsis/uninstall.nsh"
winpath() { echo "${1//\//\\}"; }
while read -r folder; do
    relative=${folder#"$stage"}
    echo "SetOutPath \"\$INSTDIR$(winpath "$relative")\"" >>"$out/nsis/install.nsh"
    while read -r file; do
        echo "File \"$file\"" >>"$out/nsis/install.nsh"
        echo "Delete \"\$INSTDIR$(winpath "${file#"$stage"}")\"" >>"$out/nsis/uninstall.nsh"
    done < <(find "$folder" -mindepth 1 -maxdepth 1 -type f | sort)
done < <(find "$stage" -type d | sort)
# Deepest folders first; the install folder itself last, after the uninstaller.
while read -r folder; do
    echo "RMDir \"\$INSTDIR$(winpath "${folder#"$stage"}")\"" >>"$out/nsis/uninstall.nsh"
done < <(find "$stage" -mindepth 1 -type d | sort -r)
size_kb=$(du -sk --apparent-size "$stage" | cut -f1)

makensis -V2 -NOCD -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DSIZE_KB="$size_kb" -DOUTFILE="$out/$name-setup.exe" \
    -DINSTALL_LIST="$out/nsis/install.nsh" -DUNINSTALL_LIST="$out/nsis/uninstall.nsh" \
    -DICON="$icon" \
    "$packaging/zeltak.nsi" >"$out/nsis/makensis.log" 2>&1 ||
    { cat "$out/nsis/makensis.log" >&2; die "makensis failed"; }

echo "$stage"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
