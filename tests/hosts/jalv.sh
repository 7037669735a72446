#!/usr/bin/env bash
# Q-TARN's LV2 bundle in jalv on a private dummy JACK server, with Dragonfly Hall Reverb
# running in the same session. An impulse and a noise burst go through both; Q-TARN's output
# must equal qtarn-render's for the same state, and Dragonfly's must be a reverb tail.
# Usage: jalv.sh LV2_BUNDLE   (environment from tests/hosts/CMakeLists.txt)
source "$(dirname "$0")/lib.sh"

bundle=$1
dragonfly_uri=https://github.com/michaelwillis/dragonfly-reverb
require jalv lv2info
[[ -f "$bundle/manifest.ttl" ]] || fail "no LV2 bundle at $bundle"

mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Q-TARN.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2:/usr/local/lib/lv2"

lv2info "$QTARN_LV2_URI" >"$work/lv2info.log" 2>&1 || fail "lv2info does not find $QTARN_LV2_URI in the bundle"
grep -q 'Name: *Q-TARN' "$work/lv2info.log" || fail "the bundle's plug-in is not named Q-TARN"
lv2info "$dragonfly_uri" >/dev/null 2>&1 || fail "Dragonfly Hall Reverb (dragonfly-reverb-lv2) is not installed"

# Mod at 0 keeps the tank's free-running modulation phase, which differs between a host that
# has been running and a render that starts with the file, out of the comparison.
"$QTARN_HOSTTOOL" state "$work/plate.state" type=PLATE predelay=20 decay=1.5 size=70 early=50 \
    lowcut=80 highcut=12000 mod=0 width=80 mix=50
"$QTARN_HOSTTOOL" lv2state "$work/plate-state" "$work/plate.state" "$QTARN_LV2_URI"
"$QTARN_HOSTTOOL" signal impulse "$work/impulse.wav" 0.5 2.5
"$QTARN_HOSTTOOL" signal noise "$work/noise.wav" 1 2

start_jack

# Both plug-ins start fresh for each signal, so no tail of the previous one is left in them.
run_signal()
{
    local name=$1 qtarn dragonfly
    spawn "$work/jalv-qtarn-$name.log" jalv -i -x -n qtarn -l "$work/plate-state" "$QTARN_LV2_URI"
    qtarn=$!
    spawn "$work/jalv-dragonfly-$name.log" jalv -i -x -n dragonfly "$dragonfly_uri"
    dragonfly=$!
    wait_for 30 "jalv's Q-TARN ports" has_port qtarn:audio_out_2
    wait_for 30 "jalv's Dragonfly ports" has_port dragonfly:lv2_audio_out_2

    local status=0
    "$QTARN_HOSTTOOL" jack-run "$work/$name.wav" \
        --play qtarn:audio_in_1,qtarn:audio_in_2 \
        --play dragonfly:lv2_audio_in_1,dragonfly:lv2_audio_in_2 \
        --record "$work/qtarn-$name.wav=qtarn:audio_out_1,qtarn:audio_out_2" \
        --record "$work/dragonfly-$name.wav=dragonfly:lv2_audio_out_1,dragonfly:lv2_audio_out_2" \
        --timeout 60 || status=$?
    kill -0 "$qtarn" 2>/dev/null || { log "jalv with Q-TARN died"; status=1; }
    kill -0 "$dragonfly" 2>/dev/null || { log "jalv with Dragonfly died"; status=1; }
    stop_pids "$dragonfly" "$qtarn"
    return $status
}

# The signals start at 0.25 s; the impulse is over at once, the noise at 1.25 s. A second
# from 0.1 s after that holds only what the reverbs add.
declare -A tail_from=([impulse]=0.35 [noise]=1.35)
for name in impulse noise; do
    retry run_signal "$name" || fail "the $name did not get through jalv"
    "$QTARN_RENDER" --quiet --state "$work/plate.state" "$work/$name.wav" "$work/render-$name.wav" || fail "qtarn-render could not render $work/$name.wav"
    # See README "Host tests" for the tolerance: single-precision delay-line reads.
    result=$("$QTARN_HOSTTOOL" compare "$work/render-$name.wav" "$work/qtarn-$name.wav" 1e-4) \
        || fail "jalv's Q-TARN output for the $name differs from qtarn-render's: $result"
    log "$name: $result"
    for plugin in qtarn dragonfly; do
        from=${tail_from[$name]}
        tail_db=$("$QTARN_HOSTTOOL" level "$work/$plugin-$name.wav" "$from" "$(awk -v f="$from" 'BEGIN { print f + 1 }')")
        log "$name: $plugin tail level ${tail_db} dBFS"
        awk -v l="$tail_db" 'BEGIN { exit !(l > -90) }' || fail "$plugin in jalv leaves no tail after the $name"
    done
done
log "passed"
