#!/usr/bin/env bash
# Runs the README's GNU parallel recipes on this machine, as written there (the several-machine
# one with this machine as its only login), and checks every print against a render of the
# same take by the renderer alone.
#   batch_recipe.sh <README.md> <folder of varnel12-render>
set -euo pipefail

readme="$1"
export PATH="$2:$PATH"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" # parallel keeps its own files there
mkdir -p "$HOME" "$work/takes"
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A mono 16-bit WAV of `samples` samples of noise at `rate` (perl comes with parallel).
wav() {
    local bytes=$(($2 * 2))
    perl -e 'print pack ("A4VA4A4VvvVVvvA4V", "RIFF", 36 + $ARGV[0], "WAVE", "fmt ", 16, 1, 1, $ARGV[1], 2 * $ARGV[1], 2, 16, "data", $ARGV[0])' \
        "$bytes" "$3" > "$1"
    head -c "$bytes" /dev/urandom >> "$1"
}

wav "takes/verse 1.wav" 24000 48000
wav takes/verse-2.wav 30000 48000
wav takes/chorus.wav 20000 44100
wav takes/bridge.wav 9000 96000
wav takes/outro.wav 12000 48000

# The code blocks of the README's batch section, continued lines joined.
recipes="$(awk '/^## / { section = /^## Batches/ } section && /^```/ { inside = ! inside; next } section && inside' "$readme" \
    | sed -e ':join' -e '/\\$/ { N; s/\\\n *//; b join }' | grep '^parallel ')"
[ "$(echo "$recipes" | wc -l)" -eq 2 ] || fail "expected two parallel recipes in the README, found: $recipes"

# Each take alone, by a fresh renderer, as each job of parallel is.
mkdir reference
for take in takes/*.wav; do
    varnel12-render "$take" "reference/${take#takes/}" --preset "Dense Vocals" --set Mix=80%
done

check() {
    local takes prints
    takes="$(cd takes && ls)"
    prints="$(cd printed && ls)"
    [ "$takes" = "$prints" ] || fail "$1: printed [$prints] for takes [$takes]"
    for take in takes/*.wav; do
        cmp -s "reference/${take#takes/}" "printed/${take#takes/}" || fail "$1: printed/${take#takes/} differs"
    done
}

while IFS= read -r recipe; do
    rm -rf printed
    mkdir -p printed
    local_recipe="$(echo "$recipe" | sed 's/--sshlogin [^ ]*/--sshlogin :/')"
    bash -c "$local_recipe" 2> errors.txt || fail "'$local_recipe' failed: $(cat errors.txt)"
    check "$local_recipe"
done <<< "$recipes"

echo "both recipes printed every take exactly as the renderer alone does"
