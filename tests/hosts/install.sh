#!/usr/bin/env bash
# The install rules, into a staging folder: the user layout that `cmake --install` uses by
# default and the system layout under a prefix. Nothing is installed for real.
# Usage: install.sh BUILD_DIR
source "$(dirname "$0")/lib.sh"

build=$1
prefix=$(grep '^CMAKE_INSTALL_PREFIX:' "$build/CMakeCache.txt" | cut -d= -f2-)
layout=$(grep '^QTARN_INSTALL_LAYOUT:' "$build/CMakeCache.txt" | cut -d= -f2-)

if [[ "$layout" == user ]]; then
    # The home folder is the installing user's, read when installing: not the one of whoever
    # configured the build (this script's HOME is a fresh folder of its own).
    [[ "$prefix" == '$ENV{HOME}' ]] || fail "the user layout's prefix was fixed at configure time: $prefix"
    prefix=$HOME
    other="$work/another-user"
    mkdir -p "$other"
    HOME=$other DESTDIR="$work/stage-other" cmake --install "$build" >"$work/install-other.log" 2>&1 \
        || { cat "$work/install-other.log" >&2; fail "cmake --install as another user fails"; }
    [[ -d "$work/stage-other$other/.lv2" || -d "$work/stage-other$other/.local" ]] \
        || fail "installing with another HOME does not install into that home"
    [[ ! -e "$work/stage-other$HOME" ]] || fail "installing with another HOME still uses $HOME"
    env -u HOME DESTDIR="$work/stage-nohome" cmake --install "$build" >"$work/install-nohome.log" 2>&1 \
        && fail "installing with no HOME and no prefix does not fail"
    grep -q "HOME is not set" "$work/install-nohome.log" || fail "no reason given when HOME is missing"
fi

DESTDIR="$work/stage" cmake --install "$build" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; fail "cmake --install fails"; }
root="$work/stage$prefix"

case "$layout" in
    user) bin=.local/bin lv2=.lv2 vst3=.vst3 share=.local/share ;;
    system) bin=bin lv2=lib/lv2 vst3=lib/vst3 share=share ;;
    *) fail "unknown install layout '$layout'" ;;
esac

check() { [[ -e "$root/$1" ]] || fail "cmake --install does not put $1 under $prefix ($layout layout)"; }
for format in Standalone LV2 VST3; do
    grep -q "^QTARN_FORMATS:.*$format" "$build/CMakeCache.txt" || continue
    case "$format" in
        Standalone)
            check "$bin/Q-TARN"
            [[ -x "$root/$bin/Q-TARN" ]] || fail "the installed app is not executable"
            entry="$root/$share/applications/q-tarn.desktop"
            check "$share/applications/q-tarn.desktop"
            grep -qx "Exec=$prefix/$bin/Q-TARN" "$entry" || fail "the desktop entry does not start $prefix/$bin/Q-TARN"
            grep -qx "Name=Q-TARN" "$entry" || fail "the desktop entry is not named Q-TARN"
            grep -qx "Icon=q-tarn" "$entry" || fail "the desktop entry names no q-tarn icon"
            check "$share/icons/hicolor/256x256/apps/q-tarn.png"
            [[ "$(identify -format '%wx%h' "$root/$share/icons/hicolor/256x256/apps/q-tarn.png")" == 256x256 ]] \
                || fail "the icon is not 256 x 256"
            ;;
        LV2)
            check "$lv2/Q-TARN.lv2/manifest.ttl"
            check "$lv2/Q-TARN.lv2/libQ-TARN.so"
            grep -q "<$QTARN_LV2_URI>" "$root/$lv2/Q-TARN.lv2/manifest.ttl" \
                || fail "the installed manifest does not name $QTARN_LV2_URI"
            ;;
        VST3)
            check "$vst3/Q-TARN.vst3/Contents/x86_64-linux/Q-TARN.so"
            ;;
    esac
done

# The factory presets, each form where its host looks.
formats=$(grep '^QTARN_FORMATS:' "$build/CMakeCache.txt")
[[ "$layout" == user ]] && vst3_presets=$vst3/presets/Hesk/Q-TARN || vst3_presets=$share/vst3/presets/Hesk/Q-TARN
presets=0
while IFS= read -r name; do
    [[ "$formats" != *Standalone* ]] || check "$share/q-tarn/presets/$name.state"
    [[ "$formats" != *VST3* ]] || check "$vst3_presets/$name.vstpreset"
    presets=$((presets + 1))
done < <("$QTARN_RENDER" --list-presets)
((presets > 0)) || fail "qtarn-render lists no presets"
if [[ "$formats" == *LV2* ]]; then
    check "$lv2/Q-TARN.lv2/presets.ttl"
    [[ $(grep -c 'a pset:Preset' "$root/$lv2/Q-TARN.lv2/presets.ttl") -eq $presets ]] \
        || fail "the installed LV2 bundle does not hold all $presets presets"
fi

# The renderer and its manual page, where man finds it from the program's folder.
check "$bin/qtarn-render"
[[ -x "$root/$bin/qtarn-render" ]] || fail "the installed qtarn-render is not executable"
check "$share/man/man1/qtarn-render.1.gz"
MANPATH="$root/$share/man" man -w qtarn-render >/dev/null 2>&1 || fail "man does not find qtarn-render's page"

# An explicit prefix given at install time moves everything under it.
cmake --install "$build" --prefix "$work/prefix" >"$work/install-prefix.log" 2>&1 \
    || { cat "$work/install-prefix.log" >&2; fail "cmake --install --prefix fails"; }
grep -rqx "Exec=$work/prefix/$bin/Q-TARN" "$work/prefix/$share/applications" \
    || fail "with --prefix the desktop entry does not follow the prefix"
log "passed ($layout layout, prefix $prefix)"
