#!/usr/bin/env bash
# Installs what the build needs from Debian's packages, builds, and then
#   run   starts the program (Release build)
#   test  runs every test headless
#   bench runs the throughput benchmark
#   fuzz [SECONDS] runs each fuzz target for SECONDS (600) from its corpus
#   package [FOLDER] builds a Debian package of the program in FOLDER (build/package) and checks it
#   windows cross-builds the program for Windows, x86_64 and i686, as released,
#           and packs each in a zip under build/, its debugging symbols in another
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev libssl-dev libgtest-dev
          fonts-dejavu-core fonts-wqy-microhei openssl)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing [MORE PACKAGES...]
install_missing() {
    local missing=()
    for package in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# add_architecture ARCH: apt may install packages built for ARCH (Debian's
# multiarch) beside the system's own.
add_architecture() {
    dpkg --print-foreign-architectures | grep -qx "$1" || as_root dpkg --add-architecture "$1"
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

# The fuzz targets: clang and its sanitizers' and libFuzzer's libraries.
fuzz_packages=(clang libclang-rt-dev)

# fuzz SECONDS: every reader of outside input fuzzed for SECONDS a target, from
# its corpus with a fixed seed, under AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding fails, its input printed.
fuzz() {
    build build/fuzz RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DPARTWRIGHT_SANITIZE=address,undefined \
        -DPARTWRIGHT_FUZZ=ON -DPARTWRIGHT_FUZZ_SECONDS="$1" -- partwright_fuzz
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build/fuzz -L fuzz
}

# The Windows side: Debian's mingw-w64 cross-compilers (posix threads, static
# runtime), GoogleTest's source to build it for Windows, icotool for the icons,
# zip to pack the program, and Wine, a virtual X display, xdotool, xclip and
# ImageMagick's import to run, drive, read and photograph it.
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine64
                  icoutils zip xvfb xdotool xclip imagemagick)
# Wine's 32-bit side, which runs the i686 build, from Debian's i386 architecture.
wine32_packages=(wine32:i386)
# Debian's Wine loaders are not on the PATH: wine64 starts a 64-bit prefix and
# its programs, and hands a 32-bit program to the 32-bit loader.
wine_dir=/usr/lib/wine
# The program started to ask whether this machine runs 32-bit x86 programs (see runs_i386).
i386_probe=${PARTWRIGHT_I386_PROBE:-$wine_dir/wine}

# runs_i386: whether this machine runs 32-bit x86 programs, asked once, by starting the 32-bit Wine
# loader, or the program PARTWRIGHT_I386_PROBE names. Only a kernel that refuses the program's
# format says no: one without IA-32 emulation, compiled out or switched off (ia32_emulation=0,
# some virtual machines, WSL 1). Every other failure is left to the i686 tests to report.
runs_i386() {
    local status=0 message
    # Bash's own message, in English: ctest and env hand a program of a format the kernel refuses
    # to sh instead, which fails with a syntax error.
    message=$(export LC_ALL=C; "$i386_probe" --version 2>&1 >/dev/null) || status=$?
    [ $status -ne 126 ] || [[ $message != *"Exec format error"* ]]
}

# build_windows ARCH (x86_64 or i686): everything that builds for Windows, in build/windows-ARCH.
build_windows() {
    build "build/windows-$1" RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-$1.cmake
}

# pack_windows ARCH SUFFIX: a Release build of the program for ARCH in build/windows-ARCH-release,
# stripped, packed with its README.txt in build/partwright-VERSION-SUFFIX.zip; its debugging symbols
# go beside it, in build/partwright-VERSION-SUFFIX-debug.zip, as partwright.exe.debug, the file the
# program's debug link names. The version of the zip's name must be the one of the program's
# version resource and of its About box.
pack_windows() {
    local dir=build/windows-$1-release triple=$1-w64-mingw32 version
    build "$dir" Release -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-$1.cmake" -DCMAKE_CXX_FLAGS=-g -- partwright
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
    local staging=$dir/zip
    rm -rf "$staging"
    mkdir -p "$staging"
    "$triple-objcopy" --only-keep-debug "$dir/app/partwright.exe" "$staging/partwright.exe.debug"
    "$triple-objcopy" --strip-all --add-gnu-debuglink="$staging/partwright.exe.debug" \
        "$dir/app/partwright.exe" "$staging/partwright.exe"
    cp "$dir/packaging/README.txt" "$staging/README.txt"
    local texts
    texts=$(strings -e l "$staging/partwright.exe")
    for text in "$version" "Quorvane Partwright, Version $version"; do
        grep -qxF "$text" <<<"$texts" || { echo "partwright.exe ($1) does not say \"$text\"" >&2; return 1; }
    done
    local zip=build/partwright-$version-$2
    rm -f "$zip.zip" "$zip-debug.zip"
    zip -j -q -X "$zip.zip" "$staging/partwright.exe" "$staging/README.txt"
    zip -j -q -X "$zip-debug.zip" "$staging/partwright.exe.debug"
    ls -l "$zip.zip" "$zip-debug.zip"
}

# smoke_windows BUILD: the real program of BUILD under Wine on a virtual
# X display, driven by keys as a person would: the hub opens Split, a small
# file in a folder named beyond ASCII is chosen in the system's chooser, the
# output folder proposed must be that folder as Windows writes it, the file is
# split there in parts of 100 KiB, and the parts must join back to the file
# byte for byte. Photographs the hub and the Split dialog
# (windows-hub.png, windows-split.png, as in docs/) in BUILD/smoke.
# Every wait has a time limit: a window that never comes fails the run.
smoke_windows() (
    local dir=$1/smoke
    # Latin-1, Cyrillic, CJK and an emoji: the output folder the dialog proposes is this one.
    local folder="$dir/Zoë Файл 文件 🎞️"
    rm -rf "$dir"
    mkdir -p "$folder"
    head -c 300000 /dev/urandom >"$folder/sample.bin"

    local display_file="$dir/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >"$dir/xvfb.log" 2>&1 &
    local xvfb=$!
    trap '"$wine_dir/wineserver" -k 2>/dev/null || true; kill $xvfb 2>/dev/null && wait $xvfb || true' EXIT
    for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.2; done
    export DISPLAY=":$(cat "$display_file")"
    # A Wine desktop that started before, without this display (wineboot, the
    # tests), would take the program's windows: Wine starts afresh on it.
    "$wine_dir/wineserver" -k 2>/dev/null || true
    "$wine_dir/wineserver" -w
    # No window manager runs: Wine draws the windows' frames itself, and a
    # crash ends the program instead of waiting in a dialog.
    "$wine_dir/wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null
    "$wine_dir/wine64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null

    # Started in the sample's folder, where the chooser opens when it has no
    # folder of an earlier run to go back to: keys typed by xdotool reach Wine
    # as ASCII only.
    "$wine_dir/wine64" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32' /f \
        >/dev/null 2>&1 || true
    timeout 120 env -C "$folder" "$wine_dir/wine64" "$(realpath "$1")/app/partwright.exe" &
    local program=$!
    # window TITLE: the id of the program's window of that title, once it is shown.
    window() {
        local id
        id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
        [ -n "$id" ] || { echo "smoke run: no window \"$1\"" >&2; return 1; }
        sleep 1
        echo "$id"
    }
    local hub split
    hub=$(window "Quorvane Partwright")
    import -window "$hub" "$dir/windows-hub.png"
    # The hub's first button, Split, has the focus.
    xdotool key space
    split=$(window "Split - Quorvane Partwright")
    # The input field has the focus; its browse button opens the chooser.
    xdotool key Tab space
    window Open >/dev/null
    xdotool type --delay 20 sample.bin
    xdotool key Return
    sleep 1
    # From the browse button to the output folder, which must be the sample's
    # folder as Windows writes it: copied, and read from the X clipboard.
    xdotool key Tab ctrl+c
    local proposed=
    for _ in $(seq 50); do
        proposed=$(xclip -o -selection clipboard 2>/dev/null) && [ -n "$proposed" ] && break
        sleep 0.2
    done
    [ "$proposed" = "$("$wine_dir/wine64" winepath -w "$folder")\\" ] ||
        { echo "smoke run: the output folder proposed is \"$proposed\"" >&2; exit 1; }
    # Its button, the size; then the unit, KBytes, past the medium's box, the equal parts and
    # the checksum file's box (all left as they open), and Start.
    xdotool key Tab Tab End shift+Home
    xdotool type 100
    xdotool key Tab Up
    sleep 1
    import -window "$split" "$dir/windows-split.png"
    xdotool key Tab Tab Tab Tab space
    # Confirms the three parts, then the success.
    window Prompt >/dev/null
    xdotool key Return
    for _ in $(seq 100); do [ -e "$folder/sample.bin.0003" ] && break; sleep 0.2; done
    window Prompt >/dev/null
    xdotool key Return
    # The box had the focus: a click on its caption gives it back to Split,
    # which Escape closes; then the program is left from the hub.
    xdotool mousemove --window "$split" 100 8 click 1
    sleep 1
    xdotool key Escape
    xdotool mousemove --window "$hub" 100 8 click 1
    sleep 1
    xdotool key Escape
    wait $program
    cat "$folder"/sample.bin.0001 "$folder"/sample.bin.0002 "$folder"/sample.bin.0003 | cmp - "$folder/sample.bin"
    [ ! -e "$folder/sample.bin.0004" ]
    echo "smoke run under Wine: the hub, a split through the Split dialog, the parts joined back: passed"

    # Started with --checksum FILE, the program opens Checksum with the file filled in; Start, and
    # the digest it shows, copied from its field, must be md5sum's. Closing the dialog ends the program.
    timeout 60 "$wine_dir/wine64" "$1/app/partwright.exe" --checksum "$("$wine_dir/wine64" winepath -w "$folder/sample.bin")" &
    program=$!
    local checksum box digest copied WIDTH HEIGHT
    checksum=$(window "Checksum - Quorvane Partwright")
    # From the file field, past its button, the algorithm, the expected digest and its
    # button, the box for files not in a list, and the digest, to Start (Copy waits for a digest).
    xdotool key Tab Tab Tab Tab Tab Tab Tab space
    # The success box may come up behind, away from the keys: its OK button, centred at its foot,
    # is clicked.
    box=$(window Prompt)
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 24)) click 1
    sleep 1
    # Given back the focus, Checksum puts it on Start again, where the job began; the digest
    # field two before it, past Copy, tabbed into, has all its text selected.
    xdotool mousemove --window "$checksum" 100 8 click 1
    sleep 1
    xdotool key shift+Tab shift+Tab ctrl+c
    digest=$(timeout 10 xclip -o -selection clipboard)
    # Copy, the next control, puts the same digest on the clipboard in place of another text.
    printf 'something else' | timeout 10 xclip -selection clipboard
    xdotool key Tab space
    sleep 1
    copied=$(timeout 10 xclip -o -selection clipboard)
    xdotool key Escape
    wait $program
    [ "$digest" = "$(md5sum <"$folder/sample.bin" | cut -c1-32 | tr a-f A-F)" ] ||
        { echo "smoke run: Checksum showed \"$digest\"" >&2; exit 1; }
    [ "$copied" = "$digest" ] || { echo "smoke run: Copy put \"$copied\" on the clipboard" >&2; exit 1; }
    echo "smoke run under Wine: started with --checksum, the program showed md5sum's digest and copied it: passed"
)

