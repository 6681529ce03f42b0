"""The table of the names the installer reads (docs/description-names.txt) against the readers.

The packer checks a description against that table, so the table must say what the installer
reads: every element and attribute name that the readers in model/ and operations/ look up must
be in it, every name in it must be one the readers use, and description.md must name each one.
The readers' names are taken from their sources: the first text of each lookup call (FindTag,
FindChild, GetAttribute and the readers' own attribute helpers), the paths from the root, the
names compared with an element's name, the tag constants, and the readers' tables of names.
"""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))
import description_check  # noqa: E402

READERS = ["model", "operations", os.path.join("textui", "Automated.cpp")]
DOCUMENT = os.path.join(TOP, "docs", "description.md")

# The calls whose first text is an element's name, and those whose first text is an attribute's.
ELEMENT_CALLS = ["FindTag", "FindChild", "childText", "childrenNamed", "globalSettingHolds", "getGlobalSetting"]
ATTRIBUTE_CALLS = ["GetAttribute", "attribute", "holds", "readNumberAttribute"]
# The readers' own tables and constants of names, by file: (identifier, what the names are).
NAME_TABLES = {
    "model/ControlVariableReading.cpp": [("kRows", "element")],
    "model/theme/ThemeReading.cpp": [("kVersions", "element"), ("kCustomGroup", "element")],
    "model/theme/ColourTheme.cpp": [("kEntryNames", "element")],
    "model/dialogs/DialogControlDesc.cpp": [("kControlNames", "element")],
    "model/dialogs/FieldReader.cpp": [("kFieldColours", "attribute")],
    "model/navigation/SpecialDialogs.cpp": [("kOperationNames", "page")],
    "operations/windows/WiniRunFiles.cpp": [("kRunActions", "element")],
    "operations/windows/WiniEnvironment.cpp": [("kEnvironmentActions", "element")],
    "operations/windows/WiniCleanupLog.cpp": [("kUpdateSetting", "element")],
}
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
WORD = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")


def sources():
    """(relative path, text without comments) of every reader source."""
    found = []
    for item in READERS:
        full = os.path.join(TOP, item)
        paths = [full] if os.path.isfile(full) else [
            os.path.join(d, n) for d, _, names in os.walk(full) for n in sorted(names) if n.endswith((".cpp", ".h"))]
        for path in sorted(paths):
            with open(path, encoding="utf-8") as f:
                text = re.sub(r"//[^\n]*", "", f.read())
            found.append((os.path.relpath(path, TOP).replace(os.sep, "/"), text))
    return found


