#!/usr/bin/env python3
"""Enter on a menu item to the DOS program's first instruction, on the built-in
PC (zelmdos) and in DOSBox, side by side.

The item runs MARK.COM, whose first act makes MARK.TXT; the time is from the
Enter written to the shell's terminal until that file exists. Each machine is
run --runs times in turn; medians and ranges are printed.

Usage: bench/dos_item_start.py BUILD_DIR [--runs N]
Needs nasm; DOSBox is measured when /usr/bin/dosbox is there (headless).
"""
import argparse
import os
import pty
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def pstring(text, capacity):
    data = text.encode("cp437")
    return bytes([len(data)]) + data + b"\0" * (capacity - len(data))


def item_record(title, name, ext, path):
    record = (pstring(title, 8) + pstring(name, 8) + pstring(name + "." + ext, 13) +
              pstring("", 20) + pstring(ext, 3) + pstring(path, 40) + pstring("", 40) +
              pstring("N", 1))
    assert len(record) == 141
    return record


def read_until(fd, text, timeout):
    seen = b""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                break
            if text in seen:
                return True
    return False


def one_run(build, home, machine):
    mark = os.path.join(home, "MARK.TXT")
    if os.path.exists(mark):
        os.unlink(mark)
    env = {"HOME": home, "TERM": "xterm-256color", "PATH": "/usr/bin:/bin",
           "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_STATE_HOME": home,
           "ZELM_DOS_EMULATOR": machine, "SDL_VIDEODRIVER": "dummy",
           "SDL_AUDIODRIVER": "dummy"}
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(home)
        os.execve(os.path.join(build, "zelm"), ["zelm", "/P=" + home], env)
    try:
        if not read_until(fd, b"RUN MENU", 10):
            raise RuntimeError("the shell did not show its run menu")
        start = time.perf_counter()
        os.write(fd, b"\r")
        while not os.path.exists(mark):
            select.select([fd], [], [], 0.0005)
            try:
                os.read(fd, 65536)
            except BlockingIOError:
                pass
            if time.perf_counter() - start > 20:
                raise RuntimeError("the program did not start")
        return time.perf_counter() - start
    finally:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        os.close(fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    home = tempfile.mkdtemp(prefix="zs", dir="/tmp")
    try:
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dos", "mark.asm")
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(home, "MARK.COM"), source],
                       check=True)
        dos_home = "C:" + home.upper().replace("/", "\\")
        with open(os.path.join(home, "MARK.ZLM"), "wb") as item:
            item.write(item_record("MARK", "MARK", "COM", dos_home))
        machines = ["builtin"] + (["dosbox"] if shutil.which("dosbox", path="/usr/bin") else [])
        times = {m: [] for m in machines}
        for _ in range(args.runs):
            for machine in machines:
                times[machine].append(one_run(build, home, machine))
        for machine in machines:
            t = sorted(times[machine])
            print(f"{machine:8} Enter to first instruction: median {statistics.median(t) * 1000:.1f} ms"
                  f" [{t[0] * 1000:.1f}..{t[-1] * 1000:.1f}] over {len(t)} runs")
        if len(machines) == 2:
            ratio = statistics.median(times["builtin"]) / statistics.median(times["dosbox"])
            print(f"builtin/dosbox: {ratio:.3f}")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
