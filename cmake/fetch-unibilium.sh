#!/bin/sh
# Fetches Debian's unibilium for another architecture and unpacks it into
# ROOT, for a cross build to link statically. apt works in a state of its
# own below ROOT: installing the foreign package through multiarch would
# remove the build machine's own unibilium. A second run with the library
# already unpacked fetches nothing.
# Usage: fetch-unibilium.sh ARCH TRIPLET ROOT
set -eu
arch=$1
triplet=$2
root=$3
library=$root/usr/lib/$triplet/libunibilium.a
[ -f "$library" ] && exit 0

for tool in apt-get dpkg-deb; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "fetch-unibilium: $tool is missing; unibilium for $arch comes from Debian's archive" >&2
        exit 1
    fi
done

state=$root/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$state/debs"
: >"$state/status"
# The machine's own sources, so the same mirror and release; everything
# else apt keeps is private.
set -- -q -o Dir::State::lists="$state/lists" -o Dir::Cache="$state/cache" \
    -o Dir::State::status="$state/status" -o APT::Architecture="$arch" \
    -o APT::Architectures::="$arch"
# As root apt hands downloads to its sandbox user, who cannot write here.
[ "$(id -u)" -eq 0 ] && set -- "$@" -o APT::Sandbox::User=root

log=$state/log
if ! apt-get "$@" update >"$log" 2>&1 ||
    ! (cd "$state/debs" && apt-get "$@" download "libunibilium-dev:$arch" "libunibilium4:$arch") \
        >>"$log" 2>&1; then
    cat "$log" >&2
    echo "fetch-unibilium: could not fetch unibilium for $arch from Debian's archive (above)" >&2
    exit 1
fi
for deb in "$state/debs"/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
if [ ! -f "$library" ]; then
    echo "fetch-unibilium: the packages for $arch hold no $library" >&2
    exit 1
fi
