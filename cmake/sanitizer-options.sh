# The runtime options of every AddressSanitizer and UndefinedBehaviorSanitizer
# run (tests, fuzzers), sourced by test.sh and tools/fuzz.sh with the build
# directory as argument: stop at the first fault with a stack, and leave the
# foreign libraries' leaks out. sanitizerPreload names the library to preload
# into test processes (cmake/KeepLoaded.c), empty when it is not built.
sanitizerDir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# intercept_tls_get_addr=0: the runtime's record of dynamically allocated
# thread-local blocks now and then holds a range that is not memory (seen as
# "DTLS 12 at 0x000000000ebc-0x001800001fbe" in the leak checker's thread log),
# and its scan at exit then crashes the checker ("Tracer caught signal 11"),
# failing a sound run: the console program's tests did in two of eight runs on
# two busy cores, in none of ten without it. The blocks are heap blocks the
# thread points to, so the checker still scans them.
# strict_init_order=1: a global read before its own file has initialised it
# is reported even when the link order happens to initialise that file first.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$sanitizerDir/lsan-suppressions.txt:print_suppressions=0"
sanitizerPreload="${1:-}/lib/libveltra_keep_loaded.so"
[ -n "${1:-}" ] && [ -f "$sanitizerPreload" ] || sanitizerPreload=""
unset sanitizerDir
