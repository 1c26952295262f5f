#!/usr/bin/env python3
"""Runs the DOS test corpus on zelmdos and in DOSBox and compares the files
each program leaves on its drive, byte for byte.

Every program of the corpus (tests/dospc/*.asm that include result.inc and
need no keys, and tests/dospc/c/*.c) is run from a fresh directory mounted as drive D: and made
current, in DOSBox (headless: SDL's dummy video driver, a generated
configuration that mounts the drive, runs the program and exits) and in
zelmdos (ZELM_DRIVE_D, in a pseudo-terminal of 80 x 25). The files left
behind, the program itself excepted, are compared by name and bytes.

DOSBox's results are kept in tests/dospc/expected/PROGRAM/; --record writes
them anew. Where this PC gives a different answer on purpose (DOSBox is
wrong there), tests/dospc/expected/deviations.txt lists the line DOSBox
writes, the line this PC writes, and why; the comparisons take them into
account and list them apart from real differences.

Usage: tools/dos_differential.py [--build DIR] [--record] [--zelmdos FILE]
                                 [--dosbox FILE] [--expected-only] [PROGRAM...]
  --record         run DOSBox only and store its results as the expected ones
  --expected-only  compare zelmdos with the stored results (no DOSBox needed)
Exit status: 0 when everything matched, 1 when something differed.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "tests", "dospc")
EXPECTED = os.path.join(CORPUS, "expected")
DEVIATIONS = os.path.join(EXPECTED, "deviations.txt")
TIMEOUT = 60


def corpus_programs():
    """Names (upper case, no extension) of the programs that write results."""
    names = []
    for name in sorted(os.listdir(CORPUS)):
        if name.endswith(".asm"):
            with open(os.path.join(CORPUS, name), encoding="latin-1") as f:
                source = f.read()
                # A program that reads keys waits for ever in DOSBox.
                if '%include "result.inc"' in source and "Needs keys" not in source:
                    names.append(name[:-4].upper())
    c_dir = os.path.join(CORPUS, "c")
    if os.path.isdir(c_dir):
        names += [n[:-2].upper() for n in sorted(os.listdir(c_dir)) if n.endswith(".c")]
    return names


def fresh_drive(program_file):
    drive = tempfile.mkdtemp(prefix="zelm-differential-")
    shutil.copy(program_file, os.path.join(drive, os.path.basename(program_file)))
    return drive


def files_left(drive, program):
    """{name: bytes} of every file under the drive but the program."""
    found = {}
    for directory, _, names in os.walk(drive):
        for name in names:
            path = os.path.join(directory, name)
            relative = os.path.relpath(path, drive).replace(os.sep, "\\").upper()
            if relative == program + ".COM":
                continue
            with open(path, "rb") as f:
                found[relative] = f.read()
    return found


def run_dosbox(dosbox, program_file, program):
    drive = fresh_drive(program_file)
    config = os.path.join(drive + ".conf")
    with open(config, "w") as f:
        f.write("[sdl]\nfullscreen=false\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n"
                "[speaker]\npcspeaker=false\n[autoexec]\n"
                f"mount d \"{drive}\"\nd:\n{program}.COM\nexit\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        subprocess.run([dosbox, "-conf", config, "-noconsole"], env=env, timeout=TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        return files_left(drive, program)
    finally:
        os.unlink(config)
        shutil.rmtree(drive, ignore_errors=True)


def run_zelmdos(zelmdos, program_file, program):
    """Runs the program in a pseudo-terminal of 80 x 25; its status and files."""
    drive = fresh_drive(program_file)
    env = dict(os.environ, TERM="xterm", ZELM_DRIVE_D=drive, LC_ALL="C.UTF-8")
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    try:
        child = subprocess.Popen([zelmdos, f"D:\\{program}.COM"], cwd=drive, env=env,
                                 stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                 start_new_session=True)
        os.close(slave)
        slave = -1
        deadline = time.monotonic() + TIMEOUT
        while child.poll() is None and time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    os.read(master, 65536)  # the screen: not compared
                except OSError:
                    pass
        if child.poll() is None:
            child.kill()
            child.wait()
            return None, "timed out", {}
        problem = child.stderr.read().decode("utf-8", "replace").strip()
        return child.returncode, problem, files_left(drive, program)
    finally:
        if slave >= 0:
            os.close(slave)
        os.close(master)
        shutil.rmtree(drive, ignore_errors=True)


def load_expected(program):
    directory = os.path.join(EXPECTED, program)
    if not os.path.isdir(directory):
        return None
    found = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            found[name.replace("!", "\\")] = f.read()
    return found


def store_expected(program, files):
    directory = os.path.join(EXPECTED, program)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for name, data in files.items():
        # A file in a subdirectory is kept flat, its backslashes as "!".
        with open(os.path.join(directory, name.replace("\\", "!")), "wb") as f:
            f.write(data)


def load_deviations():
    """[(file, dosbox line, our line, reason)], from lines "FILE|dosbox|ours|why"."""
    deviations = []
    if not os.path.exists(DEVIATIONS):
        return deviations
    with open(DEVIATIONS, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("|")
            if len(parts) != 4:
                sys.exit(f"{DEVIATIONS}:{number}: want FILE|dosbox line|our line|reason")
            deviations.append(tuple(parts))
    return deviations


def matches(pattern, line):
    """Whether the line is the pattern, where * and ? alone are wildcards."""
    regex = re.escape(pattern).replace(r"\*", ".*").replace(r"\?", ".")
    return re.fullmatch(regex, line) is not None


def apply_deviations(name, data, deviations):
    """DOSBox's bytes with the known deviations put in: what this PC should write.

    The deviations of a file are taken in the order listed, each from the
    line after the one before it; the DOSBox column may hold * and ? for
    what differs from run to run (a time of day)."""
    lines = data.decode("latin-1").split("\r\n")
    at = 0
    for file, theirs, ours, _ in deviations:
        if file != name:
            continue
        for i in range(at, len(lines)):
            if matches(theirs, lines[i]):
                lines[i] = ours
                at = i + 1
                break
    return "\r\n".join(lines).encode("latin-1")


def compare(program, reference, ours, deviations, label):
    """Lines that differ, as text; empty when the files match."""
    report = []
    for name in sorted(set(reference) | set(ours)):
        if name not in ours:
            report.append(f"  {name}: written by {label}, not by zelmdos")
            continue
        if name not in reference:
            report.append(f"  {name}: written by zelmdos, not by {label}")
            continue
        want = apply_deviations(name, reference[name], deviations)
        if want == ours[name]:
            continue
        want_lines = want.decode("latin-1").split("\r\n")
        got_lines = ours[name].decode("latin-1").split("\r\n")
        for i in range(max(len(want_lines), len(got_lines))):
            w = want_lines[i] if i < len(want_lines) else "(nothing)"
            g = got_lines[i] if i < len(got_lines) else "(nothing)"
            if w != g:
                report.append(f"  {name}:{i + 1}: {label} [{w}]  zelmdos [{g}]")
    return report


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--zelmdos")
    parser.add_argument("--dosbox", default=shutil.which("dosbox") or "dosbox")
    parser.add_argument("--record", action="store_true")
    parser.add_argument("--expected-only", action="store_true")
    parser.add_argument("programs", nargs="*")
    args = parser.parse_args()
    zelmdos = args.zelmdos or os.path.join(args.build, "zelmdos")
    programs = [p.upper() for p in args.programs] or corpus_programs()
    deviations = load_deviations()
    failed = False
    for program in programs:
        program_file = os.path.join(args.build, "dospc-corpus", program + ".COM")
        if not os.path.exists(program_file):
            print(f"{program}: not built ({program_file})")
            failed = True
            continue
        if args.record:
            files = run_dosbox(args.dosbox, program_file, program)
            store_expected(program, files)
            print(f"{program}: recorded {', '.join(sorted(files)) or 'nothing'}")
            continue
        status, problem, ours = run_zelmdos(zelmdos, program_file, program)
        header = f"{program}: zelmdos exit {status}" + (f" ({problem})" if problem else "")
        references = []
        if not args.expected_only:
            references.append(("DOSBox", run_dosbox(args.dosbox, program_file, program)))
        expected = load_expected(program)
        if expected is not None:
            references.append(("expected", expected))
        report = []
        for label, reference in references:
            report += compare(program, reference, ours, deviations, label)
        print(header + (": same" if not report else ": DIFFERENT"))
        for line in report:
            print(line)
        failed |= bool(report) or status is None
    used = [d for d in deviations if d[0].split(".")[0] in programs]
    if used and not args.record:
        print(f"\nKnown deviations from DOSBox ({len(used)}), taken into account:")
        for file, theirs, ours, why in used:
            print(f"  {file}: DOSBox [{theirs}]  zelmdos [{ours}]: {why}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
