#!/usr/bin/env bash
# The factory presets as LV2 hosts find them, read through lilv (lv2info): every preset
# qtarn-render knows is listed with its label; each one's state in the bundle is exactly the
# preset's state file; lv2_validate finds no error in the presets' Turtle or their manifest
# entries. (Loading one into a host is hosts.lv2-ardour-preset.)
# Usage: lv2-presets.sh BUNDLE   (environment from tests/hosts/CMakeLists.txt)
source "$(dirname "$0")/lib.sh"

bundle=$1
require lv2info lv2_validate
[[ -f "$bundle/presets.ttl" ]] || fail "no presets.ttl in $bundle"
mkdir -p "$HOME/.lv2"
ln -s "$bundle" "$HOME/.lv2/Q-TARN.lv2"
export LV2_PATH="$HOME/.lv2"

"$QTARN_RENDER" --list-presets | sort >"$work/expected.txt"
[[ -s "$work/expected.txt" ]] || fail "qtarn-render lists no presets"
lv2info "$QTARN_LV2_URI" >"$work/lv2info.log" 2>&1 || fail "lv2info does not know $QTARN_LV2_URI"
# The labels follow "Presets:", one an indented line. The framework's own unnamed program
# preset may be listed too, with an empty label.
awk '/^\tPresets:/ { listing = 1; next }
     listing && /^\t / { sub(/^\t +/, ""); if ($0 != "") print; next }
     listing { exit }' "$work/lv2info.log" | sort >"$work/listed.txt"
diff "$work/expected.txt" "$work/listed.txt" >"$work/labels.log" \
    || fail "lv2info lists other presets than qtarn-render: $(tr '\n' ' ' <"$work/labels.log")"
log "lv2info lists all $(wc -l <"$work/listed.txt") presets with their labels"

# Each preset's state string, beside its label, decodes to the state file of that preset.
awk -F'"' '/rdfs:label/ { label = $2 } /:StateString> "/ { print label "\t" $2 }' "$bundle/presets.ttl" >"$work/states.txt"
[[ $(wc -l <"$work/states.txt") -eq $(wc -l <"$work/expected.txt") ]] || fail "presets.ttl holds another number of states"
while IFS=$'\t' read -r label text; do
    printf '%s' "$text" >"$work/text.txt"
    "$QTARN_HOSTTOOL" lv2decode "$work/text.txt" "$work/decoded.state"
    cmp -s "$work/decoded.state" "$QTARN_PRESETS_DIR/standalone/$label.state" \
        || fail "the LV2 state of $label is not its state file"
done <"$work/states.txt"
log "every LV2 preset's state is its state file"

# The framework's own Turtle has errors of its own; only ours are judged here.
lv2_validate "$bundle"/*.ttl >"$work/validate.log" 2>&1 || true
ours=$(awk '/^error:/ { if (block ~ /\/preset\/|StateString/) n++; block = "" } { block = block $0 "\n" }
            END { if (block ~ /\/preset\/|StateString/) n++; print n + 0 }' "$work/validate.log")
((ours == 0)) || fail "lv2_validate finds $ours errors in the presets' Turtle (see $work/validate.log)"
log "lv2_validate: no errors in the presets' Turtle"
log "passed"
