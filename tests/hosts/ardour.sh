#!/usr/bin/env bash
# Q-TARN as an LV2 or VST3 plug-in in Ardour 7, headless: a session is made with ardour7-lua,
# the plug-in gets non-default values through the host (an LV2 preset, or VST3 parameter
# changes), the session is saved, reopened and saved again, and must still hold all ten
# values; ardour7-export's render of a noise burst must equal qtarn-render's.
# With a PRESET (LV2 only), the values come from that factory preset, which Ardour finds by
# its label among the presets in the bundle, and the render to match is qtarn-render --preset.
# Usage: ardour.sh LV2|VST3 BUNDLE [PRESET]   (environment from tests/hosts/CMakeLists.txt)
source "$(dirname "$0")/lib.sh"

format=$1
bundle=$2
preset=${3:-}
test_name="ardour-$format${preset:+-preset}"
require ardour7-lua ardour7-export base64
[[ -d "$bundle" ]] || fail "no $format bundle at $bundle"

if [[ -n "$preset" ]]; then
    cp "$QTARN_PRESETS_DIR/standalone/$preset.state" "$work/plate.state" || fail "no factory preset $preset"
    # Mod at 0, for the reason given below.
    "$QTARN_HOSTTOOL" state "$work/unmodulated.state" --load "$work/plate.state" mod=0
    "$QTARN_HOSTTOOL" same-state "$work/plate.state" "$work/unmodulated.state" >/dev/null \
        || fail "$preset has modulation, so no render of it can match another"
    render_values=(--preset "$preset")
else
    # Mod at 0: the tank's modulation phase runs freely from the moment Ardour starts the
    # plug-in, which is not when the render starts.
    values=(type=PLATE predelay=20 decay=1.5 size=70 early=50 lowcut=80 highcut=12000 mod=0 width=80 mix=50)
    "$QTARN_HOSTTOOL" state "$work/plate.state" "${values[@]}"
    render_values=(--state "$work/plate.state")
fi
"$QTARN_HOSTTOOL" signal noise "$work/noise.wav" 1 2
frames=$((48000 * 325 / 100)) # lead, noise and tail: 0.25 + 1 + 2 s

load_preset()
{
    printf '%s\n' 'local pl = p:to_plugininsert ():plugin (0)' \
        "local preset = pl:preset_by_label (\"$1\")" \
        "assert (preset and preset.valid, \"Ardour does not list the preset $1\")" \
        "assert (pl:load_preset (preset), \"Ardour cannot load the preset $1\")"
}

# Ardour 7.3 finds the .vstpreset files but hangs loading one (see vst3-presets.sh).
[[ "$format" == LV2 || -z "$preset" ]] || fail "Ardour 7.3 cannot load VST3 preset files headless"

ardour_link "$format" "$bundle"
case "$format" in
    LV2)
        if [[ -n "$preset" ]]; then
            set_values=$(load_preset "$preset")
        else
            "$QTARN_HOSTTOOL" lv2state "$HOME/.lv2/qtarn-host-test.lv2" "$work/plate.state" "$QTARN_LV2_URI"
            set_values=$(load_preset "Q-TARN host test")
        fi
        ;;
    VST3)
        # VST3 parameters travel normalised; the processor itself says what each value is.
        set_values=$("$QTARN_HOSTTOOL" params "${values[@]}" | awk '{
            printf "assert (ARDOUR.LuaAPI.set_processor_param (p, %d, %s), \"cannot set %s\")\n", $1, $4, $2 }')
        ;;
esac

cat >"$work/create.lua" <<LUA
$(ardour_new_session_lua $format)
$set_values
s:save_state ("", false, false, false, false, false)
print ("CREATED")
close_session ()
LUA

ardour_session "$work/noise.wav" "$frames"

# What the reopened plug-in handed back to Ardour when it was saved again.
snapshot="$work/verb/reopened.ardour"
case "$format" in
    LV2)
        # The plug-in's state is in the state folder that the snapshot names.
        state_dir=$(grep -o 'state-dir="[^"]*"' "$snapshot" | head -n 1 | cut -d'"' -f2)
        [[ -n "$state_dir" ]] || fail "the reopened session names no LV2 state folder"
        state_ttl=$(find "$work/verb/plugins" -path "*/$state_dir/state.ttl" | head -n 1)
        [[ -f "$state_ttl" ]] || fail "no $state_dir/state.ttl in the session's plugins folder"
        grep -o ':StateString> "[^"]*"' "$state_ttl" | cut -d'"' -f2 >"$work/restored.txt"
        "$QTARN_HOSTTOOL" lv2decode "$work/restored.txt" "$work/restored.state"
        ;;
    VST3)
        grep -o '<chunk>[^<]*' "$snapshot" | head -n 1 | sed 's/<chunk>//' | base64 -d >"$work/restored.state" \
            || fail "the reopened session holds no readable VST3 state chunk"
        ;;
esac
result=$("$QTARN_HOSTTOOL" same-state "$work/plate.state" "$work/restored.state") \
    || fail "the reopened $format session lost values: $result"
log "$format reopened: $result"

retry export_render || fail "ardour7-export did not render the session"

"$QTARN_RENDER" --quiet "${render_values[@]}" "$work/noise.wav" "$work/render.wav" || fail "qtarn-render could not render $work/noise.wav"
# See README "Host tests" for the tolerance: single-precision delay-line reads.
result=$("$QTARN_HOSTTOOL" compare "$work/render.wav" "$work/ardour.wav" 1e-4) \
    || fail "Ardour's $format render differs from qtarn-render's: $result"
log "$format render: $result"
log "passed"
