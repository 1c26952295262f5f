#!/bin/sh
# Makes a home directory of demo menu items (the example items installed with
# the program are the same). Each item names its program without a directory,
# so it is found along the PATH of the machine it runs on, and it runs in the
# home directory: LS lists the menu's own files. The set of items is the same
# on every build machine. Items that are there already are left as they are.
# Given a directory of DOS files (HELLOPC.COM and TOUR.BAT, which the build
# makes), they are put beside the items, with an item for each: the two run
# on the PC, zelmdos.
#
#   tools/make-demo.sh <directory> [path of zelm_make_demo] [DOS files]
set -eu
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: $0 <directory> [zelm_make_demo] [DOS files]" >&2
  exit 2
fi
dir=$1
tool=${2:-$(dirname "$0")/../build/zelm_make_demo}
dosfiles=${3:-}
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

if [ -n "$dosfiles" ]; then
  # The files as built now; the items, found in the home directory.
  cp "$dosfiles/HELLOPC.COM" "$dosfiles/TOUR.BAT" "$dir/"
  item HELLOPC HELLOPC.COM 'from the menu' Y
  item BATCH TOUR.BAT '' Y
fi
