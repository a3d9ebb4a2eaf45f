#!/bin/bash
# The installed program and the framework package, checked as a user meets
# them: install the build into a scratch prefix, run the installed
# lighting-demo from another folder with a private home (screenshot, a
# recorded and a played flight whose demo.log lands in the state folder,
# nothing written under the prefix), validate the desktop entry, render
# every manual page without warnings, build the Debian packages and list
# their contents and dependencies, build every example against the
# installed framework out of tree (CMake, with -Werror -pedantic, and
# pkg-config) and run each with its screenshot checked, and compile a
# program that includes every installed header.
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

# The red, green and blue bytes of the pixel (x, y) of an N x N picture
# (3 unless given) made from a screenshot with nearest sampling: in a 3 x 3
# one (1, 1) lies at its centre, (2, 2) near its bottom-right corner. BMP
# rows are stored bottom first, each padded to a multiple of 4 bytes.
pixel() {
    local bmp="$1" x="$2" y="$3" n="${4:-3}" offset row
    offset=$(od -An -tu4 -j10 -N4 "$bmp" | tr -d ' ')
    row=$(((n * 3 + 3) / 4 * 4))
    od -An -tu1 -j$((offset + (n - 1 - y) * row + x * 3)) -N3 "$bmp" | awk '{print $3, $2, $1}'
}
# The README shows each example's picture once checked: build/doc/examples/NAME.png.
pictures="$build/doc/examples"
mkdir -p "$pictures"
keep_picture() {
    cp "$1" "$pictures/$2.png"
}
sample_screenshot() {
    local n="${3:-3}"
    "$prefix/bin/imgconv" --resize "${n}x$n" --filter nearest "$1" "$2" >/dev/null ||
        fail "$1: the screenshot is no picture imgconv reads"
}
# True when the colour "r g b" has channel $2 (r, g or b) above the other
# two by at least $3.
dominant() {
    local r g b
    read -r r g b <<<"$1"
    case "$2" in
    r) [ "$r" -ge $((g + $3)) ] && [ "$r" -ge $((b + $3)) ] ;;
    g) [ "$g" -ge $((r + $3)) ] && [ "$g" -ge $((b + $3)) ] ;;
    b) [ "$b" -ge $((r + $3)) ] && [ "$b" -ge $((g + $3)) ] ;;
    esac
}

# 1. The install layout.
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
for file in bin/lighting-demo bin/imgconv bin/plotlog bin/mapconv \
    share/veltra/data/map.t3d share/veltra/data/Phong.fsh share/veltra/data/Phong2.fsh \
    share/veltra/data/Distance.fsh \
    share/veltra/Textures/font2.dds share/applications/veltra-lighting-demo.desktop \
    share/man/man6/lighting-demo.6.gz share/man/man1/imgconv.1.gz share/man/man1/plotlog.1.gz \
    share/man/man1/mapconv.1.gz lib/cmake/Veltra/VeltraConfig.cmake lib/pkgconfig/veltra.pc \
    include/veltra/app/FrameworkApp.h \
    share/doc/veltra-dev/html/index.html share/doc/veltra-dev/html/classGLApp.html; do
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
pass "man -l: lighting-demo(6), imgconv(1), plotlog(1), mapconv(1) without warnings"

# The installed map converter builds the bundled level into OBJ and MTL.
"$prefix/bin/mapconv" "$prefix/share/veltra/data/map.t3d" "$work/level.obj" >"$work/mapconv.log" 2>&1 ||
    { cat "$work/mapconv.log"; fail "mapconv map.t3d"; }
faces=$(grep -c '^f ' "$work/level.obj")
[ "$faces" -gt 0 ] && grep -q '^mtllib level.mtl$' "$work/level.obj" && grep -q '^newmtl ' "$work/level.mtl" ||
    fail "mapconv wrote no faces or materials"
pass "installed mapconv: the bundled level as OBJ ($faces faces) with its MTL"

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
grep -qx '\./usr/share/doc/veltra-dev/html/index\.html' <<<"$dev_contents" ||
    fail "$dev holds no API reference"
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
for program in lighting-demo imgconv plotlog mapconv; do
    if grep -q '\.debug_info' <<<"$(readelf -S "$unpacked/usr/bin/$program")"; then
        fail "$deb: /usr/bin/$program is not stripped"
    fi
