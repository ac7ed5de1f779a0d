#!/usr/bin/env bash
# Loads the built bundle's metadata with lilv, as an LV2 host does, and checks that the
# plug-in is found under its URI with all eleven parameters.
set -euo pipefail

bundle="$1"
uri="$2"

path="$(mktemp -d)"
trap 'rm -rf "$path"' EXIT
cp -r "$bundle" "$path/"

LV2_PATH="$path" lv2ls | grep -qx "$uri" || { echo "lv2ls does not list $uri"; exit 1; }
LV2_PATH="$path" lv2info -p "$path/description.ttl" "$uri" > /dev/null

writable="$(sed -n '/patch#writable/,/;/p' "$path/description.ttl" | grep -o "<$uri:[^>]*>" | sort)"
expected="$(printf '<%s:%s>\n' "$uri" Bass "$uri" Bias "$uri" Input "$uri" MicLine "$uri" Mid "$uri" Mix \
    "$uri" Output_20_20 "$uri" Phase "$uri" Power "$uri" Treble "$uri" Tube | sort)"

if [ "$writable" != "$expected" ]; then
    echo "unexpected parameters:"
    echo "$writable"
    exit 1
fi
echo "lv2info lists $uri with its eleven parameters"
