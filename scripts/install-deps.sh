#!/usr/bin/env bash
# Installs the Debian 12 packages a command needs; only what is missing, with apt-get as root or
# through sudo.
#   install-deps.sh runtime   what a station PC needs to run the station (the package declares the same)
#   install-deps.sh build     runtime + what building needs
#   install-deps.sh test      build + what the tests and the demo need (the default)
# Further arguments are extra packages.
set -euo pipefail

runtime=(
    libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6
    libqt6sql6 libqt6sql6-psql  # the PostgreSQL driver of Qt Sql
    qt6-qpa-plugins             # the X11 platform plugin (and offscreen, eglfs, vnc...)
    libxcb1                     # the library asks the X server itself before Qt starts
    # (the package also brings qt6-wayland for Wayland sessions; runs here are on X or offscreen)
    libpq5 libcrypt1            # crypt_r: the role password against the plant's bcrypt hash
    fonts-dejavu-core
    alsa-utils                  # aplay: the station's sounds
    cups-client                 # lp: "TSPRN", the workstation's default printer, as raw jobs
    ca-certificates             # the system store that https service URLs are checked against
)
build=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev
    qt6-httpserver-dev qt6-websockets-dev  # fake services in the tests; Qt's HttpServer package needs WebSockets
    libpq-dev libcrypt-dev
    libxcb1-dev  # xcb_connect: the library checks the X display before Qt would end the host without one
    help2man     # the packages' manual pages, from each command's --help
)
test=(
    postgresql-15 postgresql-common  # the throwaway cluster (pg_virtualenv) and the demo's
    whois                            # mkpasswd: create-plant.sh hashes the role password before it reaches the server
    sqitch libdbd-pg-perl            # versioned changes of the plant database (db/sqitch) and its PostgreSQL driver
    cups-daemon                      # a private cupsd in the printing tests
    clang libclang-rt-14-dev         # the reader and answer fuzzers
    clang-tidy clang-format          # scripts/check-all.sh: static analysis and the format check
    xvfb                             # a real X display for the display check of the module tests
    openssl                          # a throwaway certificate for 127.0.0.1 in the trace tests
    lintian                          # Debian's check of the packages (test install)
)

group="test"
if [ $# -gt 0 ] && [[ "$1" =~ ^(runtime|build|test)$ ]]; then
    group="$1"
    shift
fi
packages=("${runtime[@]}")
[ "$group" = runtime ] || packages+=("${build[@]}")
[ "$group" = test ] && packages+=("${test[@]}")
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