done
lintian_errors=$(lintian "$deb" "$dev" 2>/dev/null | grep '^E:' || true)
[ -z "$lintian_errors" ] || fail "lintian: $lintian_errors"
pass "cpack -G DEB: $(basename "$deb") and $(basename "$dev") with the API reference, stripped, lintian without errors"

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
keep_picture "$start/cube.png" spinning-cube
pass "out-of-tree example (find_package): cube ($r $g $b) on background ($br $bg $bb), flight recorded"

# 8. The other examples, each built out of tree the same way (their
# CMakeLists ask for -Wall -Wextra -Werror -pedantic) and run with its
# screenshot checked.
build_example() {
    local name="$1"
    cmake -S "$root/examples/$name" -B "$work/$name" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/$name.log" 2>&1 &&
        cmake --build "$work/$name" --parallel 4 >>"$work/$name.log" 2>&1 ||
        { tail -30 "$work/$name.log"; fail "building $name against the installed framework"; }
}
run_example() {
    local name="$1"
    shift
    (cd "$start" && run_private "$work/$name/$name" --batch --windowed --frames 10 \
        --fixed-step 0.05 --screenshot "$name.png" "$@") >"$work/$name-run.log" 2>&1 ||
        { cat "$work/$name-run.log"; fail "$name did not run"; }
}

# textured-quad is its own program: its name in --help, --version and its
# settings folder; it shows a 4 x 4 picture of four coloured quarters the
# right way up (red top left, green top right, blue bottom left, white),
# sampled at the centre of each quarter of the quad.
build_example textured-quad
quad="$work/textured-quad/textured-quad"
help=$("$quad" --help)
[[ "$help" == "Usage: textured-quad "* && "$help" == *"  --picture FILE"* ]] ||
    fail "textured-quad --help: $(head -1 <<<"$help")"
version=$("$quad" --version)
[ "$version" = "textured-quad 1.0" ] || fail "textured-quad --version: $version"
"$quad" --map level.t3d 2>/dev/null && fail "textured-quad accepted the lighting demo's --map"
{
    printf 'BM\x66\0\0\0\0\0\0\0\x36\0\0\0'
    printf '\x28\0\0\0\x04\0\0\0\x04\0\0\0\x01\0\x18\0\0\0\0\0\x30\0\0\0'
    printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
    # Bottom rows first, blue-green-red bytes: blue and white, then red and green.
    printf '\xff\0\0\xff\0\0\xff\xff\xff\xff\xff\xff%.0s' 1 2
    printf '\0\0\xff\0\0\xff\0\xff\0\0\xff\0%.0s' 1 2
} >"$work/quarters.bmp"
run_example textured-quad --picture "$work/quarters.bmp"
[ -f "$home/.config/textured-quad/settings" ] || fail "textured-quad kept no settings in ~/.config/textured-quad"
sample_screenshot "$start/textured-quad.png" "$work/quad.bmp" 4
corners="$(pixel "$work/quad.bmp" 1 1 4) / $(pixel "$work/quad.bmp" 2 1 4) / $(pixel "$work/quad.bmp" 1 2 4) / $(pixel "$work/quad.bmp" 2 2 4)"
dominant "$(pixel "$work/quad.bmp" 1 1 4)" r 120 && dominant "$(pixel "$work/quad.bmp" 2 1 4)" g 120 &&
    dominant "$(pixel "$work/quad.bmp" 1 2 4)" b 120 &&
    [ "$(pixel "$work/quad.bmp" 2 2 4)" = "255 255 255" ] ||
    fail "textured-quad's picture: quarters $corners, not red, green, blue and white"
# Its main window's title, as the X server has it, read while it runs.
run_private bash -c '"$1" --batch --windowed --picture "$2" & program=$!
    for attempt in $(seq 100); do
        xwininfo -root -tree >"$3"
        grep -q "\"Textured quad\"" "$3" && break
        sleep 0.1
    done
    kill $program; wait $program || true' title "$quad" "$work/quarters.bmp" "$work/windows.txt"
