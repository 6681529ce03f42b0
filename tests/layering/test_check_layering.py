"""Tests of check_layering.py on small trees that each test makes: a tree that keeps the order
passes, and each kind of fault, put into it once, is found and named."""

import contextlib
import io
import os
import tempfile
import unittest

import check_layering

TABLE = """
layer host: host
layer support: support host
layer payload: payload support host
layer model: model payload support host
layer operations: operations model payload support host
layer launcher: launcher model payload support host
layer textui/markup: textui/markup support host
layer textui: textui operations launcher textui/markup model payload support host
layer gui: gui textui operations launcher textui/markup model payload support host
files tests: tests
helper tests/common: tests/common support host
place scripts: scripts
private host/posix: host
system host/posix
"""

# A tree that keeps every rule, with one of each kind of include that is allowed.
GOOD_TREE = {
    "CMakeLists.txt": "",
    "host/File.h": "#pragma once\n#include <string>\n",
    "host/posix/Descriptor.h": "#pragma once\n",
    "host/posix/File.cpp": '#include "host/File.h"\n#include <unistd.h>\n#include <sys/stat.h>\n'
                           '#include "host/posix/Descriptor.h"\n',
    "support/Memory.h": '#pragma once\n#include "host/File.h"\n#include <cstdint>\n',
    "support/strings/String.cpp": '#include "support/Memory.h"\n#include "../Memory.h"\n',
    "payload/Md5.h": '#pragma once\n#include "support/Memory.h"\n#include <zlib.h>\n',
    "model/Installer.h": '#pragma once\n#include "payload/Md5.h"\n',
    "operations/Install.cpp": '#include "model/Installer.h"\n',
    "launcher/Main.cpp": '#include "payload/Md5.h"\n#include "model/Installer.h"\n',
    "textui/markup/MarkupParser.h": '#pragma once\n#include "support/Memory.h"\n',
    "textui/ConsoleUI.h": '#pragma once\n#include "textui/markup/MarkupParser.h"\n#include "model/Installer.h"\n',
    "tests/CMakeLists.txt": "",
    "tests/common/Helper.h": '#pragma once\n#include "support/Memory.h"\n#include <gtest/gtest.h>\n',
    "tests/host/FileTest.cpp": '#include "host/File.h"\n#include "common/Helper.h"\n',
    "tests/support/MemoryTest.cpp": '#include "support/Memory.h"\n#include "common/Helper.h"\n',
    "tests/payload/Md5Test.cpp": '#include "payload/Md5.h"\n',
    "scripts/test.sh": "#include <not C++>\n",
    "gui/Frame.h": '#pragma once\n#include "support/Memory.h"\n#include <wx/frame.h>\n#include <png.h>\n',
    "tests/gui/FrameTest.cpp": '#include "gui/Frame.h"\n#include <wx/panel.h>\n#include <jpeglib.h>\n',
}

