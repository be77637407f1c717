#!/usr/bin/env bash
# Installs everything bramo needs to build, run and test, from Debian's packages.
# Does nothing when all is already there. Runs as root or through sudo.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libsdl2-dev libluajit-5.1-dev libfreetype-dev libglew-dev zlib1g-dev
  liblodepng-dev libmpg123-dev libgtest-dev libbenchmark-dev
  libx11-dev libxtst-dev libgif-dev lame clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core binutils python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
