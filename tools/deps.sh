#!/usr/bin/env bash
# Installs what building and testing need on Debian, when it is missing.
set -euo pipefail
need=()
for pkg in cmake g++ clang clang-format libgtest-dev libgmock-dev libncurses-dev tmux attr python3 valgrind dosbox \
    nasm lintian pkg-config libfuse3-dev fuse3 bcc libunicorn-dev; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}"
