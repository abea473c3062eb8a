#!/usr/bin/env bash
# eslint over the JavaScript that runs outside the program: the KWin script, the GNOME Shell
# extension and the test hooks' extension in both formats (as the build makes them from
# platform/gnome/extension/*.in and tests/platform/gnome/test-extension/: the templates are not
# JavaScript until their placeholders are filled) and the script's test.
#
#     scripts/eslint.sh [BUILD_DIR]     # a configured build tree; build/ by default
#
# eslint comes from the npm registry at the versions tools/eslint/package-lock.json pins,
# installed by `npm ci` into BUILD_DIR/eslint (again only when the lock file changes).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

. scripts/ensure-packages.sh
command -v node >/dev/null || zeltak_ensure_packages nodejs
# Debian packages npm on its own; NodeSource's nodejs brings its own.
command -v npm >/dev/null || zeltak_ensure_packages npm

extensions=("$build"/gnome-shell/legacy/*/extension.js "$build"/gnome-shell/modules/*/extension.js
    "$build"/gnome-shell/tests/legacy/*/extension.js "$build"/gnome-shell/tests/modules/*/extension.js)
for file in "${extensions[@]}"; do
    [ -f "$file" ] || { echo "eslint.sh: $file is missing: configure $build first" >&2; exit 1; }
done

tool=$build/eslint
if ! cmp -s tools/eslint/package-lock.json "$tool/package-lock.json" ||
    [ ! -x "$tool/node_modules/.bin/eslint" ]; then
    rm -rf "$tool"
    mkdir -p "$tool"
    cp tools/eslint/package.json tools/eslint/package-lock.json "$tool/"
    (cd "$tool" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error) ||
        { rm -f "$tool/package-lock.json"; exit 1; }
fi
# The configuration imports eslint's own rules, which node finds beside it.
cp tools/eslint/eslint.config.mjs "$tool/"

"$tool/node_modules/.bin/eslint" --config "$tool/eslint.config.mjs" --max-warnings 0 \
    platform/kwin/script/zeltak-dock.js tests/platform/kwin/dock_script_test.mjs \
    tools/eslint/eslint.config.mjs "${extensions[@]}"
echo "eslint: clean"
