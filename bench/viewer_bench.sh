#!/usr/bin/env bash
# The help viewer beside less on a 1 GB text, in one run: the first screen,
# End, and a search for a text on the last line (through the whole file),
# with the peak memory of each.
# Usage: [QUIET_MS=ms] bench/viewer_bench.sh [build dir] [runs] [text file]
# Without a text file, one of 1 GB is made in a temporary directory (and
# removed afterwards); it ends with a line holding NEEDLE_AT_END.
set -euo pipefail
build=${1:-build}
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=${3:-}
if [ -z "$text" ]; then
  text=$work/big.txt
  /usr/bin/python3 - "$text" <<'PY'
import sys
words = "the quick brown fox jumps over the lazy dog while a text viewer counts lines"
n = size = 0
with open(sys.argv[1], "w") as f:
    while size < (1 << 30) - 100:
        block = []
        for _ in range(10000):
            n += 1
            block.append(f"{n:9d} {words[:20 + n % 55]}\n")
        s = "".join(block)
        f.write(s)
        size += len(s)
    f.write("the last line holds NEEDLE_AT_END\n")
PY
fi
viewer=$(cd "$build" && pwd)/zavivoz
# less as a user finds it, without an input preprocessor or options.
lessEnv='{"LESS": "", "LESSOPEN": "", "LESSCLOSE": ""}'
ready="       18 the quick"
cat >"$work/suite.json" <<JSON
{"programs": [
  {"name": "zavivoz End", "argv": ["$viewer", "$text"], "ready": "$ready",
   "keys": "end", "quit": "q"},
  {"name": "less End", "argv": ["less", "$text"], "ready": "$ready", "env": $lessEnv,
   "keys": "end", "quit": "q"},
  {"name": "zavivoz search", "argv": ["$viewer", "$text"], "ready": "$ready",
   "keys": "/,NEEDLE_AT_END,enter", "quit": "q"},
  {"name": "less search", "argv": ["less", "$text"], "ready": "$ready", "env": $lessEnv,
   "keys": "/,NEEDLE_AT_END,enter", "quit": "q"}
]}
JSON
# less says nothing while it searches: a key ends only after a pause of
# QUIET_MS (5 s); a search of less's that takes longer counts as ended when
# it fell silent, and its quit then fails. QUIET_MS=30000 waits for it.
/usr/bin/python3 "${PTYBENCH:-$here/../../shared/tools/ptybench.py}" --suite "$work/suite.json" \
  --runs "$runs" --warmup 1 --quiet-ms "${QUIET_MS:-5000}" --key-timeout-ms 30000 --timeout 60 \
  --json "$work/result.json"
# The figures that matter, per key: the table above takes the median over
# all keys of a run, the typed text included.
/usr/bin/python3 - "$work/result.json" <<'PY'
import json, statistics, sys
result = json.load(open(sys.argv[1]))
print("\nmedian of the measured runs (ms; peak RSS in kB):")
for p in result["programs"]:
    runs = p["runs"]
    line = f"  {p['name']:16} first screen {statistics.median(r['startup']['ready_ms'] for r in runs):7.1f}"
    for i, key in enumerate(runs[0]["keys"]):
        if key["key"] in ("/", "NEEDLE_AT_END"):
            continue
        line += f"  {key['key']} {statistics.median(r['keys'][i]['settle_ms'] for r in runs):7.1f}"
    line += f"  peak RSS {statistics.median(r['rss_kb'] for r in runs):7.0f}"
    print(line)
PY
