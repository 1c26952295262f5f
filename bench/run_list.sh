#!/usr/bin/env bash
# The Run list with 500 menu items (the table's limit): the time from the key
# that opens it (Enter on Run [Menu Item] in the main menu) to the last byte
# drawn, and the bytes that one move of the highlight sends.
# Usage: bench/run_list.sh [build dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# 500 item files, each one 141-byte record: titles IT000001 to IT000500, all
# running /bin/sh.
/usr/bin/python3 - "$home" <<'PY'
import sys

def field(text, capacity):
    data = text.encode("ascii")
    return bytes([len(data)]) + data + bytes(capacity - len(data))

for i in range(1, 501):
    title = "IT%06d" % i
    record = (field(title, 8) + field("SH", 8) + field("SH.EXE", 13) + field("", 20) +
              field("EXE", 3) + field("C:\\BIN", 40) + field("", 40) + field("", 1))
    assert len(record) == 141
    with open("%s/%s.ZLM" % (sys.argv[1], title), "wb") as f:
        f.write(record)
PY

# Start on the Run list, Esc to the main menu, Enter on Run [Menu Item] opens
# the list again; then moves inside the first page.
keys="esc,enter,down,down,down,up,right,left"
/usr/bin/python3 "${PTYBENCH:-$here/../../shared/tools/ptybench.py}" --runs "$runs" \
  --ready "RUN MENU" --keys "$keys" --quit "esc,esc,esc" --json "$home/out.json" \
  -- "$(cd "$build" && pwd)/zelm" "/P=$home" >/dev/null

/usr/bin/python3 - "$home/out.json" <<'PY'
import json, statistics, sys

runs = [r for r in json.load(open(sys.argv[1]))["programs"][0]["runs"] if not r.get("warmup")]
for r in runs:
    if r["errors"]:
        sys.exit("run failed: %s" % r["errors"])
def figures(pick):
    values = [pick(r) for r in runs]
    return "%.1f [%.1f..%.1f]" % (statistics.median(values), min(values), max(values))
opened = lambda r: r["keys"][1]["settle_ms"]
moves = lambda r: max(k["bytes"] for k in r["keys"][2:])
print("runs                         %d" % len(runs))
print("Run list opens, ms           %s   (limit 20)" % figures(opened))
print("list bytes drawn             %s" % figures(lambda r: r["keys"][1]["bytes"]))
print("most bytes of one move       %s   (limit 300)" % figures(moves))
PY
