#!/bin/bash
# Sets up and builds the project, then runs every test under a virtual X
# server. Exits with status 0 only when all tests passed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$root/tools/setup.sh"
veltra_setup "$root"

# GL tests run on Mesa's software rasteriser in a real window under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
