# Shared by the host scripts: a private HOME and JACK server per test, processes that are
# always stopped, and failure messages that say what broke.
# shellcheck shell=bash
set -euo pipefail

test_name=$(basename "$0" .sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/qtarn-host-XXXXXX")
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export JACK_DEFAULT_SERVER="qtarn-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
started=()

log() { printf '%s: %s\n' "$test_name" "$*"; }

fail()
{
    printf 'FAIL %s: %s\n' "$test_name" "$*" >&2
    exit 1
}

# Starts a command in the background with its output in a log; the clean-up stops it.
# Its pid is in $! afterwards.
spawn()
{
    local out=$1
    shift
    "$@" >"$out" 2>&1 &
    started+=($!)
}

# Stops the given pids: interrupt (jalv listens only to that), terminate, then kill, each
# signal given three seconds. A stopped pid is forgotten, so that a later clean-up cannot hit
# another process that has been given the same number.
stop_pids()
{
    local pid signal kept i
    for pid in "$@"; do
        for signal in INT TERM KILL; do
            kill -"$signal" "$pid" 2>/dev/null || break
            for _ in $(seq 30); do
                kill -0 "$pid" 2>/dev/null || break 2
                sleep 0.1
            done
        done
        wait "$pid" 2>/dev/null || true
        kept=()
        for i in "${started[@]}"; do
            [[ "$i" == "$pid" ]] || kept+=("$i")
        done
        started=("${kept[@]}")
    done
}

stop_started()
{
    # Newest first, so clients leave before the servers they talk to.
    while ((${#started[@]})); do
        stop_pids "${started[${#started[@]} - 1]}"
    done
}

cleanup()
{
    local status=$?
    stop_started
    if ((status != 0)); then
        # Keep the evidence next to the other artefacts, then remove the rest.
        local keep="${QTARN_ARTEFACTS:-$work}/$test_name-failed"
        rm -rf "$keep"
        mkdir -p "$keep"
        find "$work" -maxdepth 2 -type f \( -name '*.log' -o -name '*.wav' -o -name '*.png' -o -name '*.lua' \) \
            -exec cp {} "$keep/" \; 2>/dev/null || true
        printf 'logs and recordings kept in %s\n' "$keep" >&2
    fi
    rm -rf "$work"
    # A killed JACK server leaves its named shared-memory files behind.
    rm -f /dev/shm/jack_"$JACK_DEFAULT_SERVER"_* /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

require()
{
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
    done
}

# Polls a command until it succeeds or the seconds run out.
wait_for()
{
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || fail "timed out after ${seconds}s waiting for $what"
        sleep 0.2
    done
}

has_port() { jack_lsp 2>/dev/null | grep -qx "$1"; }

# A private dummy-backend JACK server. Synchronous mode makes the server wait for every
# client in each cycle, so a loaded machine slows the run down instead of dropping audio.
start_jack()
{
    require jackd jack_lsp
    spawn "$work/jackd.log" jackd --no-realtime -S -t 10000 -d dummy -r 48000 -p 512
    wait_for 20 "the JACK server $JACK_DEFAULT_SERVER" jack_lsp
}

# Runs a step up to three times: a real-time server on a busy machine may need settling.
retry()
{
    local attempt
    for attempt in 1 2 3; do
        if "$@"; then
            return 0
        fi
        log "attempt $attempt failed: $*"
        sleep 1
    done
    return 1
}

# Ardour sessions made by the host scripts live in $work/verb.
# Runs $work/NAME.lua in ardour7-lua; its exit status does not tell whether the script ran
# through, its last line (DONE_LINE) does.
run_lua()
{
    local name=$1 done_line=$2
    timeout 180 ardour7-lua "$work/$name.lua" >"$work/$name.log" 2>&1 || true
    grep -qx "$done_line" "$work/$name.log" || {
        grep -v '^\[Info\]' "$work/$name.log" | tail -20 >&2
        return 1
    }
}

# Renders the session's "reopened" snapshot into $work/ardour.wav.
export_render()
{
    rm -f "$work/ardour.wav"
    timeout 180 ardour7-export -b float -o "$work/ardour.wav" "$work/verb" reopened >"$work/export.log" 2>&1 \
        && [[ -s "$work/ardour.wav" ]]
}

# Makes the bundle visible to Ardour in this HOME (VST3 bundles only after Ardour's scanner saw
# them in its standard folder) and sets plugin_id to what ardour7-lua's new_plugin takes.
ardour_link()
{
    local format=$1 bundle=$2
    case "$format" in
        LV2)
            mkdir -p "$HOME/.lv2"
            ln -s "$bundle" "$HOME/.lv2/Q-TARN.lv2"
            plugin_id=$QTARN_LV2_URI
            ;;
        VST3)
            mkdir -p "$HOME/.vst3"
            ln -s "$bundle" "$HOME/.vst3/Q-TARN.vst3"
            LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q -f \
                "$HOME/.vst3/Q-TARN.vst3" >"$work/scanner.log" 2>&1 || fail "Ardour's VST3 scanner rejects the bundle"
            plugin_id=ABCDEF019182FAEB4865736B5174726E
            ;;
        *) fail "format must be LV2 or VST3, not $format" ;;
    esac
}

# Makes the session $work/verb with $work/create.lua (whose last line is CREATED), puts WAV on
# its track as a region of FRAMES samples (the Lua session cannot import files), then reopens
# it and saves the snapshot "reopened", which export_render renders.
ardour_session()
{
    local wav=$1 frames=$2 name audiofiles
    name=$(basename "$wav")
    cat >"$work/reopen.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the dummy audio engine does not start")
local s = load_session ("$work/verb", "verb")
assert (s, "cannot reopen the session")
s:save_state ("reopened", false, false, false, false, false)
print ("REOPENED")
close_session ()
LUA
    retry run_lua create CREATED || fail "ardour7-lua could not make the session"
    audiofiles="$work/verb/interchange/verb/audiofiles"
    [[ -d "$audiofiles" ]] || fail "the new session has no $audiofiles"
    cp "$wav" "$audiofiles/$name"
    "$QTARN_HOSTTOOL" ardour-region "$work/verb/verb.ardour" "$name" "$frames"
    retry run_lua reopen REOPENED || fail "ardour7-lua could not reopen and save the session"
}

# The start of a create.lua: a new session $work/verb with one stereo track "verb" whose first
# processor is Q-TARN in FORMAT (after ardour_link), in the Lua variables s, track and p.
ardour_new_session_lua()
{
    local format=$1
    cat <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the dummy audio engine does not start")
local s = create_session ("$work/verb", "verb", 48000)
assert (s, "cannot create the session")
local track = s:new_audio_track (2, 2, nil, 1, "verb", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin (s, "$plugin_id", ARDOUR.PluginType.$format, "")
assert (not p:isnil (), "Ardour cannot instantiate $plugin_id")
assert (track:add_processor_by_index (p, 0, nil, true) == 0, "cannot add the plug-in to the track")
LUA
}

# A bare Xvfb of the given screen size (WIDTHxHEIGHTxDEPTH) on a free display, exported as
# DISPLAY; the clean-up stops it.
start_xvfb()
{
    require Xvfb
    spawn "$work/xvfb.log" Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display"
    wait_for 20 "Xvfb to report its display" test -s "$work/display"
    export DISPLAY=":$(head -n 1 "$work/display")"
}
