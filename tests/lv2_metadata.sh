#!/usr/bin/env bash
# Loads the built bundle's metadata with lilv, as an LV2 host does, and checks that the
# plug-in is found under its URI with all eleven parameters, that its maintainer has a mailto:
# address, that the two-state switches are toggles and that every scale point sits at the
# plain value the plug-in takes.
set -euo pipefail

bundle="$1"
uri="$2"

path="$(mktemp -d)"
trap 'rm -rf "$path"' EXIT
mkdir "$path/lv2"
cp -r "$bundle" "$path/lv2/"
description="$path/lv2/$(basename "$bundle")/dsp.ttl"
failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

LV2_PATH="$path/lv2" lv2ls | grep -qx "$uri" || { echo "lv2ls does not list $uri"; exit 1; }
LV2_PATH="$path/lv2" lv2info -p "$path/description.ttl" "$uri" > /dev/null
info="$(LV2_PATH="$path/lv2" lv2info "$uri")"

writable="$(sed -n '/patch#writable/,/;/p' "$path/description.ttl" | grep -o "<$uri:[^>]*>" | sort)"
expected="$(printf '<%s:%s>\n' "$uri" Bass "$uri" Bias "$uri" Input "$uri" MicLine "$uri" Mid "$uri" Mix \
    "$uri" Output_20_20 "$uri" Phase "$uri" Power "$uri" Treble "$uri" Tube | sort)"
[ "$writable" = "$expected" ] || fail "unexpected parameters: $writable"

grep -Eq '^\s*Author Email:\s+mailto:support@quillmarsh.audio$' <<< "$info" \
    || fail "maintainer address is not a mailto: URI: $(grep 'Author Email' <<< "$info")"

# The parameters' own descriptions are not part of lv2info's output: read them as triples.
triples="$(serdi "$description")"
lv2="http://lv2plug.in/ns/lv2core#"
has() { grep -qxF "<$uri:$1> <$2> <$3> ." <<< "$triples"; }
scale_points() {
    awk -v subject="<$uri:$1>" -v point="<${lv2}scalePoint>" '
        $1 == subject && $2 == point { points[$3] = 1 }
        $2 ~ /rdf-schema#label>$/ { text = $0; sub(/^[^"]*"/, "", text); sub(/".*$/, "", text); label[$1] = text }
        $2 ~ /rdf-syntax-ns#value>$/ { number = $3; gsub(/"|\^\^.*$/, "", number); value[$1] = number }
        END { for (p in points) print label[p] "=" value[p] }' <<< "$triples" | sort | paste -sd ' '
}

for switch in Power:Off=0:On=1 Phase:Out=0:In=1 MicLine:Mic=0:Line=1 Bias:Low=0:High=1; do
    IFS=: read -r name off on <<< "$switch"
    has "$name" "http://www.w3.org/2000/01/rdf-schema#range" "http://lv2plug.in/ns/ext/atom#Bool" \
        || fail "$name is not typed as a Bool"
    has "$name" "${lv2}portProperty" "${lv2}toggled" || fail "$name is not a toggle"
    points="$(scale_points "$name")"
    [ "$points" = "$(printf '%s\n' "$off" "$on" | sort | paste -sd ' ')" ] || fail "$name scale points: $points"
done
points="$(scale_points Tube)"
[ "$points" = "Tube A=0 Tube B=1 Tube C=2" ] || fail "Tube scale points: $points"
has Tube "http://www.w3.org/2000/01/rdf-schema#range" "http://lv2plug.in/ns/ext/atom#Float" \
    || fail "Tube is not typed as a Float"

if ((failures > 0)); then
    exit 1
fi
echo "lv2info lists $uri with its eleven parameters, its switches as toggles and Tube's labels at 0, 1, 2"
