#!/usr/bin/env python3
"""Checks that every file of the tree keeps the layering.

The table (written by cmake/Layers.cmake into the build directory as layers.txt) gives every
folder of the tree its place and the folders that the files of that place may include:

    layer support: support host          a layer; its tests, tests/support/, follow it
    helper tests/common: tests/common support host
                                         test helpers, which every file under tests/ may include
    place scripts: scripts               any other folder
    files tests: tests                   the files directly in the folder, not its folders
    private host/posix: host             headers that only the named folders may include
    system host/posix                    the only folder that may include operating-system headers

A fault is a file that includes a header of a folder its place may not use, a private header
from outside, an operating-system header outside the system folder, a header of the toolkit or
the image libraries outside the graphical front end and its tests, or a header that is not in the
tree; and a folder of the tree that has no place. Each fault is one line; the exit status is
1 when there is any.
"""

import argparse
import os
import re
import subprocess
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

# The C++ standard library. Its C headers in their C form (<stdio.h>) belong to C sources only.
CXX_STANDARD_HEADERS = frozenset("""
    algorithm any array atomic bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
    climits clocale cmath codecvt complex condition_variable csetjmp csignal cstdarg cstddef cstdint
    cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem
    forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
    iterator limits list locale map memory memory_resource mutex new numeric optional ostream queue
    random ratio regex scoped_allocator set shared_mutex sstream stack stdexcept streambuf string
    string_view system_error thread tuple type_traits typeindex typeinfo unordered_map
    unordered_set utility valarray variant vector
""".split())

C_STANDARD_HEADERS = frozenset("""
    assert.h ctype.h errno.h fenv.h float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h
    stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h time.h uchar.h wchar.h wctype.h
""".split())

# The libraries the system is built and tested with, by header name or folder. A new library's
# headers are added here; anything else is taken for the operating system's.
LIBRARY_HEADERS = frozenset("""
    zlib.h zconf.h libdeflate.h png.h pngconf.h jpeglib.h jerror.h jconfig.h jmorecfg.h
    pugixml.hpp
""".split())
LIBRARY_FOLDERS = ("gtest/", "gmock/", "benchmark/", "wx/", "openssl/")

# The toolkit and the image libraries belong to the graphical front end: only its folder and its
# tests may include their headers, so no other layer comes to need a display or the toolkit.
TOOLKIT_HEADERS = frozenset("png.h pngconf.h jpeglib.h jerror.h jconfig.h jmorecfg.h".split())
TOOLKIT_FOLDERS = ("wx/",)
TOOLKIT_PLACES = ("gui", "tests/gui")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


class Table:
    def __init__(self, text):
        self.places = {}  # folder -> (kind, set of folders it may include)
        self.private = {}  # folder -> folders that may include it
        self.system = set()
        for number, raw in enumerate(text.splitlines(), 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            kind, _, rest = line.partition(" ")
            folder, _, uses = rest.partition(":")
            folder = folder.strip()
            uses = set(uses.split())
            if kind in ("layer", "helper", "place", "files"):
                self.places[folder] = (kind, uses | {folder})
            elif kind == "private":
                self.private[folder] = uses
            elif kind == "system":
                self.system.add(folder)
            else:
                raise ValueError("line %d of the table: unknown kind %r" % (number, kind))
        # The tests of a layer may include what the layer may, and the tests of those layers.
        for folder, (kind, allowed) in list(self.places.items()):
            mirror = "tests/" + folder
            if kind != "layer" or mirror in self.places:
                continue
            tests = {"tests/" + f for f in allowed if self.places.get(f, ("",))[0] == "layer"}
            self.places[mirror] = ("tests", allowed | tests)

    def place_of(self, path):
        """The folder of the place that holds the path (the longest that does), or None."""
        best = None
        for folder, (kind, _) in self.places.items():
            holds = os.path.dirname(path) == folder if kind == "files" else inside(path, folder)
            if holds and (best is None or len(folder) > len(best)):
                best = folder
        return best


def inside(path, folder):
    return path == folder or path.startswith(folder + "/")


def tree_files(source):
    """The files of the tree, relative to it: git's list of the files it keeps or would keep,
    or, outside a work tree, every file but those of build trees and of .git."""
    try:
        top = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"], capture_output=True,
                             text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        top = None
    if top and os.path.realpath(top) == os.path.realpath(source):
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, check=True).stdout.decode().split("\0")
        return sorted(f for f in listed if f and os.path.isfile(os.path.join(source, f)))
    files = []
    for directory, subdirectories, names in os.walk(source):
        subdirectories[:] = sorted(d for d in subdirectories if d != ".git" and
                                   not os.path.exists(os.path.join(directory, d, "CMakeCache.txt")))
        for name in names:
            files.append(os.path.relpath(os.path.join(directory, name), source).replace(os.sep, "/"))
    return sorted(files)


