#!/bin/bash
# The installed program and the framework package, checked as a user meets
# them: install the build into a scratch prefix, run the installed
# lighting-demo from another folder with a private home (screenshot, a
# recorded and a played flight whose demo.log lands in the state folder,
# nothing written under the prefix), validate the desktop entry, render
# every manual page without warnings, build the Debian packages and list
# their contents and dependencies, and build the example against the
# installed framework out of tree (CMake and pkg-config) and run it.
#
# Usage: tools/test-install.sh [BUILD_FOLDER]   (default: build/, already built)
# Ends with "install: N passed, 0 failed"; exits non-zero at the first failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d /tmp/veltra-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
passed=0

pass() {
    echo "ok: $1"
    passed=$((passed + 1))
}
fail() {
    echo "FAILED: $1" >&2
    exit 1
}

# A private home: the runs touch neither the user's settings nor state.
home="$work/home"
mkdir -p "$home"
run_private() {
    env -u XDG_STATE_HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u VELTRA_SETTINGS \
        HOME="$home" LIBGL_ALWAYS_SOFTWARE=1 \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

# The red, green and blue bytes of the pixel (x, y) of a 3 x 3 picture made
# from a screenshot with nearest sampling: (1, 1) lies at its centre, (2, 2)
# near its bottom-right corner. BMP rows are stored bottom first, 12 bytes each.
pixel() {
    local bmp="$1" x="$2" y="$3" offset
    offset=$(od -An -tu4 -j10 -N4 "$bmp" | tr -d ' ')
    od -An -tu1 -j$((offset + (2 - y) * 12 + x * 3)) -N3 "$bmp" | awk '{print $3, $2, $1}'
}
sample_screenshot() {
    "$prefix/bin/imgconv" --resize 3x3 --filter nearest "$1" "$2" >/dev/null ||
        fail "$1: the screenshot is no picture imgconv reads"
}

# 1. The install layout.
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
for file in bin/lighting-demo bin/imgconv bin/plotlog \
    share/veltra/data/map.t3d share/veltra/data/Phong.fsh share/veltra/data/Distance.fsh \
    share/veltra/Textures/font2.dds share/applications/veltra-lighting-demo.desktop \
    share/man/man6/lighting-demo.6.gz share/man/man1/imgconv.1.gz share/man/man1/plotlog.1.gz \
    lib/cmake/Veltra/VeltraConfig.cmake lib/pkgconfig/veltra.pc include/veltra/app/FrameworkApp.h; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
icons=$(find "$prefix/share/icons/hicolor" -name veltra-lighting-demo.png | wc -l)
[ "$icons" -ge 4 ] || fail "only $icons icon sizes installed"
for icon in "$prefix"/share/icons/hicolor/*/apps/veltra-lighting-demo.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    info=$("$prefix/bin/imgconv" --info "$icon")
    [[ "$info" == *"RGBA8 ${size},"* ]] || fail "$icon: $info (an RGBA picture of $size expected)"
done
pass "cmake --install: programs, data, desktop entry, $icons icon sizes, manual pages, framework"

# 2. The installed demo from another folder: the screenshot name resolves
# against that folder, a relative flight goes to the private state folder.
find "$prefix" -exec stat -c '%n %s %Y' {} + | sort >"$work/prefix-before"
start="$work/start"
mkdir -p "$start"
state="$home/.local/state/veltra"
(cd "$start" && run_private "$prefix/bin/lighting-demo" --batch --windowed --frames 8 \
    --fixed-step 0.02 --screenshot shot.png --exec "demorec flight.dem") >"$work/run1.log" 2>&1 ||
    { cat "$work/run1.log"; fail "the installed lighting-demo did not run"; }
[ -f "$start/shot.png" ] || fail "no screenshot in the folder the demo was started from"
sample_screenshot "$start/shot.png" "$work/demo.bmp"
centre=$(pixel "$work/demo.bmp" 1 1)
[ "$centre" != "0 0 0" ] || fail "the demo's screenshot is black at its centre"
# A lit level, not a cleared screen: the nine samples are not all alike.
colours=$(for y in 0 1 2; do for x in 0 1 2; do pixel "$work/demo.bmp" $x $y; done; done | sort -u | wc -l)
[ "$colours" -ge 3 ] || fail "the demo's screenshot has only $colours colours in 9 samples"
[ -f "$state/flight.dem" ] || fail "the recorded flight is not in $state"
[ "$(stat -c %a "$state")" = 700 ] || fail "$state has mode $(stat -c %a "$state"), not 700"
pass "installed lighting-demo: screenshot in the start folder (centre $centre), flight in the state folder (0700)"

# 3. Playing the flight back: its relative name is found in the state folder
# and demo.log lands there; nothing was written under the prefix.
(cd "$start" && run_private "$prefix/bin/lighting-demo" --batch --windowed --frames 6 \
    --fixed-step 0.02 --exec "demoplay flight.dem") >"$work/run2.log" 2>&1 ||
    { cat "$work/run2.log"; fail "the installed lighting-demo did not play the flight"; }
grep -q "Demo play initialized" "$work/run2.log" || { cat "$work/run2.log"; fail "demoplay flight.dem"; }
grep -q "^\[Beginning of demo\]" "$state/demo.log" || fail "no demo.log of the playback in $state"
frames=$(grep -c '^[0-9]' "$state/demo.log")
[ "$frames" -ge 1 ] || fail "demo.log holds no frame times"
find "$prefix" -exec stat -c '%n %s %Y' {} + | sort >"$work/prefix-after"
diff "$work/prefix-before" "$work/prefix-after" >/dev/null ||
    fail "the demo wrote under the prefix: $(diff "$work/prefix-before" "$work/prefix-after" | head -3)"
[ "$(ls "$start")" = "shot.png" ] || fail "the demo wrote into the start folder: $(ls "$start")"
pass "played flight: demo.log ($frames frame times) in the state folder, nothing under the prefix"

# A prefix moved whole still finds its data (a missing map ends with status 1).
mv "$prefix" "$work/moved"
(cd "$start" && run_private "$work/moved/bin/lighting-demo" --batch --windowed --frames 3) \
    >"$work/run3.log" 2>&1 || { cat "$work/run3.log"; mv "$work/moved" "$prefix"; fail "moved prefix"; }
mv "$work/moved" "$prefix"
pass "a moved prefix: the demo finds its data relative to itself"

# 4. The desktop entry.
desktop-file-validate "$prefix/share/applications/veltra-lighting-demo.desktop" ||
    fail "desktop-file-validate"
pass "desktop-file-validate veltra-lighting-demo.desktop"

# 5. The manual pages render without a warning.
for page in "$prefix"/share/man/man1/*.1.gz "$prefix"/share/man/man6/*.6.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man -l $page: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "EXIT STATUS" ||
        fail "man -l $page: no EXIT STATUS section"
done
pass "man -l: lighting-demo(6), imgconv(1), plotlog(1) without warnings"

# 6. The Debian packages: contents and computed dependencies.
(cd "$build" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1 ||
    { tail -20 "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/deb/veltra_*.deb)
dev=$(ls "$work"/deb/veltra-dev_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ {print $6}')
dev_contents=$(dpkg-deb -c "$dev" | awk '$6 !~ /\/$/ {print $6}')
echo "$(basename "$deb") contents:"
sed 's/^/  /' <<<"$contents"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$(basename "$deb") depends: $depends"
echo "$(basename "$dev") depends: $(dpkg-deb -f "$dev" Depends)"
grep -qx '\./usr/bin/lighting-demo' <<<"$contents" || fail "$deb holds no /usr/bin/lighting-demo"
grep -qx '\./usr/share/veltra/data/map.t3d' <<<"$contents" || fail "$deb holds no data"
[[ "$depends" == *libsdl2-2.0-0* && "$depends" == *libpng16-16* ]] ||
    fail "$deb: the dependencies were not computed from the programs"
grep -q 'VeltraConfig.cmake$' <<<"$dev_contents" || fail "$dev holds no CMake package"
grep -qx '\./usr/share/doc/veltra/copyright' <<<"$contents" ||
    fail "$deb holds no /usr/share/doc/veltra/copyright"
grep -qx '\./usr/share/doc/veltra-dev/copyright' <<<"$dev_contents" ||
    fail "$dev holds no /usr/share/doc/veltra-dev/copyright"
for package in "$deb" "$dev"; do
    # The text of a description flows: its lines start with one space only.
    if grep -q '^  ' <<<"$(dpkg-deb -f "$package" Description)"; then
        fail "$package: description lines start with two spaces (shown preformatted)"
    fi
done
[ "$(dpkg-deb -f "$deb" Description | head -1)" != "$(dpkg-deb -f "$dev" Description | head -1)" ] ||
    fail "$deb and $dev have the same synopsis"
unpacked="$work/deb/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for program in lighting-demo imgconv plotlog; do
    if grep -q '\.debug_info' <<<"$(readelf -S "$unpacked/usr/bin/$program")"; then
        fail "$deb: /usr/bin/$program is not stripped"
    fi
done
lintian_errors=$(lintian "$deb" "$dev" 2>/dev/null | grep '^E:' || true)
[ -z "$lintian_errors" ] || fail "lintian: $lintian_errors"
pass "cpack -G DEB: $(basename "$deb") and $(basename "$dev"), stripped, lintian without errors"

# 7. The example, built out of tree against the installed framework with
# find_package(Veltra), runs and draws its lit, textured cube.
example="$work/example"
cmake -S "$root/examples/spinning-cube" -B "$example" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/example.log" 2>&1 &&
    cmake --build "$example" --parallel 4 >>"$work/example.log" 2>&1 ||
    { tail -30 "$work/example.log"; fail "building the example against the installed framework"; }
(cd "$start" && run_private "$example/spinning-cube" --batch --windowed --frames 10 \
    --fixed-step 0.05 --screenshot cube.png --exec "spin 90" --exec "demorec cube.dem") \
    >"$work/cube.log" 2>&1 || { cat "$work/cube.log"; fail "the example did not run"; }
grep -q "Spinning at 90 degrees per second" "$work/cube.log" ||
    { cat "$work/cube.log"; fail "the example's console command"; }
# Its working directory is its own folder: the recording lands there.
[ "$(stat -c %s "$example/cube.dem" 2>/dev/null)" = 20 ] ||
    fail "the example's recording $example/cube.dem is not one camera record"
sample_screenshot "$start/cube.png" "$work/cube.bmp"
read -r r g b <<<"$(pixel "$work/cube.bmp" 1 1)"
read -r br bg bb <<<"$(pixel "$work/cube.bmp" 2 2)"
# The cube's texture is warm (red above blue) and lit well above the dark,
# blue-grey background around it.
[ "$r" -gt $((b + 40)) ] && [ "$r" -gt $((br + 60)) ] ||
    fail "the example's picture: centre ($r $g $b) is no lit, textured cube against ($br $bg $bb)"
pass "out-of-tree example (find_package): cube ($r $g $b) on background ($br $bg $bb), flight recorded"

# 8. The same example through veltra.pc, for builds without CMake.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
data=$(pkg-config --variable=datadir veltra)
c++ -std=c++17 -Wall -Wextra -DVELTRA_DATA_DIR="\"$data\"" \
    "$root/examples/spinning-cube/SpinningCube.cpp" $(pkg-config --cflags --libs veltra) \
    -o "$work/cube-pc" 2>"$work/pc.log" || { cat "$work/pc.log"; fail "building with pkg-config veltra"; }
[ ! -s "$work/pc.log" ] || { cat "$work/pc.log"; fail "warnings building with pkg-config veltra"; }
pass "pkg-config veltra: the example compiles and links"

echo "install: $passed passed, 0 failed"
