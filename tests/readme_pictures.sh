#!/usr/bin/env bash
# Every picture the README shows is in git (so a fresh clone and the code host show it) and
# small enough to keep there.
#   readme_pictures.sh <repository>
set -euo pipefail
cd "$1"

pictures="$(grep -o '!\[[^]]*\]([^)]*)' README.md | sed 's/.*(\(.*\))/\1/')"
[ -n "$pictures" ] || { echo "FAIL: the README shows no pictures"; exit 1; }

for picture in $pictures; do
    git ls-files --error-unmatch "$picture" > /dev/null 2>&1 || { echo "FAIL: $picture is not in git"; exit 1; }
    size="$(stat -c %s "$picture")"
    [ "$size" -lt 300000 ] || { echo "FAIL: $picture has $size bytes"; exit 1; }
    echo "$picture: $size bytes"
done
