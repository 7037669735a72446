#!/usr/bin/env bash
# What the open editor costs on this machine: the standalone app under Xvfb on a private
# dummy JACK server, its input unmuted and pink noise played into it with jack-play. Prints
# the whole process's CPU (utime + stime from /proc over a fixed window, in % of one core)
# for scale 1.0 with audio, 20 s after the audio stopped, with the window unmapped, and for
# scale 2.0 with audio, where it also counts the frames X receives (damage events). Beside
# each CPU figure: how often per second the app's threads were woken.
# Usage: scripts/guicpu.sh [SECONDS_PER_CASE] [ROUNDS]   (defaults 10 and 1)
# Needs a build of QTarn_Standalone, qtarn-hosttool and qtarn-xframes (QTARN_BUILD_DIR or
# build/); QTARN_APP names another build of the app to measure. The load average is printed
# with every figure: other work on the machine skews them. GUICPU_PROFILE=DIR keeps a perf
# record of each case in DIR.
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QTARN_BUILD_DIR:-$root/build}"
app="${QTARN_APP:-$build/QTarn_artefacts/Release/Standalone/Q-TARN}"
export QTARN_HOSTTOOL="$build/bin/qtarn-hosttool"
xframes="$build/bin/qtarn-xframes"
source "$root/tests/hosts/lib.sh"
test_name=guicpu

seconds=${1:-10}
rounds=${2:-1}
quiet_after=20
require Xvfb xdotool jack-play sox
for f in "$app" "$QTARN_HOSTTOOL" "$xframes"; do
    [[ -x "$f" ]] || fail "$f is missing: build QTarn_Standalone qtarn-hosttool qtarn-xframes"
done

hz=$(getconf CLK_TCK)
"$QTARN_HOSTTOOL" state "$work/start.state"
mkdir -p "$HOME/.config/Hesk/Q-Tarn"
"$QTARN_HOSTTOOL" settings "$HOME/.config/Q-TARN.settings" --state "$work/start.state" --last-state-file "$work/saved.state"
# Long enough for any one case; each case starts it afresh.
sox -q -n -r 48000 -c 2 -b 16 "$work/pink.wav" synth $((seconds + 10)) pinknoise vol 0.5

start_jack
start_xvfb 2200x1500x24

app_pid=
player_pid=
window=

start_app()
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<QTARNSETTINGS uiScale="%s" showTooltips="1"/>\n' "$1" \
        >"$HOME/.config/Hesk/Q-Tarn/settings.xml"
    spawn "$work/app.log" "$app"
    app_pid=$!
    window=$(timeout 30 xdotool search --sync --name '^Q-TARN$' | head -n 1) || fail "no window titled Q-TARN appeared"
    wait_for 30 "the app's JACK ports" has_port Q-TARN:in_2
    sleep 2
}

stop_app() { stop_pids "$app_pid"; }

play()
{
    spawn "$work/play.log" env JACK_PLAY_CONNECT_TO='Q-TARN:in_%d' jack-play "$work/pink.wav"
    player_pid=$!
    wait_for 10 "jack-play's connection" sh -c 'jack_lsp -c Q-TARN:in_1 | grep -q jack-play'
    sleep 2
}

stop_playing() { stop_pids "$player_pid"; }

ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }

# The times the app's threads went to sleep and were woken again, all threads together: unlike
# the CPU figure, hardly swayed by the machine's load, and at rest most of what the app costs.
wakeups() { cat /proc/"$app_pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }

# CPU of the app over the window, in % of one core, with the load average at the end.
measure()
{
    local what=$1 a b t0 t1 w0 w1
    a=$(ticks)
    w0=$(wakeups)
    t0=$(date +%s.%N)
    if [[ -n "${GUICPU_PROFILE:-}" ]]; then
        # perf's own record of where the app spends the window, one file per case; the
        # call graphs come from the stack (DWARF), as the build keeps no frame pointers.
        perf record -q --call-graph dwarf,32768 -F 300 -p "$app_pid" -o "$GUICPU_PROFILE/${what//[^a-z0-9.]/_}.perf" -- sleep "$seconds" >/dev/null 2>&1
    else
        sleep "$seconds"
    fi
    b=$(ticks)
    w1=$(wakeups)
    t1=$(date +%s.%N)
    awk -v what="$what" -v a="$a" -v b="$b" -v hz="$hz" -v t0="$t0" -v t1="$t1" -v w0="$w0" -v w1="$w1" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
        'BEGIN { printf "%-34s %6.1f %% of one core  %5.0f wake-ups/s   (load %s)\n", what, (b - a) / hz / (t1 - t0) * 100, (w1 - w0) / (t1 - t0), load }'
}

for ((round = 1; round <= rounds; round++)); do
    start_app 1.0
    play
    measure "scale 1.0, audio playing"
    stop_playing
    sleep "$quiet_after"
    measure "scale 1.0, silence ${quiet_after} s after"
    play
    xdotool windowunmap "$window"
    sleep 2
    measure "scale 1.0, unmapped, audio playing"
    stop_playing
    stop_app

    start_app 2.0
    play
    "$xframes" "$window" "$seconds" >"$work/frames.txt" &
    frames_pid=$!
    measure "scale 2.0, audio playing"
    wait "$frames_pid" || fail "qtarn-xframes failed"
    printf '%-34s %s   (load %s)\n' "scale 2.0, frames reaching X" "$(cat "$work/frames.txt")" "$(cut -d' ' -f1-3 /proc/loadavg)"
    stop_playing
    stop_app
done
