#!/usr/bin/env bash
# What Ardour 7 does with Q-TARN's LV2 controls, headless:
# - Ardour's ten parameter controls carry the plug-in's ranges and defaults (what its generic
#   controls and automation lanes offer, and where "reset" takes them);
# - the Type values the bundle lists for "GATED" and "PLATE" (read with sordi, as hosts' lilv
#   reads them) make the plug-in a gated reverb and a plate when Ardour sets them, and values
#   set through Ardour are what the plug-in holds after the session is reopened.
# The values Ardour 7.3 displays for these controls are logged, not checked: it shows only
# values it set itself in this run, never what the plug-in reports (see README "Host tests").
# Usage: ardour-lv2-controls.sh BUNDLE   (environment from tests/hosts/CMakeLists.txt)
source "$(dirname "$0")/lib.sh"

bundle=$1
require ardour7-lua sordi
[[ -d "$bundle" ]] || fail "no LV2 bundle at $bundle"
ardour_link LV2 "$bundle"

# The value of a Type scale point, by its label, as the bundle states it.
sordi -o ntriples "$bundle/dsp.ttl" "file://$bundle/dsp.ttl" >"$work/dsp.nt" 2>/dev/null \
    || fail "sordi cannot read dsp.ttl"
type_value()
{
    awk -v type="<$QTARN_LV2_URI:type>" -v want="\"$1\"" '
        $1 == type && $2 == "<http://lv2plug.in/ns/lv2core#scalePoint>" { node[$3] = 1 }
        $2 == "<http://www.w3.org/2000/01/rdf-schema#label>" { label[$1] = $3 }
        $2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>" { v = $3; sub(/\^\^.*/, "", v); gsub(/"/, "", v); value[$1] = v }
        END { for (n in node) if (label[n] == want) print value[n] }' "$work/dsp.nt"
}
plate=$(type_value PLATE)
gated=$(type_value GATED)
[[ -n "$plate" && -n "$gated" ]] || fail "the bundle lists no PLATE or GATED type"

# Prints every parameter control of the plug-in as Ardour holds it: "SHOWN id value".
show_lua='local function show (p)
  local a = p:to_automatable ()
  for param in a:all_automatable_params ():iter () do
    local ac = a:automation_control (param, false)
    local id = ac:name ():match ("^property%-.*:([%w]+)$")
    if id then
      local d = ac:desc ()
      print (string.format ("SHOWN %s %.6g", id, ac:get_value ()))
      print (string.format ("RANGE %s %.6g %.6g %.6g", id, d.lower, d.upper, d.normal))
    end
  end
end
local function control (p, id)
  local a = p:to_automatable ()
  for param in a:all_automatable_params ():iter () do
    local ac = a:automation_control (param, false)
    if ac:name () == "property-'"$QTARN_LV2_URI"':" .. id then return ac end
  end
  assert (false, "Ardour has no control for " .. id)
end
-- The engine runs the plug-in meanwhile; what it reports reaches the controls.
local function settle () ARDOUR.LuaAPI.usleep (1500000) end'

cat >"$work/create.lua" <<LUA
$show_lua
$(ardour_new_session_lua LV2)
settle ()
print ("ADDED")
show (p)

control (p, "type"):set_value ($gated, PBD.GroupControlDisposition.NoGroup)
settle ()
s:save_state ("gated", false, false, false, false, false)
control (p, "type"):set_value ($plate, PBD.GroupControlDisposition.NoGroup)
control (p, "decay"):set_value (5, PBD.GroupControlDisposition.NoGroup)
control (p, "mix"):set_value (50, PBD.GroupControlDisposition.NoGroup)
control (p, "mod"):set_value (0, PBD.GroupControlDisposition.NoGroup)
settle ()

s:save_state ("", false, false, false, false, false)
print ("CREATED")
close_session ()
LUA

cat >"$work/reopen.lua" <<LUA
$show_lua
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the dummy audio engine does not start")
local s = load_session ("$work/verb", "verb")
assert (s, "cannot reopen the session")
settle ()
local p = s:route_by_name ("verb"):nth_plugin (0)
assert (not p:isnil (), "the reopened session has no plug-in on its track")
print ("REOPENED")
show (p)
s:save_state ("reopened", false, false, false, false, false)
print ("SAVED")
close_session ()
LUA

# What Ardour holds for each control after the marker line of a log, in layout order:
# shown KIND LOG MARKER, KIND being SHOWN (the value) or RANGE (minimum maximum default).
shown()
{
    local kind=$1 log=$2 marker=$3 id out=""
    for id in type predelay decay size early lowcut highcut mod width mix; do
        out+="$id=$(sed -n "/^$marker\$/,\$p" "$log" | awk -v id="$id" -v kind="$kind" '$1 == kind && $2 == id { $1 = $2 = ""; sub(/^ +/, ""); gsub(/ /, "/"); print; exit }') "
    done
    echo "$out"
}

retry run_lua create CREATED || fail "ardour7-lua could not make the session"
ranges="type=0/5/1 predelay=0/250/12 decay=0.2/20/2.2 size=0/100/60 early=0/100/35 lowcut=20/1000/120 highcut=1000/20000/9000 mod=0/100/30 width=0/100/100 mix=0/100/30 "
got=$(shown RANGE "$work/create.log" ADDED)
[[ "$got" == "$ranges" ]] || fail "Ardour's controls do not carry the plug-in's ranges and defaults: $got"
log "Ardour 7.3 displays on adding: $(shown SHOWN "$work/create.log" ADDED)"

retry run_lua reopen SAVED || fail "ardour7-lua could not reopen and save the session"
log "Ardour 7.3 displays after reopening: $(shown SHOWN "$work/reopen.log" REOPENED)"

# What the plug-in itself held in each snapshot: the Type list's GATED and PLATE values made
# it a gated reverb and then a plate.
plugin_state()
{
    local snapshot=$1 out=$2 state_dir state_ttl
    state_dir=$(grep -o 'state-dir="[^"]*"' "$work/verb/$snapshot.ardour" | head -n 1 | cut -d'"' -f2)
    state_ttl=$(find "$work/verb/plugins" -path "*/$state_dir/state.ttl" | head -n 1)
    [[ -f "$state_ttl" ]] || fail "no $state_dir/state.ttl for the $snapshot snapshot"
    grep -o ':StateString> "[^"]*"' "$state_ttl" | cut -d'"' -f2 >"$work/$snapshot.txt"
    "$QTARN_HOSTTOOL" lv2decode "$work/$snapshot.txt" "$out"
}
plugin_state gated "$work/gated.state"
"$QTARN_HOSTTOOL" state "$work/expected-gated.state" type=GATED
result=$("$QTARN_HOSTTOOL" same-state "$work/expected-gated.state" "$work/gated.state") \
    || fail "the Type list's GATED value ($gated) set through Ardour does not make a gated reverb: $result"
plugin_state reopened "$work/reopened.state"
"$QTARN_HOSTTOOL" state "$work/expected.state" type=PLATE decay=5 mix=50 mod=0
result=$("$QTARN_HOSTTOOL" same-state "$work/expected.state" "$work/reopened.state") \
    || fail "the Type list's PLATE value ($plate) and the other values set through Ardour are not what the plug-in holds: $result"

log "passed"
