#!/usr/bin/env bash
# Measures every factory preset through qtarn-render and prints one line each: the decay time
# (RT60 of the wet impulse response, from Schroeder's integral fitted between -5 and -25 dB;
# for GATED it shows the gate, not the set decay) and the tone (the spectral centroid of that
# response), then on each dry reference (speech from espeak-ng, a drum loop and a sustained
# chord made with sox) the RMS level of the wet part of the output at the preset's own mix
# (K-weighted as loudness meters weigh it, ungated) and the output's peak, in dB relative to
# full scale, over the reference plus two seconds of tail. Not a test: the figures to check
# when presets change. The wet levels on one reference should lie within 3 dB of each other;
# the last lines give each spread.
# Usage: bash scripts/presets.sh [WORK_DIR]   (the references and renders stay there if given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target qtarn-render qtarn-presets >/dev/null
render="$build/bin/qtarn-render"
measure="$build/bin/qtarn-presets"

if (($#)); then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
cd "$work"

# The references: 48 kHz stereo, peaks at -3 dBFS, the same noise on every run.
sox() { command sox -R "$@"; }
espeak-ng -s 150 -w speech-raw.wav \
  "Every reverb needs a dry voice to test it. This is that voice, reading a few plain sentences at an even pace, with pauses between them."
sox speech-raw.wav -r 48000 -c 2 -b 24 speech.wav norm -3

sox -n -r 48000 -c 1 kick-body.wav synth 0.15 sine 110:50 fade q 0.001 0.15 0.14 vol 0.6
sox -n -r 48000 -c 1 kick-click.wav synth 0.004 noise highpass 2000 vol 0.3
sox -m -v 1 kick-body.wav -v 1 kick-click.wav kick.wav
sox -n -r 48000 -c 1 snare-noise.wav synth 0.2 noise highpass 200 lowpass 6000 fade q 0.001 0.2 0.19
sox -n -r 48000 -c 1 snare-tone.wav synth 0.1 sine 190 fade q 0.001 0.1 0.09
sox -m snare-noise.wav snare-tone.wav snare.wav
sox -n -r 48000 -c 1 hat.wav synth 0.05 noise highpass 7000 fade q 0.001 0.05 0.045 vol 0.25
sox -n -r 48000 -c 1 rest.wav trim 0 0.25
steps=()
for step in $(seq 0 15); do # two bars of eighths at 120 bpm
  parts=(-v 1 rest.wav -v 1 hat.wav)
  case $((step % 8)) in
    0 | 3) parts+=(-v 1 kick.wav) ;;
    4) parts+=(-v 1 snare.wav) ;;
  esac
  sox -m "${parts[@]}" "step$step.wav" trim 0 0.25 2>/dev/null # a hat and a kick together clip, then normalised below
  steps+=("step$step.wav")
done
sox "${steps[@]}" drums-mono.wav
sox drums-mono.wav -c 2 -b 24 drums.wav norm -3

sox -n -r 48000 -b 24 chord.wav synth 3 sawtooth 220 sawtooth 277.18 sawtooth 329.63 sawtooth 440 \
  remix 1,2,3,4 1,2,3,4 lowpass 3000 fade 0.05 3 0.3 norm -3

references=(speech drums chord)
printf '%-16s %-8s %4s %6s %6s' preset type mix rt60 tone
for ref in "${references[@]}"; do printf ' %14s' "$ref wet/peak"; done
printf '\n'

declare -A lowest highest
while IFS=$'\t' read -r name type mix _; do
  "$render" --quiet --preset "$name" --mix 100 --impulse --length 0.001 --tail 20 ir.wav
  read -r rt60 tone < <("$measure" ir ir.wav)
  printf '%-16s %-8s %4s %6s %6s' "$name" "$type" "$mix" "$rt60" "$tone"
  for ref in "${references[@]}"; do
    "$render" --quiet --preset "$name" --tail 2 "$ref.wav" out.wav
    read -r wet peak < <("$measure" level "$ref.wav" out.wav "$name" 2>/dev/null)
    printf ' %7s %6s' "$wet" "$peak"
    if [[ -z "${lowest[$ref]:-}" ]] || awk "BEGIN { exit !($wet < ${lowest[$ref]}) }"; then lowest[$ref]=$wet; fi
    if [[ -z "${highest[$ref]:-}" ]] || awk "BEGIN { exit !($wet > ${highest[$ref]}) }"; then highest[$ref]=$wet; fi
  done
  printf '\n'
done < <("$measure" table)

for ref in "${references[@]}"; do
  printf 'wet level spread on %s: %s to %s dBFS, %s dB\n' "$ref" "${lowest[$ref]}" "${highest[$ref]}" \
    "$(awk "BEGIN { printf \"%.1f\", ${highest[$ref]} - ${lowest[$ref]} }")"
done