# test_windows ARCH (x86_64 or i686): the code without windows cross-built for
# ARCH and its tests run under Wine, in a Wine prefix made afresh, leaving the
# files past 4 GiB out; then the smoke run of the program.
test_windows() (
    build_windows "$1"
    export WINEPREFIX="$PWD/build/windows-$1/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    # Wine reads Linux file names in the locale's encoding: names beyond ASCII
    # need UTF-8, which a bare system (a container, CI) may not have set.
    export LC_ALL=C.UTF-8
    rm -rf "$WINEPREFIX"
    "$wine_dir/wine64" wineboot -i
    # wineboot returns while the new prefix's services still run, and they take
    # about five seconds more to shut down. The crashes seen in fresh runs under
    # Wine came in those seconds, each in a test program that had passed and was
    # exiting (i686, twice): the tests start once the services are gone.
    "$wine_dir/wineserver" -w
    status=0
    # A test program that Wine fails to start ends at once with no output at all (seen once in a
    # fresh prefix, 0.00 s, on a machine busy with a benchmark); it is run once more. A test that
    # fails in its own code fails again.
    run_tests "build/windows-$1" -LE large --repeat until-pass:2 || status=$?
    # On its own, not in a || list, where a failing step would not end it.
    smoke_windows "build/windows-$1" &
    wait $! || status=$?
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
    # Everything the three Linux builds, the fuzz targets, the Windows builds and Wine need, before
    # the first build; dosfstools makes the FAT32 image the room check is tried on.
    add_architecture i386
    install_missing appstream dosfstools "${fuzz_packages[@]}" "${windows_packages[@]}" "${wine32_packages[@]}"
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
    # Each reader of outside input fuzzed for 30 s.
    fuzz 30
    # The code without windows on Windows, 64-bit and 32-bit, under Wine.
    test_windows x86_64
    if runs_i386; then
        test_windows i686
    else
        build_windows i686
        echo "The i686 Windows tests are built but not run: this machine cannot run 32-bit x86 programs" \
             "($i386_probe: Exec format error)."
    fi
    ;;
bench)
    install_missing
    build build/release Release -- partwright_bench partwright_bench_dialog
    exec build/release/bench/partwright_bench "${@:2}"
    ;;
fuzz)
    install_missing "${fuzz_packages[@]}"
    fuzz "${2:-600}"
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
    install_missing "${windows_packages[@]}"
    pack_windows x86_64 win64
    pack_windows i686 win32
    ;;
*)
    echo "usage: $0 run|test|bench|fuzz [SECONDS]|package [FOLDER]|windows" >&2
    exit 2
    ;;
esac
