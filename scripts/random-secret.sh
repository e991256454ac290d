#!/usr/bin/env bash
# Prints a random secret of exactly LENGTH characters drawn from ALPHABET (a tr set, e.g. 'A-Z0-9').
#   scripts/random-secret.sh LENGTH ALPHABET
set -euo pipefail
[ $# -eq 2 ] && [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "uso: $0 COMPRIMENTO ALFABETO" >&2; exit 2; }
length=$1
alphabet=$2
secret=""
# tr keeps only the alphabet's share of the random bytes: read until there are enough.
while [ "${#secret}" -lt "$length" ]; do
    secret+="$(head -c 256 /dev/urandom | LC_ALL=C tr -dc "$alphabet")"
done
printf '%s\n' "${secret:0:$length}"