grep -q '"Textured quad"' "$work/windows.txt" ||
    { cat "$work/windows.txt"; fail "no window titled \"Textured quad\""; }
keep_picture "$start/textured-quad.png" textured-quad
pass "textured-quad: its own --help, --version, title and settings folder; picture quarters $corners"

# console-commands: its settings variables and commands from the console
# lines, and the flight its "tour" records, played back.
build_example console-commands
run_example console-commands --exec 'set Colour "green"' --exec "set Tiles 6" --exec wall \
    --exec "tour tour.dem"
grep -q "The wall: 6 x 6 tiles, green" "$work/console-commands-run.log" ||
    { cat "$work/console-commands-run.log"; fail "console-commands: the variables did not reach the wall"; }
grep -q "Recorded 90 camera records to tour.dem. Demo play initialized" "$work/console-commands-run.log" ||
    { cat "$work/console-commands-run.log"; fail "console-commands: tour"; }
[ "$(stat -c %s "$work/console-commands/tour.dem" 2>/dev/null)" = 1800 ] ||
    fail "console-commands: tour.dem is not 90 camera records"
grep -q "^\[Beginning of demo\]" "$work/console-commands/demo.log" ||
    fail "console-commands: no demo.log of the played tour"
sample_screenshot "$start/console-commands.png" "$work/commands.bmp"
centre=$(pixel "$work/commands.bmp" 1 1)
dominant "$centre" g 60 || fail "console-commands' picture: centre ($centre) is no green tile"
keep_picture "$start/console-commands.png" console-commands
pass "console-commands: variables, wall and tour commands, flight played; green tile ($centre)"

# render-to-texture: the target's triangle and teal ground on the quad in
# the window's dark ground.
build_example render-to-texture
run_example render-to-texture
sample_screenshot "$start/render-to-texture.png" "$work/target.bmp" 5
triangle=$(pixel "$work/target.bmp" 2 2 5)
ground=$(pixel "$work/target.bmp" 1 1 5)
outside=$(pixel "$work/target.bmp" 0 0 5)
read -r tr tg tb <<<"$triangle"
read -r gr gg gb <<<"$ground"
read -r or og ob <<<"$outside"
[ "$tr" -ge $((tb + 80)) ] && [ "$gg" -ge $((gr + 40)) ] && [ "$gb" -ge $((gr + 40)) ] &&
    [ "$or" -lt 60 ] && [ "$og" -lt 60 ] && [ "$ob" -lt 60 ] ||
    fail "render-to-texture's picture: triangle ($triangle), target ground ($ground), window ($outside)"
keep_picture "$start/render-to-texture.png" render-to-texture
pass "render-to-texture: triangle ($triangle) on the target's ground ($ground) in the window ($outside)"

# 9. The API as a user sees it: one program including every installed
# header once compiles without a warning under -pedantic.
headers="$work/all-headers.cpp"
(cd "$prefix/include/veltra" && find . -name '*.h' | sort | sed 's|^\./|#include "|; s|$|"|') >"$headers"
echo 'int main() { return 0; }' >>"$headers"
count=$(grep -c '^#include' "$headers")
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
c++ -std=c++17 -Wall -Wextra -Werror -pedantic -c -o "$work/all-headers.o" $(pkg-config --cflags veltra) \
    "$headers" 2>"$work/headers.log" || { cat "$work/headers.log"; fail "including every public header"; }
pass "every public header ($count) included once: no warning under -Wall -Wextra -pedantic"

# 10. The spinning cube through veltra.pc, for builds without CMake.
data=$(pkg-config --variable=datadir veltra)
c++ -std=c++17 -Wall -Wextra -Werror -pedantic -DVELTRA_DATA_DIR="\"$data\"" \
    "$root/examples/spinning-cube/SpinningCube.cpp" $(pkg-config --cflags --libs veltra) \
    -o "$work/cube-pc" 2>"$work/pc.log" || { cat "$work/pc.log"; fail "building with pkg-config veltra"; }
[ ! -s "$work/pc.log" ] || { cat "$work/pc.log"; fail "warnings building with pkg-config veltra"; }
pass "pkg-config veltra: the example compiles and links"

echo "install: $passed passed, 0 failed"
