#!/bin/bash
# Shared set-up of run.sh and test.sh: installs the Debian packages listed in
# tools/debian-packages.txt that are missing, then configures and builds the
# project into build/. Sourced, not run: it defines veltra_setup.

veltra_missing_packages() {
    local list="$1" pkg
    grep -v '^\s*\(#\|$\)' "$list" | while read -r pkg; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$pkg"
        fi
    done
}

veltra_install_packages() {
    local root="$1" missing
    missing=$(veltra_missing_packages "$root/tools/debian-packages.txt" | tr '\n' ' ')
    missing="${missing% }"
    [ -z "$missing" ] && return 0

    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo="sudo"
        else
            echo "Missing Debian packages. Install them with:" >&2
            echo "  sudo apt-get install $missing" >&2
            return 1
        fi
    fi
    echo "Installing Debian packages: $missing"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get install -y --no-install-recommends $missing ||
        { $sudo apt-get update && $sudo apt-get install -y --no-install-recommends $missing; }
}

# veltra_setup ROOT [extra cmake arguments...]
veltra_setup() {
    local root="$1"
    shift
    veltra_install_packages "$root" || return 1
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
    cmake --build "$root/build" --parallel "$(nproc)" || return 1
}
