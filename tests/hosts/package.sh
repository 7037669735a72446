#!/usr/bin/env bash
# The Debian package, installed with dpkg and purged again. Where mounts are allowed this
# happens in a private mount namespace whose /usr, /var and /etc are overlays with throw-away
# upper layers, so nothing outside the test (other tests, other users) ever sees the package;
# otherwise, as root on a throw-away machine, it is installed for real and a trap purges it.
# With an empty HOME and no LV2_PATH, lv2ls and Ardour must find both plug-ins in the system
# folders, the manual pages must render, /usr/bin/qtarn-render must write what the build's
# renderer writes, Depends must cover every library the binaries link, and the purge must
# leave nothing behind.
# Usage: package.sh SOURCE_DIR PACKAGE_BUILD_DIR   (environment from tests/hosts/CMakeLists.txt)
#        package.sh --inside DEB MODE              (the part that installs)
source "$(dirname "$0")/lib.sh"

package=q-tarn
lv2_bundle=/usr/lib/lv2/Q-TARN.lv2
vst3_bundle=/usr/lib/vst3/Q-TARN.vst3
vst3_uid=ABCDEF019182FAEB4865736B5174726E
overlaid=(usr var etc)

# ---------------------------------------------------------------------------------------------
# Outside: build the package (incrementally, in the folder scripts/package.sh uses), then
# choose where to install it.
if [[ "${1:-}" != --inside ]]; then
    source_dir=$1
    export QTARN_PACKAGE_DIR=$2
    require dpkg dpkg-deb dpkg-architecture lintian man lexgrog col file lv2ls lv2info objdump ardour7-lua unshare
    QTARN_JOBS=${QTARN_JOBS:-2} bash "$source_dir/scripts/package.sh" >"$work/package.out" 2>"$work/package.log" \
        || { tail -40 "$work/package.log" >&2; fail "scripts/package.sh fails"; }
    deb=$(tail -n 1 "$work/package.out")
    [[ -f "$deb" ]] || fail "scripts/package.sh names no package file ('$deb')"
    if ((EUID != 0)); then
        log "built $deb; installing it needs root (CI runs as root): skipped"
        exit 77
    fi

    # A private namespace needs mount rights and overlayfs (a container may lack both); probe
    # them on scratch folders.
    mkdir -p "$work/probe/"{lower,upper,work,merged}
    namespace=(unshare --mount --propagation private)
    if "${namespace[@]}" mount -t overlay probe -o "lowerdir=$work/probe/lower,upperdir=$work/probe/upper,workdir=$work/probe/work" \
        "$work/probe/merged" 2>/dev/null; then
        mode=overlay
    else
        mode=system
    fi
    log "installing $(basename "$deb") ($mode)"
    if [[ $mode == overlay ]]; then
        "${namespace[@]}" bash "$0" --inside "$deb" "$mode"
    else
        bash "$0" --inside "$deb" "$mode"
    fi
    exit
fi

# ---------------------------------------------------------------------------------------------
# Inside.
deb=$2
mode=$3
installed=0
unset LV2_PATH

purge_and_unmount()
{
    local status=$?
    if ((installed)); then
        dpkg --purge "$package" >"$work/purge-on-exit.log" 2>&1 || printf 'FAIL: could not purge %s\n' "$package" >&2
    fi
    if [[ $mode == overlay ]]; then
        local dir
        for dir in "${overlaid[@]}"; do
            umount "/$dir" 2>/dev/null || true
            umount "$work/lower/$dir" 2>/dev/null || true
        done
    fi
    (exit "$status")
    cleanup
}
trap purge_and_unmount EXIT

