#!/usr/bin/env bash
# Runs README commands the way a new user meets them: each in a bare Debian root of its own
# (mmdebstrap's minbase, nothing of the build installed), made afresh, with a clone of this
# checkout's committed HEAD, as root in a chroot.
#   tools/bare-check.sh [bookworm|trixie]... [test|run|package|windows]...
# bookworm is Debian 12, trixie Debian 13; with no release named, the machine's own (which must
# be one of them), and with no command named, all four. `run` must bring the hub to a virtual
# display: the X server runs outside the root, so nothing the program needs is installed for it,
# and the hub is then closed. Prints each command's last lines and "bare RELEASE: COMMAND:
# passed|failed" with its time, and a summary; logs stay in build/bare/RELEASE-COMMAND.log.
# The packages come from the Debian mirror this machine's apt uses. Needs root; installs
# mmdebstrap, Xvfb and xdotool here if missing.
set -uo pipefail

cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "bare-check: run it as root (it makes roots and mounts into them)" >&2; exit 2; }
releases=()
commands=()
for word in "$@"; do
    case "$word" in
    bookworm|trixie) releases+=("$word") ;;
    test|run|package|windows) commands+=("$word") ;;
    *) echo "bare-check: no release or command $word (releases: bookworm, trixie; commands: test, run, package, windows)" >&2
       exit 2 ;;
    esac
done
if [ ${#releases[@]} -eq 0 ]; then
    releases=("$(. /etc/os-release && echo "${VERSION_CODENAME:-}")")
    case "${releases[0]}" in
    bookworm|trixie) ;;
    *) echo "bare-check: this machine is not Debian 12 or 13; name the release to check (bookworm or trixie)" >&2
       exit 2 ;;
    esac
