#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, builds, and then
#   run   starts the program (Release build)
#   test  runs every test headless
#   bench runs the throughput benchmark
#   package [FOLDER] builds a Debian package of the program in FOLDER (build/package) and checks it
#   windows cross-builds the code without windows for Windows, x86_64 and i686
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev libssl-dev libgtest-dev
          fonts-dejavu-core fonts-wqy-microhei openssl)

# install_missing [MORE PACKAGES...]
install_missing() {
    local missing=()
    for package in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build DIR TYPE [CMAKE OPTIONS...] [-- TARGETS...]
build() {
    local dir=$1 type=$2
    shift 2
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${options[@]}"
    cmake --build "$dir" "${targets[@]}"
}

run_tests() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure --timeout 1800 -j2 "$@"
}

# The Windows side: Debian's mingw-w64 cross-compilers (posix threads, static
# runtime), GoogleTest's source to build it for Windows, and Wine to run it.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine64)
# Debian's Wine loader is not on the PATH.
wine_dir=/usr/lib/wine

# build_windows ARCH (x86_64 or i686): everything that builds for Windows, in build/windows-ARCH.
build_windows() {
    build "build/windows-$1" RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$1.cmake
}

# The code without windows cross-built for x86_64 and its tests run under Wine,
# in a Wine prefix made afresh; leaves the files past 4 GiB out.
test_windows() (
    install_missing "${windows_packages[@]}"
    build_windows x86_64
    export WINEPREFIX="$PWD/build/windows-x86_64/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    rm -rf "$WINEPREFIX"
    "$wine_dir/wine64" wineboot -i
    status=0
    run_tests build/windows-x86_64 -LE large || status=$?
    "$wine_dir/wineserver" -k || true
    exit $status
)

case "${1:-}" in
run)
    install_missing
    build build/release Release -- partwright
    exec build/release/app/partwright
    ;;
test)
    install_missing appstream
    export QT_QPA_PLATFORM=offscreen
    # The whole suite, files past 4 GiB included.
    build build/test RelWithDebInfo
    run_tests build/test
    # Again under AddressSanitizer and UndefinedBehaviorSanitizer: any report fails.
    build build/asan Debug -DPARTWRIGHT_SANITIZE=address,undefined
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        run_tests build/asan -LE large
    # The threaded code under ThreadSanitizer; the toolkit's own libraries are
    # not built for it, so the user interface is left out.
    build build/tsan Debug -DPARTWRIGHT_SANITIZE=thread -DPARTWRIGHT_UI=OFF
    TSAN_OPTIONS=halt_on_error=1 run_tests build/tsan -LE large
    # The code without windows on Windows: x86_64 run under Wine, i686 built.
    test_windows
    build_windows i686
    ;;
bench)
    install_missing
    build build/release Release -- partwright_bench partwright_bench_dialog
    exec build/release/bench/partwright_bench "${@:2}"
    ;;
package)
    install_missing dpkg-dev file lintian appstream
    dir=${2:-build/package}
    # Debian's own compiler and linker flags, with every hardening option.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    rm -f "$dir"/partwright_*.deb
    build "$dir" Release "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -- partwright
    cpack --config "$dir/CPackConfig.cmake" -B "$dir"
    appstreamcli validate --no-net "$dir"/res/*.metainfo.xml
    lintian --fail-on error "$dir"/partwright_*.deb
    ls "$dir"/partwright_*.deb
    ;;
windows)
    # i686 cannot run here: it is built, not run.
    install_missing "${windows_packages[@]}"
    build_windows x86_64
    build_windows i686
    ;;
*)
    echo "usage: $0 run|test|bench|package [FOLDER]|windows" >&2
    exit 2
    ;;
esac
