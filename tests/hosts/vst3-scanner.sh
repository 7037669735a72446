#!/usr/bin/env bash
# Smoke test of the VST3 module with Ardour's scanner: it loads the bundle, reads the factory
# and must find one effect named Q-TARN by Hesk, stereo in and out, under its fixed class id.
# Usage: vst3-scanner.sh BUNDLE
source "$(dirname "$0")/lib.sh"

bundle=$1
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[[ -x "$scanner" ]] || fail "$scanner is missing (bash scripts/setup.sh installs ardour)"
[[ -d "$bundle" ]] || fail "no VST3 bundle at $bundle"

LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -v "$bundle" >"$work/scan.log" 2>&1 \
    || { cat "$work/scan.log" >&2; fail "the scanner exits with an error"; }

expect()
{
    grep -qE "$1" "$work/scan.log" || { cat "$work/scan.log" >&2; fail "the scan shows no $2"; }
}
expect "Found Plugin: Q-TARN" "plug-in named Q-TARN"
expect 'uid="ABCDEF019182FAEB4865736B5174726E"' "class id ABCDEF019182FAEB4865736B5174726E"
expect 'vendor="Hesk"' "vendor Hesk"
expect 'category="Fx\|Reverb"' "category Fx|Reverb"
expect 'n_inputs="2" n_outputs="2"' "stereo input and output"
expect 'n_midi_inputs="0" n_midi_outputs="0"' "MIDI-free buses"
log "passed: $(grep -o '<VST3Info [^>]*' "$work/scan.log" | cut -c1-120)"
