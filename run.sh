#!/bin/bash
# Sets up and builds the project, then starts the lighting demo.
# Arguments are passed on to the demo (see build/bin/lighting-demo --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$root/tools/setup.sh"
veltra_setup "$root"

demo="$root/build/bin/lighting-demo"
if [ -x "$demo" ]; then
    exec "$demo" "$@"
fi
echo "Built into $root/build/bin:"
ls "$root/build/bin"
