# The GNOME tests' calls into the test hooks (zeltak-test@zeltak.org), on the shell's own
# connection, for the scripts with-gnome-shell.sh runs. Sourced.
# shellcheck shell=bash

# Calls hook method $1 with the arguments after it; its answer is dropped.
hook() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/zeltak/Shell \
        --method "org.zeltak.Shell.Test.$1" "${@:2}" >/dev/null
}
# title|x|y|width|height|pid|above|description|on all workspaces per window, bottom to top.
windows() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/zeltak/Shell \
        --method org.zeltak.Shell.Test.Windows | sed "s/^('//; s/',)\$//" | sed 's/\\n/\n/g'
}
# The frame of the window titled $1 in the stage's coordinates, as "x y width height", or nothing.
frame_of() { windows | awk -F'|' -v t="$1" '$1 == t {print $2, $3, $4, $5}'; }