def call_arguments(text, start):
    """The arguments of the call whose "(" is at start, split at its top-level commas."""
    depth, current, arguments = 0, [], []
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            end = LITERAL.match(text, i).end()
            current.append(text[i:end])
            i = end
            continue
        if c in "([{":
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                arguments.append("".join(current).strip())
                return arguments
        elif c == "," and depth == 1:
            arguments.append("".join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    return arguments


def literal_of(argument):
    match = LITERAL.fullmatch(argument)
    return match.group(1) if match else None


def path_names(text):
    """The element names of a path from the root ("OstraGroupInstallation/Desc/...")."""
    return [part for part in text.strip("/").split("/") if part]


def initializer(text, identifier):
    """The texts of the identifier's initializer: a brace list or a single text."""
    match = re.search(r"\b" + identifier + r"\b[^=;(]*=\s*", text)
    if not match:
        return None
    if text[match.end()] == "{":
        arguments = call_arguments(text, match.end())
        return [m.group(1) for a in arguments for m in LITERAL.finditer(a)]
    literal = LITERAL.match(text, match.end())
    return [literal.group(1)] if literal else None


def reader_names():
    """(elements, attributes, pages, every text) that the readers use."""
    elements, attributes, pages, literals = {}, {}, set(), set()

    def add(found, name, where):
        found.setdefault(name, where)

    for path, text in sources():
        for match in LITERAL.finditer(text):
            value = match.group(1)
            literals.update(path_names(value) if value.startswith(("OstraGroupInstallation/", "/OstraGroupInstallation"))
                            else [value])
            if value.startswith(("OstraGroupInstallation", "/OstraGroupInstallation")):
                for name in path_names(value):
                    add(elements, name, f"{path}: the path {value}")
        for calls, found in ((ELEMENT_CALLS, elements), (ATTRIBUTE_CALLS, attributes)):
            for match in re.finditer(r"\b(" + "|".join(calls) + r")\s*\(", text):
                for argument in call_arguments(text, match.end() - 1):
                    name = literal_of(argument)
                    if name is not None:
                        if WORD.match(name):
                            add(found, name, f"{path}: {match.group(1)}(\"{name}\")")
                        break
        for match in re.finditer(r"\b(equalsIgnoringCase|strcmp)\s*\(", text):
            arguments = call_arguments(text, match.end() - 1)
            if len(arguments) == 2 and re.search(r"(->|\.|\b)name$", arguments[0]):
                name = literal_of(arguments[1])
                # A variable's name (INSTALLER_STATE) has an underscore, which no element's has.
                if name is not None and WORD.match(name) and "_" not in name:
                    add(elements, name, f"{path}: compared with {arguments[0]}")
        for match in re.finditer(r"constexpr const char\* (k\w*(?:Tag|Path))\s*=\s*\"([^\"]*)\"", text):
            for name in path_names(match.group(2)):
                if WORD.match(name):
                    add(elements, name, f"{path}: {match.group(1)}")
        for identifier, kind in NAME_TABLES.get(path, []):
            names = initializer(text, identifier)
            if names is None:
                raise AssertionError(f"{path} has no {identifier}: the test's NAME_TABLES is out of date")
            for name in names:
                for part in path_names(name) if "/" in name else [name]:
                    if kind == "attribute":
                        add(attributes, part, f"{path}: {identifier}")
                    elif kind == "page":
                        pages.add(part)
                    else:
                        add(elements, part, f"{path}: {identifier}")
    return elements, attributes, pages, literals


def table_names(table):
    elements, attributes = {}, {}
    for entry in table.entries():
        if entry.name not in ("*", "%list"):
            elements.setdefault(entry.name, entry)
        for name, _ in entry.attributes.values():
            attributes.setdefault(name, entry)
    return elements, attributes


class TableAgainstReaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.table = description_check.Table()
        cls.elements, cls.attributes = table_names(cls.table)
        cls.read_elements, cls.read_attributes, cls.read_pages, cls.literals = reader_names()

    def test_every_name_the_readers_look_up_is_in_the_table(self):
        known = set(self.elements) | set(self.table.pages)
        missing = sorted(f"<{name}> ({where})" for name, where in self.read_elements.items() if name not in known)
        self.assertEqual(missing, [], "elements the installer reads that docs/description-names.txt lacks")
        missing = sorted(f"{name} ({where})" for name, where in self.read_attributes.items()
                         if name not in self.attributes)
        self.assertEqual(missing, [], "attributes the installer reads that docs/description-names.txt lacks")

    def test_every_name_of_the_table_is_one_the_readers_use(self):
        unused = sorted(f"<{name}> (line {entry.line})" for name, entry in self.elements.items()
                        if not entry.container and name not in self.literals)
        self.assertEqual(unused, [], "elements of docs/description-names.txt that no reader names")
        unused = sorted(f"{name} (of the entry on line {entry.line})" for name, entry in self.attributes.items()
                        if name not in self.literals)
        self.assertEqual(unused, [], "attributes of docs/description-names.txt that no reader names")

    def test_the_operation_pages_are_the_installer_s(self):
        self.assertEqual(sorted(self.table.pages), sorted(self.read_pages))

    def test_description_md_names_every_entry(self):
        with open(DOCUMENT, encoding="utf-8") as f:
            named = {word for span in re.findall(r"`([^`\n]+)`", f.read()) for word in re.findall(r"\w+", span)}
        missing = sorted(set(self.elements) - named) + sorted(set(self.attributes) - named)
        self.assertEqual(missing, [], "names of docs/description-names.txt that docs/description.md does not name")


class TheTestFindsAParting(unittest.TestCase):
    """The readers' scan itself, on sources of its own: a name it must see, and one it must not."""

    def test_lookups_comparisons_and_tables_are_seen(self):
        text = ('int32_t t = d.FindChild(parent, "Track", -1); if (equalsIgnoringCase(tag->name, "TestApp")) {}\n'
                'const char* v = description_.GetAttribute(tag, "Directory"); holds("Wait");\n'
                'constexpr const char* kWildcardsTag = "UninstallWildcards"; strcmp(mode, "quiet");\n')
        arguments = call_arguments(text, text.index("FindChild(") + len("FindChild"))
        self.assertEqual(arguments, ["parent", '"Track"', "-1"])
        self.assertEqual(initializer('constexpr Keyword kNames[] = {{"A", 1}, {"B", 2}};', "kNames"), ["A", "B"])
        self.assertEqual(path_names("/OstraGroupInstallation/ProductDesc/LegacyApplication"),
                         ["OstraGroupInstallation", "ProductDesc", "LegacyApplication"])


if __name__ == "__main__":
    unittest.main()
