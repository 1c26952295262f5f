#!/usr/bin/env python3
"""tools/check_layers.py on a tiny source tree shaped like the real one: the
tree passes, and each planted include that breaks a layer rule fails it with
its own message."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                       "check_layers.py")

# File -> the project files and host headers it includes.
TREE = {
    "platform/console.hpp": [],
    "platform/machine/machine.hpp": ["platform/terminal/terminal_console.hpp", "platform/dos/dos.hpp"],
    "platform/machine/composition_root.cpp": ["platform/machine/machine.hpp", "<unistd.h>"],
    "platform/host/cleanup.hpp": [],
    "platform/host/cleanup.cpp": ["platform/host/cleanup.hpp", "<signal.h>"],
    "platform/terminal/terminal_console.hpp": ["platform/console.hpp"],
    "platform/terminal/key_decoder.hpp": [],
    "platform/dos/dos.hpp": [],
    "platform/dos/dos_internal.hpp": [],
    "platform/dos/dos_files.cpp": ["platform/dos/dos.hpp", "platform/dos/dos_internal.hpp",
                                   "platform/host/cleanup.hpp", "<fcntl.h>"],
    "platform/toolkit/crt.hpp": ["platform/console.hpp"],
    "startup/shell.hpp": ["mainmenu/framed_window.hpp", "screen/colours.hpp", "swap/swap.hpp",
                          "<string>"],
    "mainmenu/framed_window.hpp": [],
    "mainmenu/framed_window.cpp": ["mainmenu/framed_window.hpp", "startup/shell.hpp"],
    "screen/colours.hpp": [],
    "screen/colours.cpp": ["screen/colours.hpp", "startup/shell.hpp"],
    "swap/swap.hpp": [],
    "swap/swap.cpp": ["swap/swap.hpp", "platform/host/cleanup.hpp"],
    "swap/swap_store.hpp": ["swap/swap.hpp"],
    "items/maker.cpp": ["platform/toolkit/crt.hpp", "startup/shell.hpp"],
    "helpviewer/main.cpp": ["<unistd.h>", "platform/terminal/terminal_console.hpp",
                            "helpviewer/viewer.hpp"],
    "helpviewer/viewer.hpp": ["platform/toolkit/crt.hpp"],
    "dospc/cpu/pc.cpp": ["<unicorn/unicorn.h>"],  # the CPU engine's one user
    "dospc/cpu/cpu_state.hpp": [],
    "dospc/bios/video_bios.hpp": ["dospc/cpu/cpu_state.hpp"],
    "dospc/dos/dos_kernel.hpp": ["dospc/cpu/cpu_state.hpp", "platform/dos/dos.hpp"],
    "dospc/main.cpp": ["<unistd.h>", "dospc/bios/video_bios.hpp", "dospc/dos/dos_kernel.hpp"],
    "tests/anything_tests.cpp": ["<unistd.h>", "platform/terminal/key_decoder.hpp"],
}

# (what is planted, file, include added, text the report must hold)
MUTATIONS = [
    ("the shell includes the terminal", "items/maker.cpp",
     "platform/terminal/terminal_console.hpp", 'the shell includes the terminal'),
    ("the DOS services include the terminal", "platform/dos/dos_files.cpp",
     "platform/terminal/key_decoder.hpp", 'platform/dos/ includes "platform/terminal/'),
    ("the toolkit includes the machine", "platform/toolkit/crt.hpp", "platform/machine/machine.hpp",
     'platform/toolkit/ includes "platform/machine/machine.hpp"'),
    ("the platform includes the shell", "platform/toolkit/crt.hpp", "items/maker.hpp",
     "from above it"),
    ("a host header in the shell", "items/maker.cpp", "<unistd.h>", "host header <unistd.h>"),
    ("a host header in a program beside its main.cpp", "helpviewer/viewer.hpp", "<sys/stat.h>",
     "host header <sys/stat.h>"),
    ("a program includes the shell", "helpviewer/viewer.hpp", "startup/shell.hpp",
     "the program folder helpviewer/ includes"),
    ("a new program folder includes the shell", "dospc/cpu.cpp", "items/maker.hpp",
     "the program folder dospc/ includes"),
    ("a new program folder includes a host header", "dospc/cpu.cpp", "<sys/mman.h>",
     "host header <sys/mman.h>"),
    ("the CPU engine's header beyond its one file", "dospc/cpu.cpp", "<unicorn/unicorn.h>",
     "host header <unicorn/unicorn.h>"),
    ("the PC's BIOS includes its DOS", "dospc/bios/video_bios.hpp", "dospc/dos/dos_kernel.hpp",
     'dospc/bios/ includes "dospc/dos/dos_kernel.hpp" from dospc/dos/'),
    ("the PC's CPU includes its BIOS", "dospc/cpu/pc.cpp", "dospc/bios/video_bios.hpp",
     'dospc/cpu/ includes "dospc/bios/video_bios.hpp"'),
    ("a room includes the program's root", "dospc/dos/dos_kernel.hpp", "dospc/options.hpp",
     'dospc/dos/ includes "dospc/options.hpp" from dospc/'),
    ("a folder's private header from another folder", "dospc/dos/dos_kernel.hpp",
     "platform/dos/dos_internal.hpp", '"platform/dos/dos_internal.hpp" is private to platform/dos/'),
    ("the shell includes a program", "items/maker.cpp", "helpviewer/viewer.hpp",
     "the shell includes the program folder helpviewer/"),
    ("a module cycle of its own", "swap/swap.hpp", "swap/swap_store.hpp",
     "module cycle: swap/swap, swap/swap_store"),
    ("the known knot grows", "swap/swap.cpp", "startup/shell.hpp",
     "module cycle: mainmenu/framed_window, screen/colours, startup/shell, swap/swap"),
]


def include_line(name):
    return f"#include {name}\n" if name.startswith("<") else f'#include "{name}"\n'


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-layers-")
        for path, includes in TREE.items():
            self.write(path, "".join(include_line(name) for name in includes))

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)

    def add_include(self, path, name):
        full = os.path.join(self.root, path)
        before = open(full, encoding="utf-8").read() if os.path.exists(full) else ""
        self.write(path, before + include_line(name))
        return before

    def check(self):
        run = subprocess.run([sys.executable, CHECKER, self.root], capture_output=True,
                             text=True, check=False)
        return run.returncode, run.stdout

    def test_the_tree_as_it_stands_passes(self):
        self.assertEqual(self.check(), (0, ""))

    def test_each_planted_include_fails_with_its_reason(self):
        for what, path, name, reason in MUTATIONS:
            with self.subTest(what):
                before = self.add_include(path, name)
                status, report = self.check()
                self.assertEqual(status, 1, report)
                self.assertIn(reason, report)
                self.assertIn("check_layers: 1 violation(s)", report)
                if before or path in TREE:
                    self.write(path, before)
                else:
                    os.remove(os.path.join(self.root, path))
                self.assertEqual(self.check(), (0, ""), "the tree is clean again")

    def test_an_untied_knot_must_leave_the_checker(self):
        self.write("screen/colours.cpp", include_line("screen/colours.hpp"))
        self.write("mainmenu/framed_window.cpp", include_line("mainmenu/framed_window.hpp"))
        status, report = self.check()
        self.assertEqual(status, 1)
        self.assertIn("is untied: remove KNOWN_KNOT", report)
        self.assertIn("check_layers: 1 violation(s)", report)


if __name__ == "__main__":
    unittest.main()