fi
[ ${#commands[@]} -gt 0 ] || commands=(test run package windows)

# The Debian mirror of this machine's apt sources, in the one-line form (sources.list) or the
# deb822 form (*.sources): the first address of a source of Debian packages (not of sources) for
# a Debian release, which serves every release. Other archives on the machine (security updates,
# third parties) are passed over by their suite.
debian_mirror() {
    local lists=() sources=()
    [ -e /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
    for file in /etc/apt/sources.list.d/*.list; do [ -e "$file" ] && lists+=("$file"); done
    for file in /etc/apt/sources.list.d/*.sources; do [ -e "$file" ] && sources+=("$file"); done
    local release='^(bookworm|trixie|forky|sid|oldstable|stable|testing|unstable)$'
    {
        [ ${#lists[@]} -eq 0 ] || sed -E 's/#.*//; s/\[[^]]*\]//' "${lists[@]}" |
            awk -v release="$release" '$1 == "deb" && $3 ~ release {print $2}'
        # A stanza ends at an empty line; field names are case-insensitive.
        [ ${#sources[@]} -eq 0 ] || awk -v release="$release" '
            function stanza_end() {
                if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no")
                    for (i = 1; i <= split(suites, suite, " "); i++)
                        if (suite[i] ~ release) { split(uris, uri, " "); print uri[1]; break }
                types = suites = uris = enabled = ""
            }
            FNR == 1 { stanza_end() }
            /^#/ { next }
            /^[ \t]*$/ { stanza_end(); next }
            {
                field = tolower($1); sub(/^[^:]*:[ \t]*/, "")
                if (field == "types:") types = $0
                else if (field == "suites:") suites = $0
                else if (field == "uris:") uris = $0
                else if (field == "enabled:") enabled = $0
            }
            END { stanza_end() }' "${sources[@]}"
    } | awk '/^(https?|file):/ && !found {print; found = 1} END {exit !found}'
}

mirror=$(debian_mirror) ||
    { echo "bare-check: no Debian mirror in this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/)" >&2
      exit 1; }

needed=()
for program in mmdebstrap Xvfb xdotool; do command -v "$program" >/dev/null || needed+=("$program"); done
if [ ${#needed[@]} -gt 0 ]; then
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        mmdebstrap xvfb xdotool || exit 1
fi

work=$(mktemp -d /tmp/bare-check.XXXX)
logs=$PWD/build/bare
mkdir -p "$logs"
root=
xvfb=
unmount() {
    [ -n "$root" ] || return 0
    for m in tmp/.X11-unix dev/pts dev sys proc; do umount -l "$root/$m" 2>/dev/null; done
    # Never remove through a mount that is still there (the host's /dev, /sys).
    for m in tmp/.X11-unix dev sys proc; do
        mountpoint -q "$root/$m" && { echo "bare-check: $root/$m still mounted; left in place" >&2; return 1; }
    done
    rm -rf "$root"
}
cleanup() {
    unmount && rm -rf "$work"
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT

# in_root COMMAND...: runs COMMAND in the checkout inside the root, with a clean environment.
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb ${DISPLAY:+DISPLAY=$DISPLAY} \
        bash -c 'cd /root/partwright && exec "$@"' bash "$@"
}

# run_hub: starts the program through the README's run command and waits (the command installs
# and builds first) until the hub is shown on the virtual display; then closes it.
run_hub() {
    in_root tools/setup.sh run &
    local program=$!
    local hub=
    for _ in $(seq 1800); do
        hub=$(xdotool search --onlyvisible --name '^Quorvane Partwright$' 2>/dev/null | head -n 1)
        [ -n "$hub" ] || ! kill -0 $program 2>/dev/null && break
        sleep 1
    done
    [ -n "$hub" ] || { echo "bare-check: the hub never showed"; kill $program 2>/dev/null; wait $program; return 1; }
    echo "bare-check: the hub is shown (window $hub)"
    # No window manager runs: the hub is given the focus, and Escape closes it.
    xdotool windowfocus --sync "$hub" key Escape
    for _ in $(seq 20); do kill -0 $program 2>/dev/null || break; sleep 0.5; done
    kill -0 $program 2>/dev/null && { echo "bare-check: the hub did not close on Escape"; kill $program; wait $program; return 1; }
    wait $program
}

failed=0
summary=()
for release in "${releases[@]}"; do
    # One base system for all the roots of a release.
    mmdebstrap --variant=minbase --include=ca-certificates "$release" "$work/$release.tar" "$mirror" \
        >"$logs/$release-mmdebstrap.log" 2>&1 ||
        { echo "bare-check: mmdebstrap $release failed: $(tail -1 "$logs/$release-mmdebstrap.log")" >&2; exit 1; }
    for command in "${commands[@]}"; do
        log=$logs/$release-$command.log
        root=$work/root
        mkdir -p "$root"
        tar -xf "$work/$release.tar" -C "$root"
        git clone -q . "$root/root/partwright"
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        start=$(date +%s)
        if [ "$command" = run ]; then
            if [ -z "$xvfb" ]; then
                Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$logs/xvfb.log" 2>&1 &
                xvfb=$!
                for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.2; done
            fi
            export DISPLAY=":$(cat "$work/display")"
            mkdir -p "$root/tmp/.X11-unix"
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
            run_hub </dev/null >"$log" 2>&1
        else
            unset DISPLAY
            in_root timeout 3600 tools/setup.sh "$command" </dev/null >"$log" 2>&1
        fi
        status=$?
        seconds=$(( $(date +%s) - start ))
        tail -n 8 "$log"
        verdict=passed
        [ $status -eq 0 ] || { verdict="failed (exit $status)"; failed=1; }
        summary+=("bare $release: tools/setup.sh $command: $verdict in $((seconds / 60)) min $((seconds % 60)) s")
        echo "${summary[-1]}"
        unmount || exit 1
        root=
    done
    rm -f "$work/$release.tar"
done
printf '%s\n' "${summary[@]}"
exit $failed
