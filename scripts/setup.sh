#!/usr/bin/env bash
# Installs the Debian 12 packages the toolkit builds and tests with, when any
# is missing. Runs as root (or through sudo); asks nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libxml2-dev libxmlsec1-dev libssl-dev libcurl4-openssl-dev
  qt6-base-dev libzint-dev libgtest-dev libgmock-dev libbenchmark-dev
  xmlsec1 libxml2-utils poppler-utils zbar-tools openssl xvfb xauth x11-utils tzdata python3
  acl attr util-linux libcap2-bin fusefat dosfstools exfat-fuse exfatprogs
  fonts-dejavu-core fonts-dejavu-extra qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
