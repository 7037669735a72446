#!/usr/bin/env bash
# Every factory .vstpreset loaded into the VST3 bundle by a VST3 host (the framework's own
# hosting, through the VST3 SDK's preset reader): the state the plug-in reports afterwards
# holds the preset's ten values. (Ardour 7.3 cannot be that host: its headless session hangs
# in restartComponent when a plug-in built with the framework reports new values while Ardour
# loads a preset file.)
# Usage: vst3-presets.sh BUNDLE VST3PRESET_TOOL   (environment from tests/hosts/CMakeLists.txt)
source "$(dirname "$0")/lib.sh"

bundle=$1
host=$2
[[ -d "$bundle" ]] || fail "no VST3 bundle at $bundle"
count=0
while IFS= read -r name; do
    preset="$QTARN_PRESETS_DIR/vst3/$name.vstpreset"
    [[ -f "$preset" ]] || fail "no $preset"
    timeout 60 "$host" "$bundle" "$preset" "$work/loaded.state" >"$work/host.log" 2>&1 \
        || fail "the VST3 host could not load $name: $(tail -n 1 "$work/host.log")"
    result=$("$QTARN_HOSTTOOL" same-state "$QTARN_PRESETS_DIR/standalone/$name.state" "$work/loaded.state") \
        || fail "$name loaded as other values: $result"
    count=$((count + 1))
done < <("$QTARN_RENDER" --list-presets)
((count > 0)) || fail "qtarn-render lists no presets"
log "all $count .vstpreset files load with their ten values"
log "passed"
