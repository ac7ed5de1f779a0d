# Sourced by the Ardour drivers: a private Ardour configuration (HOME and the XDG folders) in a
# folder of the caller's, never the user's, and the scan Ardour needs before it lists a VST3.
scanner=/usr/lib/ardour7/ardour-vst3-scanner

require_ardour() {
    for tool in ardour7-lua "$scanner"; do
        if ! command -v "$tool" > /dev/null; then
            echo "FAIL: $tool is missing: the DAW suite needs Debian's ardour package (scripts/setup installs it)"
            exit 1
        fi
    done
}

# private_home FOLDER
private_home() {
    export HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" XDG_CACHE_HOME="$1/home/.cache" \
        XDG_DATA_HOME="$1/home/.local/share" LV2_PATH="$1/home/.lv2"
    mkdir -p "$HOME/.vst3" "$LV2_PATH"
}

# install_vst3 BUNDLE: into the private ~/.vst3, scanned.
install_vst3() {
    cp -r "$1" "$HOME/.vst3/"
    # Ardour 7.3 takes a cache entry written in the same second as the module's mtime for stale
    # and then ignores the plug-in: give the copied bundle an mtime well before the scan.
    find "$HOME/.vst3" -exec touch -d "1 minute ago" {} +
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -q "$HOME/.vst3/$(basename "$1")"
}
