#!/bin/bash
# A fuzzing campaign: tools/fuzz.sh [SECONDS] [TARGET...]
# Builds the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, build-sanitize/), then runs every target, or the named ones, for
# SECONDS each (default 60) with one worker per core (FUZZ_JOBS overrides).
# Each target's corpus grows in build-sanitize/fuzz-corpus/TARGET/ (not in
# git) from its seeds. A crash is minimised and saved in the target's
# tests/<folder>/fuzz/crashes/TARGET/, where the regular test
# fuzz_replay.TARGET replays it; timeouts and out-of-memory inputs are saved
# there as found. Prints a table of executions, executions per second,
# coverage and findings; exits 1 when anything was found.
# FUZZ_BUILD names another build directory; FUZZ_NO_BUILD=1 uses it as built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: tools/fuzz.sh [SECONDS] [TARGET...]" >&2
    exit 2
fi
build="${FUZZ_BUILD:-$root/build-sanitize}"
jobs="${FUZZ_JOBS:-$(nproc)}"

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_SANITIZE=ON -DVELTRA_FUZZ=ON \
        -DVELTRA_BENCHMARKS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$build" --parallel "$jobs" --target fuzzers >/dev/null
fi
list="$build/fuzz-targets.txt"
[ -s "$list" ] || { echo "$list: no fuzz targets listed (configure with -DVELTRA_FUZZ=ON)" >&2; exit 1; }

# The runtime options of every sanitized run, and the leaks of foreign
# libraries that are not ours to fix.
source "$root/cmake/sanitizer-options.sh" "$build"
# Scratch files of the targets (settings, flights) go to memory when it can.
work="$(mktemp -d "${FUZZ_TMPDIR:-$( [ -w /dev/shm ] && echo /dev/shm || echo /tmp )}/veltra-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

declare -A wanted=()
for name in "$@"; do wanted[$name]=1; done
declare -A known=()

found=0
rows=()
while IFS=$'\t' read -r name binary crashes maxLength seeds; do
    known[$name]=1
    if [ $# -gt 0 ] && [ -z "${wanted[$name]:-}" ]; then
        continue
    fi
    corpus="$build/fuzz-corpus/$name"
    artifacts="$work/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    inputs=("$corpus")
    if [ -n "$seeds" ]; then
        IFS=$'\t' read -r -a seedFolders <<<"$seeds"
        for folder in "${seedFolders[@]}"; do
            [ -d "$folder" ] && inputs+=("$folder")
        done
    fi
    log="$work/$name.log"
    # The first crash, timeout or memory overrun ends the target's run: it is
    # the one to fix, and more inputs of the same fault would say no more.
    if ! "$binary" -fork="$jobs" -ignore_timeouts=0 -ignore_ooms=0 -max_total_time="$seconds" \
        -max_len="$maxLength" -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$artifacts/" \
        "${inputs[@]}" >"$log" 2>&1; then
        echo "$name: the fuzzer stopped:" >&2
        grep -v -E '^#[0-9]+: cov:|^INFO:|^\s*NEW_FUNC' "$log" | tail -n 40 >&2
        ls "$artifacts"/* >/dev/null 2>&1 || found=$((found + 1)) # stopped without an input to show
    fi
    # The last status line: "#RUNS: cov: C ft: F corp: N exec/s E oom/timeout/crash: O/T/C time: Ss ..."
    status="$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)"
    runs="$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$status")"
    coverage="$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' <<<"$status")"
    elapsed="$(sed -n 's/.* time: \([0-9]*\)s.*/\1/p' <<<"$status")"
    runs="${runs:-0}"
    perSecond=$(( ${elapsed:-0} > 0 ? runs / elapsed : 0 ))

    findings=0
    for artifact in "$artifacts"/*; do
        [ -f "$artifact" ] || continue
        findings=$((findings + 1))
        mkdir -p "$crashes"
        saved="$crashes/$(basename "$artifact")"
        case "$(basename "$artifact")" in
        crash-*)
            "$binary" -minimize_crash=1 -max_total_time=60 -exact_artifact_path="$saved" "$artifact" \
                >"$work/minimise.log" 2>&1 || true
            [ -s "$saved" ] || cp "$artifact" "$saved"
            ;;
        *) cp "$artifact" "$saved" ;;
        esac
        echo "$name: saved $saved" >&2
    done
    found=$((found + findings))
    rows+=("$(printf '%-26s %13s %10s %9s %9s' "$name" "$runs" "$perSecond" "${coverage:-?}" "$findings")")
done <"$list"

for name in "$@"; do
    if [ -z "${known[$name]:-}" ]; then
        echo "$name: no such fuzz target (see $list)" >&2
        found=$((found + 1))
    fi
done

printf '%-26s %13s %10s %9s %9s\n' target executions "exec/s" coverage findings
for row in "${rows[@]}"; do echo "$row"; done
echo "$jobs workers, ${seconds}s per target"
[ "$found" -eq 0 ]
