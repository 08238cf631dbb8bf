#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, builds, and then
#   run   starts the program (Release build)
#   test  runs every test headless
#   bench runs the throughput benchmark
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev libssl-dev libgtest-dev)

install_missing() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build() {
    local dir=$1 type=$2
    shift 2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
    cmake --build "$dir"
}

case "${1:-}" in
run)
    install_missing
    build build/release Release
    exec build/release/partwright
    ;;
test)
    install_missing
    build build/test RelWithDebInfo
    QT_QPA_PLATFORM=offscreen ctest --test-dir build/test --output-on-failure --timeout 600
    ;;
bench)
    install_missing
    build build/release Release
    exec build/release/bench/partwright_bench "${@:2}"
    ;;
*)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
