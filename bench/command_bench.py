#!/usr/bin/env python3
"""Figures of the PC's command processor (zelmdos /C and batch files), beside
DOSBox's shell where DOSBox is installed.

  ver      the whole run of `zelmdos /C VER`, launch to exit
  batch    a batch file of 500 lines (ECHO, SET, IF, a redirection every tenth)
  pipe     UPCASE < BIG.TXT | UPCASE > OUT.TXT: two DOS programs, 256 KB through
           the pipe's temporary file
  file     the batch file again with zelmdos's standard output a host file, so
           no screen is drawn (DOSBox draws none either)

zelmdos runs in a pseudo-terminal of 80 x 25 (bench/zelmdos_bench.py's), DOSBox
headless with the line in its AUTOEXEC; both times are launch to exit, DOSBox's
with its own start-up in it. Figures are medians of --runs runs [min..max].
Nothing here is asserted.

Usage: bench/command_bench.py [--build DIR] [--runs N] [--no-dosbox]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from zelmdos_bench import PtyRun, dosbox_run, figure, median  # noqa: E402


def batch_lines():
    lines = ["@echo off"]
    for i in range(499):
        kind = i % 5
        if i % 10 == 9:
            lines.append("echo line %d>>LOG.TXT" % i)
        elif kind == 0:
            lines.append("set N=%d" % i)
        elif kind == 1:
            lines.append("if \"%%N%%\"==\"%d\" echo line %d" % (i - 1, i))
        elif kind == 2:
            lines.append("rem %d" % i)
        else:
            lines.append("echo line %d" % i)
    return "\r\n".join(lines) + "\r\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-dosbox", action="store_true")
    args = parser.parse_args()
    zelmdos = os.path.join(os.path.abspath(args.build), "zelmdos")
    dosbox = not args.no_dosbox and shutil.which("dosbox") is not None
    work = tempfile.mkdtemp(prefix="zcb")
    try:
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(work, "UPCASE.COM"),
                        os.path.join(ROOT, "tests/dospc/command/upcase.asm")], check=True)
        with open(os.path.join(work, "LOOP.BAT"), "w", newline="") as f:
            f.write(batch_lines())
        with open(os.path.join(work, "BIG.TXT"), "w", newline="") as f:
            f.write(("the quick brown fox jumps over the lazy dog %05d\r\n" % 0) * 5200)
        cases = [
            ("/C VER, ms", "VER"),
            ("500-line batch file, ms", "CALL LOOP.BAT"),
            ("pipe of two programs (256 KB), ms", "UPCASE < BIG.TXT | UPCASE > OUT.TXT"),
        ]
        for label, line in cases:
            ours = []
            for _ in range(args.runs):
                for leftover in ("LOG.TXT", "OUT.TXT"):
                    if os.path.exists(os.path.join(work, leftover)):
                        os.unlink(os.path.join(work, leftover))
                r = PtyRun([zelmdos, "/C", line], work)
                ours.append(r.wait())
            print("zelmdos %-36s %s" % (label, figure(ours, scale=1000)))
            if dosbox:
                theirs = []
                for _ in range(args.runs):
                    for leftover in ("LOG.TXT", "OUT.TXT"):
                        if os.path.exists(os.path.join(work, leftover)):
                            os.unlink(os.path.join(work, leftover))
                    theirs.append(dosbox_run(work, line)[1])
                print("dosbox  %-36s %s" % (label, figure(theirs, scale=1000)))
            if line.startswith("CALL"):
                plain = []
                for _ in range(args.runs):
                    if os.path.exists(os.path.join(work, "LOG.TXT")):
                        os.unlink(os.path.join(work, "LOG.TXT"))
                    with open(os.path.join(work, "SHOWN.TXT"), "w") as shown:
                        t0 = time.time()
                        subprocess.run([zelmdos, "/C", line], cwd=work, stdin=subprocess.DEVNULL,
                                       stdout=shown, stderr=subprocess.DEVNULL, check=False)
                        plain.append(time.time() - t0)
                print("zelmdos %-36s %s" % ("  the same, output to a file, ms", figure(plain, scale=1000)))
            out = os.path.join(work, "OUT.TXT")
            if line.endswith("OUT.TXT") and os.path.exists(out):
                print("        (OUT.TXT %d bytes)" % os.path.getsize(out))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
