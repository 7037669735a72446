#!/usr/bin/env bash
# The host's bypass in Ardour 7, headless, for the LV2 (its lv2:enabled port) or the VST3 (its
# Bypass parameter): a sine plays through Q-TARN, bypass is automated on while it plays and off
# again in the silence after it, and the exported session must show the wet signal fading out
# without a step, the dry signal alone while bypassed, and no old tail coming back afterwards.
# Usage: ardour-bypass.sh LV2|VST3 BUNDLE   (environment from tests/hosts/CMakeLists.txt)
source "$(dirname "$0")/lib.sh"

format=$1
bundle=$2
test_name="ardour-bypass-$format"
require ardour7-lua ardour7-export
[[ -d "$bundle" ]] || fail "no $format bundle at $bundle"
ardour_link "$format" "$bundle"

"$QTARN_HOSTTOOL" signal sine "$work/sine.wav" 1.5 1.5
frames=$((48000 * 325 / 100)) # lead, sine and silence: 0.25 + 1.5 + 1.5 s
enter=1.5                     # bypass on while the sine plays
leave=2.25                    # and off again in the silence after it

case "$format" in
    LV2)
        require lv2info
        port=$(LV2_PATH="$HOME/.lv2:/usr/lib/lv2" lv2info "$QTARN_LV2_URI" \
            | awk '/^\tPort [0-9]+:/ { port = $2; sub(/:/, "", port) } /Designation:.*lv2core#enabled/ { print port }')
        [[ -n "$port" ]] || fail "lv2info shows no lv2:enabled port"
        find_bypass="Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, $port)"
        active=1 bypassed=0
        set_mix='for param in a:all_automatable_params ():iter () do
  local ac = a:automation_control (param, false)
  if ac:name () == "property-'"$QTARN_LV2_URI"':mix" then ac:set_value (50, PBD.GroupControlDisposition.NoGroup) end
end'
        ;;
    VST3)
        # The wrapper adds Bypass after the ten parameters.
        find_bypass="Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, 10)"
        active=0 bypassed=1
        set_mix="assert (ARDOUR.LuaAPI.set_processor_param (p, 9, 0.5), \"cannot set the mix\")"
        ;;
esac

cat >"$work/create.lua" <<LUA
$(ardour_new_session_lua $format)
local a = p:to_automatable ()
-- Mix 50 %, so that the reverb is plain to see before bypass.
$set_mix
local bypass = a:automation_control ($find_bypass, false)
assert (bypass, "Ardour has no bypass control for the plug-in")
if "$format" == "VST3" then assert (bypass:name () == "Bypass", "parameter 10 is " .. bypass:name ()) end
local list = bypass:alist ()
local function at (seconds) return Temporal.timepos_t (math.floor (seconds * 48000 + 0.5)) end
list:add (at (0), $active, false, false)
list:add (at ($enter - 1 / 48000), $active, false, false)
list:add (at ($enter), $bypassed, false, false)
list:add (at ($leave - 1 / 48000), $bypassed, false, false)
list:add (at ($leave), $active, false, false)
bypass:set_automation_state (ARDOUR.AutoState.Play)
s:save_state ("", false, false, false, false, false)
print ("CREATED")
close_session ()
LUA

ardour_session "$work/sine.wav" "$frames"

retry export_render || fail "ardour7-export did not render the session"
result=$("$QTARN_HOSTTOOL" bypass-check "$work/sine.wav" "$work/ardour.wav" "$enter" "$leave") \
    || fail "bypass in Ardour's $format render: $result"
log "$format bypass: $result"
log "passed"
