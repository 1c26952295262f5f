#!/usr/bin/env python3
"""The CPU's speed beside its floor and its peer, the same binaries in one run.

  zelmdos   our PC, on a pseudo-terminal of 80 x 25 whose output is drained
  bare      the engine alone: bench/cpu/bare_engine.cpp, built here, Unicorn
            with one hook, on interrupts (no time slices, timer or screen)
  +block    the same with an empty hook at the start of every block: the
            least a PC pays to stop the engine where it stops cleanly
  dosbox    DOSBox at cycles=max, headless; its start (a program that only
            ends, timed the same way) is taken off its figures

Programs (built here from bench/cpu/):
  REGLOOP   register instructions only (regloop.asm)
  SIEVE     the byte sieve, bcc-built, 2000 rounds by default (sieve.c):
            reads and writes memory

Each figure is the median of --runs runs, start to exit, in seconds, with the
ratio to the bare engine. Peak resident memory of zelmdos comes from GNU
time (-f %M) wrapped round it. Nothing here is asserted.

Usage: bench/cpu_bench.py [--build DIR] [--runs N] [--rounds N] [--no-dosbox]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from zelmdos_bench import PtyRun, dosbox_run  # noqa: E402


def build(work):
    src = os.path.join(HERE, "cpu")
    subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(work, "REGLOOP.COM"),
                    os.path.join(src, "regloop.asm")], check=True)
    subprocess.run(["bcc", "-ansi", "-Md", "-o", os.path.join(work, "SIEVE.COM"),
                    os.path.join(src, "sieve.c")], check=True)
    with open(os.path.join(work, "END.COM"), "wb") as f:
        f.write(bytes([0xB8, 0x00, 0x4C, 0xCD, 0x21]))  # mov ax,4C00h / int 21h
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "unicorn"], check=True,
                           capture_output=True, text=True).stdout.split()
    bare = os.path.join(work, "bare_engine")
    subprocess.run(["g++", "-O2", "-std=c++20", "-o", bare, os.path.join(src, "bare_engine.cpp"),
                    *flags], check=True)
    return bare


def time_zelmdos(zelmdos, work, program, tail):
    rss_file = os.path.join(work, "rss.txt")
    argv = [zelmdos, program] + ([tail] if tail else [])
    if shutil.which("time") or os.path.exists("/usr/bin/time"):
        argv = ["/usr/bin/time", "-o", rss_file, "-f", "%M"] + argv
    run = PtyRun(argv, work)
    elapsed = run.wait(timeout=600)
    rss = None
    if os.path.exists(rss_file):
        with open(rss_file) as f:
            rss = int(f.read().split()[-1]) / 1024
    return elapsed, rss


def time_bare(bare, work, program, tail, block_hook=False):
    t0 = time.time()
    argv = [bare] + (["--block-hook"] if block_hook else []) + [program]
    subprocess.run(argv + ([tail] if tail else []), cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    return time.time() - t0


def median(values):
    return statistics.median(values) if values else None


def show(value, unit="s"):
    return "-" if value is None else "%.2f %s" % (value, unit)


def ratio(a, b):
    return "-" if a is None or b is None or b == 0 else "%.2fx" % (a / b)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=2000)
    parser.add_argument("--no-dosbox", action="store_true")
    args = parser.parse_args()
    zelmdos = os.path.join(args.build, "zelmdos")
    dosbox = not args.no_dosbox and shutil.which("dosbox") is not None
    work = tempfile.mkdtemp(prefix="cpu-bench-")
    try:
        bare = build(work)
        box_start = None
        if dosbox:
            box_start = median([dosbox_run(work, "END.COM", cycles_max=True)[1]
                                for _ in range(args.runs)])
        cases = [("REGLOOP.COM", ""), ("SIEVE.COM", str(args.rounds))]
        row = "%-8s %10s %10s %10s %10s   %-9s %-10s %-9s %s"
        print(row % ("program", "zelmdos", "bare", "+block", "dosbox", "ours/bare", "ours/+block",
                     "ours/box", "zelmdos peak"))
        for program, tail in cases:
            ours, rss = [], []
            for _ in range(args.runs):
                elapsed, peak = time_zelmdos(zelmdos, work, program, tail)
                ours.append(elapsed)
                if peak is not None:
                    rss.append(peak)
            floor = [time_bare(bare, work, program, tail) for _ in range(args.runs)]
            hooked = [time_bare(bare, work, program, tail, True) for _ in range(args.runs)]
            box = None
            if dosbox:
                line = program + (" " + tail if tail else "")
                box = median([dosbox_run(work, line, cycles_max=True)[1]
                              for _ in range(args.runs)]) - box_start
            o, b, h = median(ours), median(floor), median(hooked)
            print(row % (program[:-4], show(o), show(b), show(h), show(box), ratio(o, b),
                         ratio(o, h), ratio(o, box), show(max(rss) if rss else None, "MB")))
        if dosbox:
            print("dosbox's start (a program that only ends), taken off above: %s"
                  % show(box_start))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
