#!/bin/sh
# Makes a home directory of demo menu items that run ordinary programs of this
# machine. Items that are there already are left as they are.
#
#   tools/make-demo.sh <directory> [path of zelm_make_demo]
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <directory> [zelm_make_demo]" >&2
  exit 2
fi
dir=$1
tool=${2:-$(dirname "$0")/../build/zelm_make_demo}
if [ ! -x "$tool" ]; then
  echo "$0: $tool is not built" >&2
  exit 2
fi
mkdir -p "$dir"

# item TITLE PROGRAM [PARAMETERS [PAUSE]]
item() {
  title=$1
  program=$2
  shift 2
  if [ -e "$dir/$title.ZLM" ]; then
    return 0
  fi
  if ! path=$(command -v "$program" 2>/dev/null) || [ "${path#/}" = "$path" ]; then
    echo "$0: no $program on this machine, so no $title item" >&2
    return 0
  fi
  "$tool" "$dir" "$title" "$path" "$@"
}

item TOP top
item VI vi
item SH sh
item LS ls -F Y