# One fault each: the file put into the good tree, and what the report of it must say.
FAULTS = [
    ("an include from a higher layer",
     "support/strings/Text.h", '#include "model/Installer.h"\n',
     'support/strings/Text.h:1: includes "model/Installer.h" of model/, which support/ may not use'),
    ("an include between the two layers side by side",
     "operations/Uninstall.cpp", '#include <vector>\n#include "launcher/Main.cpp"\n',
     'operations/Uninstall.cpp:2: includes "launcher/Main.cpp" of launcher/, which operations/ may not use'),
    ("the payload including its user",
     "payload/Overlay.cpp", '#include "model/Installer.h"\n',
     'payload/Overlay.cpp:1: includes "model/Installer.h" of model/, which payload/ may not'),
    ("a library inside another's folder including its user",
     "textui/markup/MarkupLines.cpp", '#include "textui/ConsoleUI.h"\n',
     'textui/markup/MarkupLines.cpp:1: includes "textui/ConsoleUI.h" of textui/, which textui/markup/ may not use'),
    ("a test including above its layer",
     "tests/support/StringTest.cpp", '#include "payload/Md5.h"\n',
     'tests/support/StringTest.cpp:1: includes "payload/Md5.h" of payload/, which tests/support/'),
    ("a library including a test helper",
     "support/Debug.cpp", '#include "tests/common/Helper.h"\n',
     'support/Debug.cpp:1: includes "tests/common/Helper.h" of tests/common/, which support/ may not use'),
    ("an operating-system header in a library",
     "support/Clock.cpp", '#include <ctime>\n#  include <unistd.h>\n',
     "support/Clock.cpp:2: includes <unistd.h>, an operating-system header: only host/posix/ may"),
    ("an operating-system header in a host interface",
     "host/Thread.h", "#pragma once\n#include <pthread.h>\n",
     "host/Thread.h:2: includes <pthread.h>, an operating-system header"),
    ("a C header in C++ code",
     "support/Print.cpp", "#include <stdio.h>\n",
     "support/Print.cpp:1: includes <stdio.h>, an operating-system header"),
    ("an operating-system header in a test",
     "tests/host/ProcessTest.cpp", "#include <sys/wait.h>\n",
     "tests/host/ProcessTest.cpp:1: includes <sys/wait.h>, an operating-system header"),
    ("the host's platform code used from outside the host",
     "support/Files.cpp", '#include "host/posix/Descriptor.h"\n',
     'support/Files.cpp:1: includes "host/posix/Descriptor.h": host/posix/ is for host/ alone'),
    ("the toolkit outside the graphical front end",
     "model/Page.h", "#pragma once\n#include <wx/panel.h>\n",
     "model/Page.h:2: includes <wx/panel.h>, a header of the toolkit or the image libraries: only gui/, tests/gui/ may"),
    ("an image library in a test of another layer",
     "tests/support/ImageTest.cpp", "#include <png.h>\n",
     "tests/support/ImageTest.cpp:1: includes <png.h>, a header of the toolkit or the image libraries"),
    ("a header that is not in the tree",
     "support/Hash.cpp", '#include "support/Missing.h"\n',
     'support/Hash.cpp:1: includes "support/Missing.h", which is no file of the tree'),
    ("a top-level folder without a place",
     "extras/deep/tool.cpp", "int main() {}\n",
     "extras/: a folder that has no place in the layers"),
    ("a folder of tests without a place",
     "tests/stray/Check.cpp", "#include <vector>\n",
     "tests/stray/: a folder that has no place in the layers"),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        return check_layering.check(root, check_layering.Table(TABLE))


class CheckLayeringTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_order_passes(self):
        checked, faults = run_check(GOOD_TREE)
        self.assertEqual(faults, [])
        self.assertEqual(checked, 17)

    def test_each_fault_is_found_and_named(self):
        for what, path, text, report in FAULTS:
            with self.subTest(what):
                _, faults = run_check(dict(GOOD_TREE, **{path: text}))
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(report, faults[0])

    def test_the_command_fails_and_prints_each_fault(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, dict(GOOD_TREE, **{"support/Bad.h": '#include "model/Installer.h"\n'}))
            table = os.path.join(root, "build", "layers.txt")
            make_tree(root, {"build/layers.txt": TABLE, "build/CMakeCache.txt": ""})
            output = io.StringIO()
            with contextlib.redirect_stdout(output):
                status = check_layering.main(["--source", root, "--table", table])
        self.assertEqual(status, 1)
        self.assertIn('support/Bad.h:1: includes "model/Installer.h"', output.getvalue())
        self.assertIn("layering: 18 files checked, 1 faults", output.getvalue())

    def test_a_table_with_an_unknown_kind_is_refused(self):
        with self.assertRaises(ValueError):
            check_layering.Table("layer host: host\nlibrary support: host\n")


if __name__ == "__main__":
    unittest.main()
