#!/usr/bin/env bash
# The built LV2 bundle as hosts read it: lv2_validate checks every Turtle file in it against
# the LV2 schemas (any error fails), and lilv (lv2info, sordi) must see a reverb-class plug-in
# with no blank preset, a Type list valued 0 to 5 and units on the continuous parameters.
# Usage: lv2-validate.sh BUNDLE   (environment from tests/hosts/CMakeLists.txt)
source "$(dirname "$0")/lib.sh"

bundle=$1
require lv2_validate sord_validate sordi lv2info
[[ -f "$bundle/manifest.ttl" ]] || fail "no LV2 bundle at $bundle"

lv2_validate "$bundle"/*.ttl >"$work/validate.log" 2>&1 || true
if grep -q '^error:' "$work/validate.log" || ! grep -q '^Found 0 errors' "$work/validate.log"; then
    grep -v '^Skipping' "$work/validate.log" >&2
    fail "lv2_validate finds errors in the bundle"
fi

# The system's LV2 bundles define the classes; ours is seen through a link of its own.
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Q-TARN.lv2"
LV2_PATH="$work/lv2:/usr/lib/lv2" lv2info "$QTARN_LV2_URI" >"$work/lv2info.log" 2>&1 \
    || { cat "$work/lv2info.log" >&2; fail "lv2info cannot read the plug-in"; }
grep -qP '^\tClass:\s+Reverb Plugin$' "$work/lv2info.log" || fail "hosts do not file the plug-in under reverbs"
# lv2info lists one preset a line under "Presets:", each indented to the column after it.
if sed -n '/^\tPresets:/,/^$/p' "$work/lv2info.log" | tail -n +2 | grep -qP '^\t {9}\s*$'; then
    fail "a preset has an empty label"
fi

# The Type list, read as RDF: label and value of each scale point of the type parameter.
sordi -o ntriples "$bundle/dsp.ttl" "file://$bundle/dsp.ttl" >"$work/dsp.nt" 2>"$work/sordi.log" \
    || { cat "$work/sordi.log" >&2; fail "sordi cannot read dsp.ttl"; }
lv2=http://lv2plug.in/ns/lv2core
points=$(awk -v type="<$QTARN_LV2_URI:type>" -v sp="<$lv2#scalePoint>" '
    $1 == type && $2 == sp { node[$3] = 1 }
    $2 == "<http://www.w3.org/2000/01/rdf-schema#label>" { label[$1] = $3 }
    $2 == "<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>" { value[$1] = $3 }
    END { for (n in node) { v = value[n]; sub(/\^\^.*/, "", v); gsub(/"/, "", v); l = label[n]; gsub(/"/, "", l); print v, l } }
' "$work/dsp.nt" | sort -n | tr '\n' ' ')
[[ "$points" == "0 ROOM 1 HALL 2 CHAMBER 3 PLATE 4 DARK 5 GATED " ]] \
    || fail "the Type scale points are not 0 to 5 in order: $points"

units=$(awk -v base="<$QTARN_LV2_URI:" '
    $2 == "<http://lv2plug.in/ns/extensions/units#unit>" && index($1, base) == 1 {
        id = substr($1, length(base) + 1); sub(/>$/, "", id)
        u = $3; sub(/.*#/, "", u); sub(/>$/, "", u); print id "=" u }
' "$work/dsp.nt" | sort | tr '\n' ' ')
[[ "$units" == "decay=s early=pc highcut=hz lowcut=hz mix=pc mod=pc predelay=ms size=pc width=pc " ]] \
    || fail "the parameters' units are not as expected: $units"
log "passed: no validator error, class Reverb Plugin, Type points $points"
