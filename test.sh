#!/bin/bash
# Sets up and builds the project, then runs every test under a virtual X
# server. Exits with status 0 only when all tests passed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$root/tools/setup.sh"
veltra_setup "$root"

# GL tests run on Mesa's software rasteriser in a real window under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
ctest_log="$root/build/ctest.log"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)" | tee "$ctest_log"
total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$ctest_log" | tail -n 1)
skipped=$(grep -c '(Skipped)$' "$ctest_log" || true)
passed=$((total - skipped))

# The image readers under AddressSanitizer and UndefinedBehaviorSanitizer:
# their tests (with the corpus of real files), then a few seconds of fuzzing
# per reader from the seeds, so a regression fails here.
sanitize="$root/build-sanitize"
cmake -S "$root" -B "$sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_SANITIZE=ON -DVELTRA_FUZZ=ON \
    -DVELTRA_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$sanitize" --parallel "$(nproc)" --target image_tests image_fuzzers
sanitized_log="$sanitize/image_tests.log"
"$sanitize/bin/image_tests" --gtest_brief=1 | tee "$sanitized_log"
passed=$((passed + $(sed -n 's/.*PASSED  \] \([0-9]*\) test.*/\1/p' "$sanitized_log")))
for reader in dds tga bmp pcx png jpeg; do
    work="$(mktemp -d)"
    cp "$root/tests/image/fuzz/seeds/$reader/"* "$work/"
    "$sanitize/bin/fuzz_image_$reader" -max_total_time=5 -rss_limit_mb=4096 -print_final_stats=0 "$work" \
        >"$work.log" 2>&1 || { cat "$work.log"; rm -rf "$work" "$work.log"; exit 1; }
    echo "fuzz_image_$reader: $(tail -n 1 "$work.log")"
    rm -rf "$work" "$work.log"
    passed=$((passed + 1))
done

# The installed program, the Debian packages and the example built against
# the installed framework (tools/test-install.sh, runnable alone).
"$root/tools/test-install.sh" "$root/build" | tee "$root/build/test-install.log"
passed=$((passed + $(sed -n 's/^install: \([0-9]*\) passed.*/\1/p' "$root/build/test-install.log")))

# Every stage above stops the script on a failure, so reaching here means all passed.
echo "tests: $passed passed, 0 failed, $skipped skipped"
