#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need. Idempotent: it only
# calls apt-get (and refreshes the package lists) when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source fst-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxtst-dev libx11-xcb-dev libxcb1-dev libpng-dev libjpeg-dev zlib1g-dev
    libboost-dev
    libfftw3-dev libflac-dev libvorbis-dev libogg-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev libexpat1-dev
    xvfb xauth xclip x11-utils fonts-dejavu-core openbox
    fonts-inter fonts-league-spartan
    python3 python3-mido
    clang-14 libclang-rt-14-dev lld
    unzip
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    # apt's and dpkg's progress lines (hundreds on a first run) would bury the build's own
    # output: they go to a log that is shown only when the installation fails.
    log="$(mktemp)"
    if ! { $sudo apt-get update -qq &&
           DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
           >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "setup: installing the packages failed" >&2
        exit 1
    fi
    rm -f "$log"
    echo "setup: installed ${#missing[@]} packages"
fi
