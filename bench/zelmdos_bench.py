#!/usr/bin/env python3
"""Figures of zelmdos, beside DOSBox where there is one to compare with.

  start    launch to the program's first instruction (its first act creates
           STARTED.TXT; the file's modification time is that moment)
  speed    instructions per second of a busy loop of known length (the run's
           time less a trivial program's), DOSBox at cycles=max beside it
  screen   bytes per second sent to the terminal by a program that rewrites
           the whole screen in a tight loop
  memory   peak RSS of zelmdos (ru_maxrss of the runs)
  idle     CPU of a program waiting for a key (INT 16h 00h, and polling 01h)

zelmdos runs in a pseudo-terminal of 80 x 25 whose output is drained and
counted. Figures are medians of --runs runs. Nothing here is asserted.

Usage: bench/zelmdos_bench.py [--build DIR] [--runs N] [--no-dosbox]
"""
import argparse
import os
import pty
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SPIN_INSTRUCTIONS = 2000 * 65536 * 2


def assemble(out_dir):
    programs = {}
    sources = {
        "STARTED.COM": (os.path.join(ROOT, "tests/dos/started.asm"), []),
        "SPIN.COM": (os.path.join(HERE, "dospc/spin.asm"), []),
        "REDRAW.COM": (os.path.join(HERE, "dospc/redraw.asm"), []),
        "WAITKEY.COM": (os.path.join(HERE, "dospc/waitkey.asm"), ["-DWAIT"]),
        "POLLKEY.COM": (os.path.join(HERE, "dospc/waitkey.asm"), []),
    }
    for name, (src, flags) in sources.items():
        path = os.path.join(out_dir, name)
        subprocess.run(["nasm", "-f", "bin", *flags, "-o", path, src], check=True)
        programs[name] = path
    return programs


class PtyRun:
    """zelmdos on a pseudo-terminal; all output is drained and counted."""

    def __init__(self, argv, cwd):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        env.pop("LC_ALL", None)
        self.t0 = time.time()
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(slave)
        self.bytes = 0
        self.rusage = None
        self.hung_up = False

    def pump(self, seconds):
        end = time.time() + seconds
        while time.time() < end and self.rusage is None:
            r, _, _ = select.select([] if self.hung_up else [self.master], [], [], 0.05)
            if r:
                try:
                    self.bytes += len(os.read(self.master, 65536))
                except OSError:  # the program has closed the terminal
                    self.hung_up = True
            self.poll_exit()

    def poll_exit(self):
        if self.rusage is None:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.rusage = rusage
                self.t1 = time.time()

    def wait(self, timeout=120):
        end = time.time() + timeout
        while self.rusage is None and time.time() < end:
            self.pump(0.1)
        if self.rusage is None:
            self.proc.kill()
            raise RuntimeError("zelmdos did not end")
        while not self.hung_up and select.select([self.master], [], [], 0.05)[0]:
            try:  # what is still in the pty
                self.bytes += len(os.read(self.master, 65536))
            except OSError:
                break
        os.close(self.master)
        return self.t1 - self.t0

    def cpu_seconds(self):
        """On-CPU time of all the program's threads, in nanoseconds' precision."""
        total = 0
        for tid in os.listdir("/proc/%d/task" % self.proc.pid):
            with open("/proc/%d/task/%s/schedstat" % (self.proc.pid, tid)) as f:
                total += int(f.read().split()[0])
        return total / 1e9

    def send(self, text):
        os.write(self.master, text.encode())


def median(values):
    return statistics.median(values)


def figure(values, unit="", scale=1.0, fmt="%.1f"):
    values = [v * scale for v in values]
    return (fmt + "%s [" + fmt + ".." + fmt + "]") % (median(values), unit, min(values), max(values))


def dosbox_run(work, program, cycles_max=False):
    conf = os.path.join(work, "bench.conf")
    with open(conf, "w") as f:
        if cycles_max:
            f.write("[cpu]\ncycles=max\n")
        f.write("[autoexec]\n@echo off\nmount c %s >nul\nc:\n%s\nexit\n" % (work, program))
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    t0 = time.time()
    subprocess.run(["dosbox", "-conf", conf], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    return t0, time.time() - t0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--no-dosbox", action="store_true")
    args = parser.parse_args()
    zelmdos = os.path.join(os.path.abspath(args.build), "zelmdos")
    dosbox = not args.no_dosbox and shutil.which("dosbox") is not None
    work = tempfile.mkdtemp(prefix="zdb")
    try:
        programs = assemble(work)
        started = os.path.join(work, "STARTED.TXT")
        rss = []

        def run(name, seconds=None):
            r = PtyRun([zelmdos, programs[name]], work)
            elapsed = r.wait()
            rss.append(r.rusage.ru_maxrss)
            return r, elapsed

        start, trivial = [], []
        for _ in range(args.runs):
            if os.path.exists(started):
                os.unlink(started)
            r, elapsed = run("STARTED.COM")
            start.append(os.stat(started).st_mtime - r.t0)
            trivial.append(elapsed)
        print("zelmdos start to first instruction, ms  %s" % figure(start, scale=1000))
        if dosbox:
            box_start, box_trivial = [], []
            for _ in range(args.runs):
                if os.path.exists(started):
                    os.unlink(started)
                t0, elapsed = dosbox_run(work, "STARTED.COM")
                box_start.append(os.stat(started).st_mtime - t0)
                box_trivial.append(elapsed)
            print("dosbox start to first instruction, ms   %s" % figure(box_start, scale=1000))

        spin = []
        for _ in range(args.runs):
            _, elapsed = run("SPIN.COM")
            spin.append(SPIN_INSTRUCTIONS / max(elapsed - median(trivial), 1e-3))
        print("zelmdos busy loop, million instr/s      %s" % figure(spin, scale=1e-6))
        if dosbox:
            box_spin = []
            for _ in range(args.runs):
                _, elapsed = dosbox_run(work, "SPIN.COM", cycles_max=True)
                box_spin.append(SPIN_INSTRUCTIONS / max(elapsed - median(box_trivial), 1e-3))
            print("dosbox cycles=max, million instr/s      %s" % figure(box_spin, scale=1e-6))

        rates, totals, times = [], [], []
        for _ in range(args.runs):
            r = PtyRun([zelmdos, programs["REDRAW.COM"]], work)
            elapsed = r.wait()
            rss.append(r.rusage.ru_maxrss)
            rates.append(r.bytes / elapsed)
            totals.append(r.bytes)
            times.append(elapsed)
        print("full-screen redraw loop, KB/s to tty    %s" % figure(rates, scale=1 / 1024))
        print("  (30000 screens: bytes %s, s %s)" % (figure(totals, fmt="%.0f"), figure(times, fmt="%.2f")))

        for name, label in (("WAITKEY.COM", "INT 16h 00h"), ("POLLKEY.COM", "INT 16h 01h loop")):
            cpu = []
            for _ in range(max(1, args.runs // 2)):
                r = PtyRun([zelmdos, programs[name]], work)
                r.pump(1.0)  # started and waiting
                if r.rusage is not None:
                    print("  %s ended before a key, status %d" % (name, r.proc.wait()))
                    continue
                before = r.cpu_seconds()
                r.pump(5.0)
                cpu.append((r.cpu_seconds() - before) / 5.0)
                r.send("x")
                r.wait()
                rss.append(r.rusage.ru_maxrss)
            if cpu:
                print("CPU waiting for a key (%s), %%  %s" % (label, figure(cpu, scale=100, fmt="%.3f")))
        print("zelmdos peak RSS, MB                    %.1f" % (max(rss) / 1024))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
