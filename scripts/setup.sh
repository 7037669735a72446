#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the host tests need.
# Quick when everything is present: apt is only called for what is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  juce-modules-source
  libflac-dev libvorbis-dev libogg-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
  libxext-dev libxrender-dev libxdamage-dev libgl-dev libcurl4-openssl-dev ladspa-sdk
  fonts-dejavu-core xvfb xauth
  libgtest-dev libbenchmark-dev
  imagemagick sox espeak-ng
  clang-14 libclang-rt-14-dev
  jackd2 jack-tools jack-capture jalv lilv-utils lv2-dev xdotool dragonfly-reverb-lv2 ardour
  ccache dpkg-dev lintian man-db file clang-format
  g++-aarch64-linux-gnu
  lv2-dev sordi
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  # Without a terminal to ask, jackd2's realtime-priority question takes its default (no).
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi
