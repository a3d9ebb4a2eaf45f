#!/bin/bash
# The installed demo writes nothing under its prefix, even though the prefix
# here is the test's own and writable: the build is installed into a scratch
# prefix, the installed demo records a flight and plays it back with a
# private home, and afterwards the prefix lists the same files with the same
# sizes and times while the flight and demo.log are in the state folder.
#
# Usage: InstalledRun.sh BUILD_FOLDER   (run by CTest with a display set)
set -euo pipefail
build="$1"
work="$(mktemp -d /tmp/veltra-installed-run-XXXXXX)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix" home="$work/home" start="$work/start"
mkdir -p "$home" "$start"
fail() {
    echo "FAILED: $1" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
chmod -R u+w "$prefix"
[ -w "$prefix/share/veltra/data" ] || fail "the installed data folder is not writable"
listing() { find "$prefix" -exec stat -c '%n %s %Y' {} + | sort; }
listing >"$work/before"

run() {
    (cd "$start" && env -u XDG_STATE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u VELTRA_SETTINGS \
        HOME="$home" "$prefix/bin/lighting-demo" --batch --windowed --frames 6 --fixed-step 0.02 \
        --exec "$1") >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "lighting-demo --exec '$1'"; }
}
run "demorec flight.dem"
run "demoplay flight.dem"

state="$home/.local/state/veltra"
[ -s "$state/flight.dem" ] || fail "the recorded flight is not in the state folder $state"
grep -q "^\[Beginning of demo\]" "$state/demo.log" || fail "no demo.log of the playback in $state"
listing >"$work/after"
diff "$work/before" "$work/after" >&2 || fail "the demo wrote under its prefix $prefix"
[ -z "$(ls -A "$start")" ] || fail "the demo wrote into the folder it was started from: $(ls -A "$start")"
echo "ok: flight and demo.log in the state folder, nothing under the writable prefix"
