#!/bin/bash
# Checks that the C and C++ lines a change touches follow .clang-format: the
# lines changed since the merge base with BASE (default: main), committed or
# not, are run through clang-format, and any difference is printed and fails
# the check. Lines the change leaves alone are not judged, so a file written
# before the style was set down fails only where it is edited.
#
# Usage: tools/check-format.sh [BASE]        (BASE: a branch or commit)
# Prints "format: skipped (reason)" and succeeds when there is nothing to
# compare against: no git work tree (a source tarball), no BASE, or no
# clang-format 14 with its git-clang-format.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base="${1:-main}"

skip() {
    echo "format: skipped ($1)"
    exit 0
}
command -v git >/dev/null || skip "no git"
git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 || skip "not a git work tree"
git -C "$root" rev-parse --verify --quiet "$base^{commit}" >/dev/null || skip "no commit '$base'"
formatter=$(command -v clang-format-14 || command -v clang-format || true)
gitFormat=$(command -v git-clang-format-14 || command -v git-clang-format || true)
[ -n "$formatter" ] && [ -n "$gitFormat" ] || skip "clang-format 14 is not installed"
# Another version formats differently: its verdict would not be this style's.
"$formatter" --version | grep -q "version 14\." || skip "$("$formatter" --version) is not clang-format 14"

mergeBase=$(git -C "$root" merge-base HEAD "$base")
# git-clang-format prints the difference it would make, or one line saying
# there is none (its exit status does not tell).
cd "$root"
status=0
output=$("$gitFormat" --binary "$formatter" --diff --extensions c,cc,cpp,h,hpp "$mergeBase" 2>&1) || status=$?
case "$status:$output" in
"0:no modified files to format" | "0:clang-format did not modify any files")
    echo "format: the lines changed since $(git rev-parse --short "$mergeBase") follow .clang-format"
    ;;
0:diff*)
    echo "$output"
    echo "format: the lines above differ from .clang-format (changes since $(git rev-parse --short "$mergeBase")); apply with:" >&2
    echo "    git clang-format --binary $formatter $mergeBase" >&2
    exit 1
    ;;
*)
    echo "$output" >&2
    echo "format: git-clang-format failed (status $status)" >&2
    exit 1
    ;;
esac
