#!/bin/sh
# Makes a home directory of demo menu items (the example items installed with
# the program are the same). Each item names its program without a directory,
# so it is found along the PATH of the machine it runs on, and it runs in the
# home directory: LS lists the menu's own files. The set of items is the same
# on every build machine. Items that are there already are left as they are.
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

# item TITLE PROGRAM [PARAMETERS [PAUSE]]: a title that starts a shell or an
# editor says how to get back from it.
item() {
  title=$1
  shift
  if [ -e "$dir/$title.ZLM" ]; then
    return 0
  fi
  "$tool" "$dir" "$title" "$@"
}

item LS ls -F Y
item 'SH(EXIT)' sh
item 'TOP(Q)' top
item 'VI(ZZ)' vi
