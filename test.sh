#!/bin/bash
# Sets up and builds the project, then runs every test under a virtual X
# server. Exits with status 0 only when all tests passed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# timed STAGE: the seconds since the last stage, listed at the end.
stageTimes=()
stageStart=$SECONDS
timed() {
    stageTimes+=("$1 $((SECONDS - stageStart))s")
    stageStart=$SECONDS
}

# The lines changed since the merge base with main (FORMAT_BASE) follow
# .clang-format; skipped outside a git work tree.
"$root/tools/check-format.sh" "${FORMAT_BASE:-main}"
timed format

source "$root/tools/setup.sh"
veltra_setup "$root"
timed build

# GL tests run on Mesa's software rasteriser in a real window under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
passed=0
skipped=0

# run_suite BUILD [PRELOAD]: the CTest suite of one build tree (PRELOAD: a
# library preloaded into its processes); adds its counts to passed and skipped.
run_suite() {
    local build="$1" preload="${2:-}" log="$1/ctest.log" total skip
    xvfb-run -a -s "-screen 0 1280x1024x24" env ${preload:+LD_PRELOAD="$preload"} \
        ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" | tee "$log"
    total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    skip=$(grep -c '(Skipped)$' "$log" || true)
    passed=$((passed + total - skip))
    skipped=$((skipped + skip))
}

run_suite "$root/build"
timed suite

# The API reference: Doxygen over the installed headers, failing on any
# warning (an undocumented public class, a comment it cannot read).
cmake --build "$root/build" --target doc
passed=$((passed + 1))
timed reference

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, build-sanitize/), then a few seconds of fuzzing per fuzz target from
# its seeds and the corpus grown so far, so a regression fails here.
sanitize="$root/build-sanitize"
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_SANITIZE=ON -DVELTRA_FUZZ=ON \
    -DVELTRA_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$sanitize" --parallel "$(nproc)"
timed "sanitized build"
source "$root/cmake/sanitizer-options.sh" "$sanitize"
run_suite "$sanitize" "$sanitizerPreload"
timed "sanitized suite"
FUZZ_BUILD="$sanitize" FUZZ_NO_BUILD=1 "$root/tools/fuzz.sh" 5
passed=$((passed + $(wc -l <"$sanitize/fuzz-targets.txt")))
timed fuzzing

# The installed program, the Debian packages and the examples built against
# the installed framework (tools/test-install.sh, runnable alone).
"$root/tools/test-install.sh" "$root/build" | tee "$root/build/test-install.log"
passed=$((passed + $(sed -n 's/^install: \([0-9]*\) passed.*/\1/p' "$root/build/test-install.log")))
timed install

# Every stage above stops the script on a failure, so reaching here means all passed.
echo "times: $(printf '%s, ' "${stageTimes[@]}" | sed 's/, $//')"
echo "tests: $passed passed, 0 failed, $skipped skipped"