if [[ $mode == overlay ]]; then
    for dir in "${overlaid[@]}"; do
        [[ "$work" != "/$dir"/* ]] || fail "the test folder $work lies in /$dir, which is overlaid"
        mkdir -p "$work/lower/$dir" "$work/overlay/$dir/upper" "$work/overlay/$dir/work"
        # The bind mount keeps the real folder in view, to tell what the package added.
        mount --bind "/$dir" "$work/lower/$dir"
        mount -t overlay "qtarn-$dir" \
            -o "lowerdir=$work/lower/$dir,upperdir=$work/overlay/$dir/upper,workdir=$work/overlay/$dir/work" "/$dir" \
            || fail "cannot mount an overlay on /$dir"
    done
fi

# Every path the package holds, and which of them are there already (the shared folders).
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/\?$' >"$work/contents"
: >"$work/before"
while read -r path; do
    if [[ -e "$path" || -L "$path" ]]; then
        [[ -d "$path" && ! -L "$path" ]] || fail "$path is on this machine before the install (is $package installed?)"
        echo "$path" >>"$work/before"
    fi
done <"$work/contents"
for prefix in /usr/local/lib/lv2/Q-TARN.lv2 /usr/local/lib/vst3/Q-TARN.vst3; do
    [[ ! -e "$prefix" ]] || fail "$prefix exists: the hosts could find it instead of the package's"
done

# Path filters of minimal images (which drop manual pages and docs) must not hide what ships.
installed=1
dpkg --path-include='*' -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg cannot install $deb"; }
dpkg -L "$package" | grep -v '^/\.$' >"$work/listed"
for path in /usr/bin/Q-TARN /usr/bin/qtarn-render "$lv2_bundle/manifest.ttl" "$vst3_bundle/Contents/x86_64-linux/Q-TARN.so" \
    /usr/share/applications/q-tarn.desktop /usr/share/icons/hicolor/256x256/apps/q-tarn.png \
    /usr/share/man/man1/qtarn-render.1.gz /usr/share/man/man1/Q-TARN.1.gz \
    /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz; do
    grep -qx "$path" "$work/listed" && [[ -f "$path" ]] || fail "the installed package has no $path"
done
grep -qx 'Exec=/usr/bin/Q-TARN' /usr/share/applications/q-tarn.desktop || fail "the desktop entry does not start /usr/bin/Q-TARN"

# LV2: lilv's default search path, nothing in HOME.
env | grep -q '^LV2_PATH=' && fail "LV2_PATH is still set"
lv2ls >"$work/lv2ls.log" 2>&1 || fail "lv2ls fails"
grep -qx "$QTARN_LV2_URI" "$work/lv2ls.log" || { cat "$work/lv2ls.log" >&2; fail "lv2ls does not list $QTARN_LV2_URI"; }
lv2info "$QTARN_LV2_URI" >"$work/lv2info.log" 2>&1 || fail "lv2info $QTARN_LV2_URI fails"
grep -qE "^[[:space:]]*Bundle:[[:space:]]+file://$lv2_bundle/\$" "$work/lv2info.log" \
    || { cat "$work/lv2info.log" >&2; fail "lilv does not take the plug-in from $lv2_bundle"; }

# VST3: Ardour's scanner indexes the system bundle (into HOME's cache, as Ardour would) ...
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$vst3_bundle" \
    >"$work/scan.log" 2>&1 || { cat "$work/scan.log" >&2; fail "Ardour's VST3 scanner rejects $vst3_bundle"; }
grep -q "uid=\"$vst3_uid\"" "$work/scan.log" || { cat "$work/scan.log" >&2; fail "the scan of $vst3_bundle shows no class id $vst3_uid"; }

# ... and Ardour itself, with no link in HOME, instantiates both from the system folders.
cat >"$work/find.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (AudioEngine:start (false) == 0, "the dummy audio engine does not start")
local s = create_session ("$work/session", "session", 48000)
assert (s, "cannot create the session")
local lv2 = ARDOUR.LuaAPI.new_plugin (s, "$QTARN_LV2_URI", ARDOUR.PluginType.LV2, "")
assert (not lv2:isnil (), "Ardour finds no LV2 plug-in $QTARN_LV2_URI")
local vst3 = ARDOUR.LuaAPI.new_plugin (s, "$vst3_uid", ARDOUR.PluginType.VST3, "")
assert (not vst3:isnil (), "Ardour finds no VST3 plug-in $vst3_uid")
print ("FOUND " .. lv2:name () .. " " .. vst3:name ())
close_session ()
LUA
find_in_ardour()
{
    timeout 180 ardour7-lua "$work/find.lua" >"$work/ardour.log" 2>&1 || true
    grep -qx 'FOUND Q-TARN Q-TARN' "$work/ardour.log"
}
retry find_in_ardour || { grep -v '^\[Info\]' "$work/ardour.log" | tail -20 >&2; fail "Ardour does not find both plug-ins"; }

# Manual pages: found by name, rendered without a groff warning, with a usable whatis line.
for page in qtarn-render:"render audio files through the Q-TARN reverb" Q-TARN:"algorithmic stereo reverb, standalone application"; do
    name=${page%%:*} what=${page#*:}
    [[ "$(man -w "$name" 2>&1)" == "/usr/share/man/man1/$name.1.gz" ]] || fail "man -w $name does not find the installed page"
    MANWIDTH=80 MAN_KEEP_FORMATTING=0 man --warnings -E UTF-8 "$name" 2>"$work/man-$name.err" | col -b >"$work/man-$name.txt"
    [[ ! -s "$work/man-$name.err" ]] || { cat "$work/man-$name.err" >&2; fail "man $name warns"; }
    grep -q "^NAME" "$work/man-$name.txt" && grep -q "^SYNOPSIS" "$work/man-$name.txt" \
        || fail "man $name renders without NAME and SYNOPSIS"
    lexgrog "/usr/share/man/man1/$name.1.gz" >"$work/whatis-$name.log" 2>&1 || fail "lexgrog cannot read the NAME of $name(1)"
    grep -qF -- "$name - $what" "$work/whatis-$name.log" || { cat "$work/whatis-$name.log" >&2; fail "$name(1) has a wrong whatis line"; }
done
grep -q -- '--impulse' "$work/man-qtarn-render.txt" || fail "man qtarn-render does not describe --impulse"

# The installed renderer runs and writes what the build's renderer writes.
(cd "$work" && /usr/bin/qtarn-render --impulse --quiet --type plate --tail 0.5 system.wav) \
    || fail "/usr/bin/qtarn-render --impulse fails"
(cd "$work" && "$QTARN_RENDER" --impulse --quiet --type plate --tail 0.5 built.wav) || fail "$QTARN_RENDER --impulse fails"
# 1.5 s of 32-bit stereo at 48 kHz behind the header.
(($(stat -c %s "$work/system.wav") > 576000)) || fail "/usr/bin/qtarn-render wrote a short file"
cmp -s "$work/system.wav" "$work/built.wav" || fail "/usr/bin/qtarn-render renders differently from $QTARN_RENDER"

# Depends names the package of every library that any of the binaries links.
depends=$(dpkg-query -W -f='${Depends}' "$package")
log "Depends: $depends"
sed -e 's/([^)]*)//g' -e 's/[,|]/\n/g' <<<"$depends" | tr -d ' ' | grep -v '^$' >"$work/depends"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
while read -r path; do
    [[ -f "$path" ]] && file -b "$path" | grep -q '^ELF' || continue
    for soname in $(objdump -p "$path" | awk '$1 == "NEEDED" { print $2 }'); do
        owner=$(dpkg-query -S "*/$multiarch/$soname" 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1)
        [[ -n "$owner" ]] || fail "no installed package holds $soname, linked by $path"
        grep -qxF "$owner" "$work/depends" || fail "$path links $soname from $owner, which Depends does not name"
    done
done <"$work/listed"

# Purge; then nothing of the package may be left but the folders that were there before.
installed=0
dpkg --purge "$package" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; fail "dpkg --purge $package fails"; }
dpkg-query -W "$package" >/dev/null 2>&1 && fail "dpkg still knows $package after the purge"
while read -r path; do
    grep -qx "$path" "$work/before" && continue
    [[ ! -e "$path" && ! -L "$path" ]] || fail "the purge leaves $path behind"
done <"$work/listed"
if [[ $mode == overlay ]]; then
    # Whatever the install added to /usr or /etc and is still there (not only what dpkg -L
    # knows), except the caches that dpkg's triggers rebuild.
    for dir in usr etc; do
        upper="$work/overlay/$dir/upper"
        while IFS= read -r -d '' entry; do
            rel=${entry#"$upper"}
            [[ -c "$entry" ]] && continue # a whiteout: something was removed
            [[ -e "$work/lower/$dir$rel" || -L "$work/lower/$dir$rel" ]] && continue
            case "$rel" in
                */icon-theme.cache | */mimeinfo.cache) continue ;;
            esac
            fail "the purge leaves /$dir$rel behind"
        done < <(find "$upper" -mindepth 1 -print0)
    done
    compgen -G "/var/lib/dpkg/info/$package.*" >/dev/null && fail "the purge leaves dpkg's files for $package behind"
fi
log "passed ($mode): $(wc -l <"$work/listed") paths installed and purged"
