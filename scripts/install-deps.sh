#!/usr/bin/env bash
# Installs the Debian packages the player needs; "test" adds what the test run needs.
# A no-op when everything is there already.
set -euo pipefail

run_pkgs=(build-essential cmake ninja-build pkg-config ccache qt6-base-dev qt6-translations-l10n
          libmpg123-dev libsdl2-dev libgl-dev libsndfile1-dev libebur128-dev libavformat-dev
          libavcodec-dev libavutil-dev libswresample-dev libx11-dev liblo-dev
          libcivetweb-dev libqrencode-dev)
test_pkgs=(pulseaudio pulseaudio-utils lame sox mpg123 libclang-rt-14-dev clang xvfb util-linux
           flac opus-tools vorbis-tools ffmpeg xdotool desktop-file-utils appstream dpkg-dev
           chromium qt6-websockets-dev iproute2)

want=("${run_pkgs[@]}")
if [ "${1:-}" = "test" ]; then want+=("${test_pkgs[@]}"); fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# Another installation (a software centre, unattended upgrades) may hold the package locks:
# wait for it, at most `lock_wait` seconds, instead of failing with "Could not get lock".
lock_wait=300
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)
locked() {
  local f inode
  for f in "${locks[@]}"; do
    [ -e "$f" ] || continue
    inode=$(stat -c %i "$f")
    # /proc/locks names a locked file by device and inode: "... 08:01:<inode> 0 EOF".
    grep -qE ":${inode} " /proc/locks && return 0
  done
  return 1
}
waited=0
while locked && [ "$waited" -lt "$lock_wait" ]; do
  [ "$waited" -eq 0 ] && echo "Waiting for another package installation to finish..."
  sleep 2
  waited=$((waited + 2))
done
apt_get=(apt-get -o "DPkg::Lock::Timeout=$lock_wait")

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" "${apt_get[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
