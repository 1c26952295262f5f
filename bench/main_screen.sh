#!/usr/bin/env bash
# The main screen beside dialog and whiptail menus of 20 items, in one run:
# start to the first screen, bytes per highlight move, the Esc delay, memory.
# Usage: bench/main_screen.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
items=()
for i in $(seq 1 20); do items+=("\"$i\"" "\"item $i\""); done
list=$(IFS=,; echo "${items[*]}")
cat >"$home/suite.json" <<JSON
{"programs": [
  {"name": "zelm", "argv": ["$(cd "$build" && pwd)/zelm", "/P=$home"],
   "ready": "No Menu Item", "keys": "enter,down*6,esc", "quit": "esc"},
  {"name": "dialog", "argv": ["dialog", "--menu", "Pick", "24", "60", "16", $list],
   "keys": "down*6", "quit": "esc"},
  {"name": "whiptail", "argv": ["whiptail", "--menu", "Pick", "24", "60", "16", $list],
   "keys": "down*6", "quit": "esc"}
]}
JSON
/usr/bin/python3 "${PTYBENCH:-$here/../../shared/tools/ptybench.py}" --suite "$home/suite.json" --runs "$runs"
