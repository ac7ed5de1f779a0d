#!/usr/bin/env bash
# scripts/install and --uninstall into a temporary HOME: whole bundles in place, an older copy
# replaced whole, a failed copy leaving the old one alone, nothing left under temporary names.
#   install_test.sh <repository> <build folder> <LV2 URI>
set -euo pipefail

root="$1"
export VARNEL12_BUILD_DIR="$2"
uri="$3"
artefacts="$VARNEL12_BUILD_DIR/Varnel12_artefacts/Release"

HOME="$(mktemp -d)"
export HOME
trap 'rm -rf "$HOME"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Only the installed names: no temporary folder or file may stay behind.
only_installed() {
    local found
    found="$(cd "$HOME" && find .vst3 .lv2 .local/bin -mindepth 1 -maxdepth 1 2>/dev/null | sort | tr '\n' ' ')"
    [ "$found" = "$1" ] || fail "expected '$1' in HOME, found '$found'"
}

same_as_built() {
    diff -r "$artefacts/VST3/Varnel-12.vst3" "$HOME/.vst3/Varnel-12.vst3" > /dev/null || fail "VST3 bundle differs from the build"
    diff -r "$artefacts/LV2/Varnel-12.lv2" "$HOME/.lv2/Varnel-12.lv2" > /dev/null || fail "LV2 bundle differs from the build"
    cmp -s "$VARNEL12_BUILD_DIR/tools/render/varnel12-render" "$HOME/.local/bin/varnel12-render" || fail "renderer differs"
}

installed=".local/bin/varnel12-render .lv2/Varnel-12.lv2 .vst3/Varnel-12.vst3 "

# A first install into an empty HOME: complete bundles that a host and the shell can use.
"$root/scripts/install" > /dev/null
same_as_built
only_installed "$installed"
LV2_PATH="$HOME/.lv2" lv2ls | grep -qx "$uri" || fail "lv2ls does not find the installed bundle"
"$HOME/.local/bin/varnel12-render" --list-presets | grep -q "Buss Revival" || fail "the installed renderer does not run"

# Over an older copy: a file only the old bundle had goes with it.
touch "$HOME/.vst3/Varnel-12.vst3/Contents/stale" "$HOME/.lv2/Varnel-12.lv2/stale.ttl"
echo "old" > "$HOME/.local/bin/varnel12-render"
"$root/scripts/install" > /dev/null
same_as_built
only_installed "$installed"

# A bundle installed as a link to a folder of the user's: the link is replaced, the folder kept.
mkdir "$HOME/own.lv2"
touch "$HOME/own.lv2/keep.ttl"
rm -rf "$HOME/.lv2/Varnel-12.lv2"
ln -s "$HOME/own.lv2" "$HOME/.lv2/Varnel-12.lv2"
"$root/scripts/install" > /dev/null
[ ! -L "$HOME/.lv2/Varnel-12.lv2" ] || fail "the link is still there"
[ -e "$HOME/own.lv2/keep.ttl" ] || fail "install removed what a link pointed to"
rm -rf "$HOME/own.lv2"
same_as_built
only_installed "$installed"

# A copy that fails halfway (a file size limit stops it inside the plug-in's library) leaves
# the installed bundle whole and removes its partial copy.
touch "$HOME/.vst3/Varnel-12.vst3/Contents/marker"
if (ulimit -f 64 && trap '' XFSZ && "$root/scripts/install") > /dev/null 2>&1; then
    fail "install reported success although its copy failed"
fi
[ -e "$HOME/.vst3/Varnel-12.vst3/Contents/marker" ] || fail "a failed install touched the installed bundle"
rm "$HOME/.vst3/Varnel-12.vst3/Contents/marker"
same_as_built
only_installed "$installed"

# Bad options change nothing.
set +e
"$root/scripts/install" --bogus > /dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || fail "an unknown option gave exit $status, not 2"
same_as_built

"$root/scripts/install" --uninstall > /dev/null
only_installed ""
"$root/scripts/install" --uninstall > /dev/null || fail "a second uninstall failed"
echo "install and uninstall work in a temporary HOME"
