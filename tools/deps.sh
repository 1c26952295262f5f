#!/usr/bin/env bash
# Installs what is missing on Debian: with --run only what building and
# running the programs need (the start command's), otherwise also what the
# tests, the checks and the package's own checks need.
#   tools/deps.sh [--run]
set -euo pipefail
packages=(cmake g++ pkg-config libncurses-dev libunicorn-dev nasm)
if [ "${1:-}" != "--run" ]; then
  packages+=(clang clang-format libgtest-dev libgmock-dev tmux attr python3 valgrind dosbox lintian
    libfuse3-dev fuse3 bcc)
fi
need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}"
