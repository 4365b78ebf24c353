#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with. Safe to run again:
# when everything is already there it only checks, and takes a second or two.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config clang clang-format
    qt6-base-dev qtkeychain-qt6-dev libmspack-dev libssl-dev fonts-dejavu-core
    mscompress desktop-file-utils adwaita-icon-theme
    libgtest-dev libgmock-dev libbenchmark-dev
    gnome-keyring dbus
    vsftpd python3-pyftpdlib python3-openssl openssl curl lftp
    libxcb1-dev xvfb openbox xdotool imagemagick pcmanfm
    openssh-server openssh-client libssh2-1-dev
    libsqlite3-dev libpq-dev postgresql postgresql-contrib plocate
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    sudo=sudo
else
    sudo=
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Packages such as openssh-server start their system service when installed; the tests start
# servers of their own and need none. Unless the machine already has a policy, one that says
# "no service starts" is in place for the install and removed afterwards.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
    $sudo chmod 755 "$policy"
    trap '$sudo rm -f "$policy"' EXIT
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null

# The tests and benchmarks start PostgreSQL servers of their own: the cluster Debian makes and
# starts when it installs postgresql is stopped again, so nothing comes to depend on it.
if [[ " ${missing[*]} " == *" postgresql "* ]] && command -v pg_lsclusters >/dev/null; then
    pg_lsclusters -h | while read -r version name _port status _rest; do
        if [ "$status" = online ]; then
            $sudo pg_ctlcluster "$version" "$name" stop || true
        fi
    done
fi
