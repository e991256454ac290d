#!/usr/bin/env bash
# Installs the Debian 12 packages the station needs to build, test and run its demo.
# Only what is missing is installed; runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libqt6sql6-psql qt6-serialport-dev qt6-httpserver-dev qt6-websockets-dev
    libpq-dev postgresql-15 postgresql-contrib postgresql-common
    libcrypt-dev  # crypt_r: the role password against the plant's bcrypt hash
    whois         # mkpasswd: create-plant.sh hashes the role password before it reaches the server
    sqitch libdbd-pg-perl  # versioned changes of the plant database (db/sqitch) and its PostgreSQL driver
    clang libclang-rt-14-dev
    fonts-dejavu-core xauth xvfb
    alsa-utils  # aplay: the station's sounds
    cups-client  # lp: "TSPRN", the workstation's default printer, as raw jobs
    cups-daemon  # a private cupsd in the printing tests
)
[ $# -gt 0 ] && packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