def resolve(source, path, name):
    """The tree file that a quoted include names: beside the including file, then below the
    tree's top, then, for a test, below tests/."""
    bases = [os.path.dirname(path), ""]
    if inside(path, "tests"):
        bases.append("tests")
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if not candidate.startswith("../") and os.path.isfile(os.path.join(source, candidate)):
            return candidate
    return None


def system_header_allowed(path, name):
    if name in CXX_STANDARD_HEADERS or name in LIBRARY_HEADERS or name.startswith(LIBRARY_FOLDERS):
        return True
    return path.endswith(".c") and name in C_STANDARD_HEADERS


def check_includes(source, table, path):
    faults = []
    place = table.place_of(path)
    kind, allowed = table.places[place]
    with open(os.path.join(source, path), encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        where = "%s:%d" % (path, number)
        quote, name = match.groups()
        if quote == "<":
            if (name in TOOLKIT_HEADERS or name.startswith(TOOLKIT_FOLDERS)) and \
                    not any(inside(path, p) for p in TOOLKIT_PLACES):
                faults.append("%s: includes <%s>, a header of the toolkit or the image libraries: only %s may" %
                              (where, name, ", ".join(p + "/" for p in TOOLKIT_PLACES)))
                continue
            if not system_header_allowed(path, name) and not any(inside(path, s) for s in table.system):
                faults.append("%s: includes <%s>, an operating-system header: only %s may (a library's "
                              "headers are named in tests/layering/check_layering.py)" %
                              (where, name, ", ".join(sorted(s + "/" for s in table.system)) or "no folder"))
            continue
        target = resolve(source, path, name)
        if target is None:
            faults.append('%s: includes "%s", which is no file of the tree' % (where, name))
            continue
        for private, users in table.private.items():
            if inside(target, private) and not any(inside(path, u) for u in users):
                faults.append('%s: includes "%s": %s/ is for %s alone' %
                              (where, name, private, ", ".join(sorted(u + "/" for u in users))))
        target_place = table.place_of(target)
        if target_place is None or target_place in allowed:
            continue
        if inside(path, "tests") and table.places[target_place][0] == "helper":
            continue
        faults.append('%s: includes "%s" of %s/, which %s/ may not use (it may use %s)' %
                      (where, name, target_place, place, ", ".join(sorted(f + "/" for f in allowed))))
    return faults


def check(source, table):
    faults = []
    unplaced = set()
    checked = 0
    for path in tree_files(source):
        folder = os.path.dirname(path)
        if not folder:
            continue  # the tree's own files (CMakeLists.txt, README.md)
        if table.place_of(path) is None:
            # Named by its topmost folder that has no place for its own files.
            top = folder
            while os.path.dirname(top) and table.place_of(os.path.dirname(top) + "/-") is None:
                top = os.path.dirname(top)
            unplaced.add(top)
            continue
        if path.endswith(SOURCE_SUFFIXES):
            checked += 1
            faults.extend(check_includes(source, table, path))
    for folder in sorted(unplaced):
        faults.append("%s/: a folder that has no place in the layers (cmake/Layers.cmake, CMakeLists.txt)" % folder)
    return checked, faults


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="the top of the tree")
    parser.add_argument("--table", required=True, help="the layer table (layers.txt in the build directory)")
    args = parser.parse_args(argv)
    with open(args.table, encoding="utf-8") as f:
        table = Table(f.read())
    checked, faults = check(args.source, table)
    for fault in faults:
        print(fault)
    print("layering: %d files checked, %d faults" % (checked, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
