#!/bin/bash
# A fuzzing campaign: tools/fuzz.sh [SECONDS] [TARGET...]
# Builds the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, build-sanitize/), then runs every target, or the named ones, for
# SECONDS each (default 60) with one worker per core overall (FUZZ_JOBS
# overrides the count): the targets run at once with the workers split among
# them, or, when there are more targets than workers, one worker each as
# workers come free. Each target's corpus grows in
# build-sanitize/fuzz-corpus/TARGET/ (not in git) from its seeds; a target's
# workers share it. A crash is minimised and saved in the target's
# tests/<folder>/fuzz/crashes/TARGET/, where the regular test
# fuzz_replay.TARGET replays it; timeouts, out-of-memory inputs and leaks are
# saved there as found. Prints a table of executions, executions per second,
# coverage (the most any of the target's workers reached) and findings; exits 1
# when anything was found.
# FUZZ_BUILD names another build directory; FUZZ_NO_BUILD=1 uses it as built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
jobs="${FUZZ_JOBS:-$(nproc)}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ] || ! [[ "$jobs" =~ ^[0-9]+$ ]] || [ "$jobs" -eq 0 ]; then
    echo "usage: [FUZZ_JOBS=N] tools/fuzz.sh [SECONDS] [TARGET...]" >&2
    exit 2
fi
build="${FUZZ_BUILD:-$root/build-sanitize}"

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

