#!/usr/bin/env bash
# Opens the shell on the demo home directory of a build tree.
#   tools/demo.sh [build dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
[ -d "$build/demo" ] || cmake --build "$build" --target demo
exec "$build/zelm" "/P=$build/demo"
