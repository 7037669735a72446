#!/usr/bin/env bash
# The standalone app under Xvfb: the settings page opened from the logo's menu, a window size
# picked from its list with the mouse, then Escape must still close the page (the lit type
# cell on the plaque shows bright again, no longer under the page's veil).
# Usage: standalone-escape.sh APP
source "$(dirname "$0")/lib.sh"

app=$1
require Xvfb xdotool import convert
[[ -x "$app" ]] || fail "no standalone app at $app"
mkdir -p "$QTARN_ARTEFACTS"

"$QTARN_HOSTTOOL" state "$work/start.state"
mkdir -p "$HOME/.config"
"$QTARN_HOSTTOOL" settings "$HOME/.config/Q-TARN.settings" --state "$work/start.state" --last-state-file "$work/saved.state"

start_jack
start_xvfb 1600x1200x24

spawn "$work/app.log" "$app"
window=$(timeout 30 xdotool search --sync --name '^Q-TARN$' | head -n 1) || fail "no window titled Q-TARN appeared"
sleep 2

# The editor fills the window below the title bar; s is its scale.
editor_at()
{
    eval "$(xdotool getwindowgeometry --shell "$window")"
    left=$X
    top=$((Y + HEIGHT - $1))
}

# Red of the plaque's lit cell (HALL, design point 341, 116) at scale s, from a screenshot.
lit_cell_red()
{
    local s=$1 shot="$work/shot-$2.png"
    editor_at "$(awk -v s="$s" 'BEGIN { printf "%d", 640 * s + 0.5 }')"
    import -window root "$shot"
    local x y
    x=$(awk -v l="$left" -v s="$s" 'BEGIN { printf "%d", l + 341 * s }')
    y=$(awk -v t="$top" -v s="$s" 'BEGIN { printf "%d", t + 116 * s }')
    convert "$shot" -format '%[fx:int(255*p{'"$x,$y"'}.r)]' info:
}

before=$(lit_cell_red 1.0 before)
((before > 150)) || fail "the plaque's lit cell is not lit at the start (red $before)"

editor_at 640
xdotool mousemove $((left + 480)) $((top + 50)) click 1
sleep 1
xdotool key Down
sleep 0.3
xdotool key Return
sleep 1
veiled=$(lit_cell_red 1.0 page)
((veiled < 90)) || fail "the settings page did not open from the logo's menu (red $veiled)"

# The size list opens under its box; "115 %" is its fourth item. Clicked, it rescales the
# window at once.
editor_at 640
xdotool mousemove $((left + 640)) $((top + 252)) click 1
sleep 1
xdotool mousemove $((left + 616)) $((top + 384)) click 1
sleep 1.5
still=$(lit_cell_red 1.15 picked)
((still < 90)) || fail "picking a size closed the page or the window did not rescale (red $still)"

# Escape with the pointer resting on the window, which bare X gives the keyboard to.
xdotool mousemove $((left + 5)) $((top + 5))
sleep 0.3
xdotool key Escape
sleep 1
after=$(lit_cell_red 1.15 escape)
cp "$work/shot-escape.png" "$QTARN_ARTEFACTS/standalone-escape.png"
((after > 150)) || fail "Escape did not close the settings page after a size was picked (red $after)"
log "Escape closed the page after a size was picked (lit cell red $before, $veiled under the page, $after after Escape)"
log "passed"