# The chosen targets' lines of the list, in its order.
declare -A wanted=()
for name in "$@"; do wanted[$name]=1; done
declare -A known=()
chosen=()
while IFS= read -r line; do
    name="${line%%$'\t'*}"
    known[$name]=1
    if [ $# -eq 0 ] || [ -n "${wanted[$name]:-}" ]; then
        chosen+=("$line")
    fi
done <"$list"
found=0
for name in "$@"; do
    if [ -z "${known[$name]:-}" ]; then
        echo "$name: no such fuzz target (see $list)" >&2
        found=$((found + 1))
    fi
done

# fuzz_target WORKERS LINE: runs one target (LINE of the list) with WORKERS
# libFuzzer processes for the campaign's time, saves what they found, and
# writes its table row to $work/NAME.row and its count of findings to
# $work/NAME.found. Messages go to $work/NAME.messages.
fuzz_target() {
    local workers="$1" name binary crashes maxLength seeds
    IFS=$'\t' read -r name binary crashes maxLength seeds <<<"$2"
    local corpus="$build/fuzz-corpus/$name" artifacts="$work/artifacts/$name"
    local messages="$work/$name.messages" inputs folder
    mkdir -p "$corpus" "$artifacts"
    : >"$messages"
    inputs=("$corpus")
    if [ -n "$seeds" ]; then
        IFS=$'\t' read -r -a seedFolders <<<"$seeds"
        local seedCount=0
        for folder in "${seedFolders[@]}"; do
            [ -d "$folder" ] && inputs+=("$folder")
            [ -d "$folder" ] && seedCount=$((seedCount + $(find "$folder" -type f | wc -l)))
        done
        # A target that names seeds and finds none would fuzz from nothing.
        if [ "$seedCount" -eq 0 ]; then
            echo "$name: no seeds found in ${seedFolders[*]}" >>"$messages"
            printf '%-26s %8s %13s %10s %9s %9s\n' "$name" "$workers" 0 0 0 1 >"$work/$name.row"
            echo 1 >"$work/$name.found"
            return
        fi
    fi

    # Each worker fuzzes on its own and writes what it finds new into the
    # shared corpus, which the others reload. The first crash, timeout or
    # memory overrun ends the target's run: it is the one to fix, and more
    # inputs of the same fault would say no more.
    local pids=() worker start=$SECONDS first="" done
    local -A logOf=()
    for ((worker = 0; worker < workers; worker++)); do
        "$binary" -max_total_time="$seconds" -max_len="$maxLength" -timeout=10 -rss_limit_mb=4096 \
            -artifact_prefix="$artifacts/" -print_final_stats=1 "${inputs[@]}" \
            >"$work/$name.$worker.log" 2>&1 &
        pids+=($!)
        logOf[$!]="$work/$name.$worker.log"
    done
    for ((worker = 0; worker < workers; worker++)); do
        if ! wait -n -p done && [ -z "$first" ]; then
            first="${logOf[$done]}"
            kill "${pids[@]}" 2>/dev/null || true
        fi
    done
    local elapsed=$((SECONDS - start))

    # Per worker: "stat::number_of_executed_units: N" at its end, or the
    # last status line "#RUNS ... cov: C ft: ..." of one that was stopped.
    local runs=0 coverage=0 log workerRuns workerCoverage
    for ((worker = 0; worker < workers; worker++)); do
        log="$work/$name.$worker.log"
        workerRuns="$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)"
        [ -n "$workerRuns" ] || workerRuns="$(sed -n 's/^#\([0-9]*\)[[:space:]].* cov: .*/\1/p' "$log" | tail -n 1)"
        workerCoverage="$(sed -n 's/^#[0-9]*[[:space:]].* cov: \([0-9]*\) .*/\1/p' "$log" | tail -n 1)"
        runs=$((runs + ${workerRuns:-0}))
        [ "${workerCoverage:-0}" -gt "$coverage" ] && coverage="$workerCoverage"
    done

    local findings=0 artifact saved
    for artifact in "$artifacts"/*; do
        [ -f "$artifact" ] || continue
        findings=$((findings + 1))
        mkdir -p "$crashes"
        saved="$crashes/$(basename "$artifact")"
        case "$(basename "$artifact")" in
        crash-*)
            "$binary" -minimize_crash=1 -max_total_time=60 -exact_artifact_path="$saved" "$artifact" \
                >"$work/$name.minimise.log" 2>&1 || true
            [ -s "$saved" ] || cp "$artifact" "$saved"
            ;;
        *) cp "$artifact" "$saved" ;;
        esac
        echo "$name: saved $saved" >>"$messages"
    done
    if [ -n "$first" ]; then
        # The log of the worker that stopped first: the others were stopped.
        {
            echo "$name: the fuzzer stopped:"
            grep -v -E '^#[0-9]+[[:space:]]|^INFO:|^\s*NEW_FUNC|^stat::' "$first" | tail -n 40
        } >>"$messages"
        # A stop without an input to show is a finding too.
        [ "$findings" -gt 0 ] || findings=1
    fi
    printf '%-26s %8s %13s %10s %9s %9s\n' "$name" "$workers" "$runs" $((elapsed > 0 ? runs / elapsed : runs)) \
        "$coverage" "$findings" >"$work/$name.row"
    echo "$findings" >"$work/$name.found"
}

# The workers: split among the targets when there are fewer targets than
# workers, else one each, a target starting as another's worker comes free.
count=${#chosen[@]}
started=$SECONDS
if [ "$count" -gt 0 ]; then
    share=$((jobs / count)) extra=$((jobs % count))
    [ "$share" -gt 0 ] || { share=1 extra=0; }
    running=0
    for ((i = 0; i < count; i++)); do
        if [ "$running" -ge "$jobs" ]; then
            wait -n || true
            running=$((running - 1))
        fi
        fuzz_target $((share + (i < extra ? 1 : 0))) "${chosen[$i]}" &
        running=$((running + 1))
    done
    wait
fi

printf '%-26s %8s %13s %10s %9s %9s\n' target workers executions "exec/s" coverage findings
for line in "${chosen[@]}"; do
    name="${line%%$'\t'*}"
    cat "$work/$name.messages" >&2
    if [ -s "$work/$name.row" ]; then
        cat "$work/$name.row"
        found=$((found + $(cat "$work/$name.found")))
    else
        echo "$name: no result" >&2
        found=$((found + 1))
    fi
done
echo "$count targets, ${seconds}s each, $jobs workers, $((SECONDS - started))s in all"
[ "$found" -eq 0 ]
