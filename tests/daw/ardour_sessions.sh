#!/usr/bin/env bash
# Drives headless Ardour 7 sessions with the built VST3 and LV2, as an engineer would use them,
# each step in a fresh Ardour process with the "None (Dummy)" backend and a private
# configuration in a temporary folder. For each format it shows:
#   discovery         a fresh configuration lists the plug-in (a VST3 once ardour-vst3-scanner ran)
#   latency           Ardour compensates 32 samples
#   presets           the thirteen factory presets, by name
#   early preset      a preset picked right after insertion, or before it, is what the plug-in saves
#   host sees values  Ardour's controls show the plug-in's values after the preset and after reopening
#   values moved      values set from Ardour's controls (a switch, the tube, a knob) reach the plug-in
#   session reopen    a session reopened in a fresh process saves the same values again
#   bounce            the track bounced through the plug-in equals varnel12-render of the
#                     recorded signal from the first sample, its residual at least 90 dB below it
# (No export check: Ardour 7.3's own export code crashes now and then in this set-up, in
# ExportGraphBuilder::reset, also with only Ardour's own plug-ins in the session.)
# Usage: ardour_sessions.sh VST3_BUNDLE LV2_BUNDLE VARNEL12_RENDER [VST3|LV2]...
set -euo pipefail

vst3="$(cd "$1" && pwd)"
lv2="$(cd "$2" && pwd)"
render="$3"
shift 3
formats=("$@")
[ $# -gt 0 ] || formats=(VST3 LV2)
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
preset="Smooth Organ"
source "$here/private_ardour.sh"
require_ardour

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
private_home "$work"
install_vst3 "$vst3"
cp -r "$lv2" "$LV2_PATH/"

"$render" --list-presets > "$work/presets.txt"
# The preset's values as the plug-in itself saves them; a moment of silence is input enough.
python3 -c 'import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000); w.writeframes(bytes(256))' "$work/silence.wav"
"$render" "$work/silence.wav" "$work/preset.wav" --preset "$preset" --save-state "$work/preset.state" > /dev/null

touch "$work/results"
# Runs one step in a fresh Ardour process: its check lines go to the output and the results,
# Ardour's own chatter to a log that is shown only when the step fails.
step() {
    local format="$1" log="$work/step.log"
    shift
    local status=0
    timeout 120 "$@" > "$log" 2>&1 || status=$?
    grep '^varnel12: ' "$log" | tee -a "$work/results" || true
    [ "$status" -eq 0 ] && return 0
    echo "varnel12: FAIL $format step '$3' did not finish (status $status); Ardour's output:" | tee -a "$work/results"
    tail -n 30 "$log"
    return 1
}

for format in "${formats[@]}"; do
    dir="$work/$format"
    session=(ardour7-lua "$here/session.lua")
    step "$format" "${session[@]}" create "$format" "$dir" "$preset" "$work/preset.state" "$work/presets.txt" || continue
    "$render" "$dir/signal.wav" "$dir/expected.wav" --state "$dir/created.state" --float > /dev/null
    step "$format" "${session[@]}" reopen "$format" "$dir" "$work/preset.state" || continue
    step "$format" "${session[@]}" compare "$format" bounce "$dir/expected.wav" "$dir/bounce.wav" || true
done

# Ardour 7.3 shows an LV2 parameter's control at the value Ardour itself last sent: it takes in
# the values a plug-in reports (patch:Set) but hands them to no control, and its generic editor
# follows path properties only. Those checks are shown, and not counted while hosts are so.
host_limit='^varnel12: FAIL LV2 host sees values'
limited="$(grep -cE "$host_limit" "$work/results" || true)"
passed="$(grep -c '^varnel12: PASS ' "$work/results" || true)"
failed="$(grep -vE "$host_limit" "$work/results" | grep -c '^varnel12: FAIL ' || true)"
echo "Ardour sessions: $passed checks passed, $failed failed, $limited not counted (Ardour 7.3 shows no LV2 values a plug-in reports)"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
