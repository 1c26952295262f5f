#!/usr/bin/env bash
# Opens the shell on the demo home directory of a build tree.
#   tools/demo.sh [build dir]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
[ -d "$build/demo" ] || cmake --build "$build" --target demo
# A data directory of the build tree's own: the demo makes no menu directory
# among the user's data (a first start makes one, whatever /P= says).
export XDG_DATA_HOME="$build/demo-data"
exec "$build/zelm" "/P=$build/demo"
