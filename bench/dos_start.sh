#!/usr/bin/env bash
# The time from Enter on a menu item of a DOS program to the program's first
# instruction in the DOS emulator (headless), and the same for the emulator
# started bare from the shell's own configuration, to see what is the shell's.
# The program's first act creates STARTED.TXT; the file's modification time is
# the moment it ran.
# Usage: bench/dos_start.sh [build dir] [runs]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
program="$build/dos-programs/STARTED.COM"
[ -f "$program" ] || { echo "$0: $program is not built (needs nasm)" >&2; exit 2; }
command -v dosbox >/dev/null || { echo "$0: needs dosbox" >&2; exit 2; }
command -v tmux >/dev/null || { echo "$0: needs tmux" >&2; exit 2; }

home=$(mktemp -d /tmp/zbXXXXXX)  # an 8.3 name, as DOS programs need
session="zelm-dos-bench-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$home"' EXIT
cp "$program" "$home/STARTED.COM"
dospath="C:$(printf '%s' "$home" | tr '/' '\\' | tr '[:lower:]' '[:upper:]')"

/usr/bin/python3 - "$home" "$dospath" <<'PY'
import sys

def field(text, capacity):
    data = text.encode("ascii")
    return bytes([len(data)]) + data + bytes(capacity - len(data))

record = (field("DOSSTART", 8) + field("STARTED", 8) + field("STARTED.COM", 13) + field("", 20) +
          field("COM", 3) + field(sys.argv[2], 40) + field("", 40) + field("", 1))
assert len(record) == 141
with open(sys.argv[1] + "/DOSSTART.ZLM", "wb") as f:
    f.write(record)
PY

screen_has() { tmux capture-pane -p -t "$session" | grep -q "$1"; }
wait_for() {  # wait_for <test...>: up to 20 s
  for _ in $(seq 2000); do "$@" && return 0; sleep 0.01; done
  echo "$0: timed out waiting for: $*" >&2
  exit 1
}
started() { [ -e "$home/STARTED.TXT" ]; }
elapsed_ms() { /usr/bin/python3 -c "import sys; print('%.0f' % ((float(sys.argv[2]) - float(sys.argv[1])) * 1000))" "$1" "$2"; }

tmux new-session -d -s "$session" -x 80 -y 25 \
  "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$home TMPDIR=$home ZELM_DOS_CONFIG= $build/zelm /P=$home 2>/dev/null"
wait_for screen_has "RUN MENU"

shell_ms=()
for _ in $(seq "$runs"); do
  rm -f "$home/STARTED.TXT"
  sleep 0.3
  t0=$(date +%s.%N)
  tmux send-keys -t "$session" Enter
  wait_for started
  shell_ms+=("$(elapsed_ms "$t0" "$(stat -c %.9Y "$home/STARTED.TXT")")")
  wait_for screen_has "RUN MENU"
done

# The emulator alone, on the same kind of configuration.
cat >"$home/bare.conf" <<CONF
[autoexec]
@echo off
mount c / >nul
c:
cd ${dospath#C:}
STARTED.COM
exit
CONF
bare_ms=()
for _ in $(seq "$runs"); do
  rm -f "$home/STARTED.TXT"
  t0=$(date +%s.%N)
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$home dosbox -conf "$home/bare.conf" >/dev/null 2>&1
  bare_ms+=("$(elapsed_ms "$t0" "$(stat -c %.9Y "$home/STARTED.TXT")")")
done

/usr/bin/python3 - "${shell_ms[*]}" "${bare_ms[*]}" <<'PY'
import statistics, sys
def figures(text):
    values = [int(v) for v in text.split()]
    return "%d [%d..%d]" % (statistics.median(values), min(values), max(values))
print("runs                                  %d" % len(sys.argv[1].split()))
print("Enter to first DOS instruction, ms    %s" % figures(sys.argv[1]))
print("bare dosbox to first instruction, ms  %s" % figures(sys.argv[2]))
PY
