#!/bin/bash
# Fails when a file of core/ includes anything but another file of core/ or a header of the C++
# standard library: core/ builds on every operating system as it is. The compiler says where
# each <header> lands, so one installed beside the standard ones (POSIX, gtest, Qt) is caught
# whatever its name. Each include is looked up on its own: in a whole file, one that a standard
# header has already pulled in would not show.
#   standard_headers_only.sh <c++ compiler> <core folder>
set -u
cxx=$1
core=$(cd "$2" && pwd)

# Where the compiler finds <header>, or nothing.
where() {
    printf '#include <%s>\n' "$1" | "$cxx" -std=c++20 -x c++ -w -H -E -o /dev/null - 2>&1 |
        sed -n 's/^\. //p' | head -n 1
}

standard=$(where version)
if [ -z "$standard" ]; then
    echo "FAIL: $cxx does not say where <version> is" >&2
    exit 1
fi
standard=$(dirname "$standard")

status=0
while IFS= read -r line; do
    file=${line%%:*}
    directive=${line#*:}
    if [[ $directive =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        [ -f "$core/${BASH_REMATCH[1]}" ] && continue
    elif [[ $directive =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        [[ $(where "${BASH_REMATCH[1]}") == "$standard"/* ]] && continue
    fi
    echo "FAIL: $file: $directive is neither of core/ nor of the standard library" >&2
    status=1
done < <(grep -H -E '^[[:space:]]*#[[:space:]]*include' "$core"/*.h "$core"/*.cpp)
exit $status
