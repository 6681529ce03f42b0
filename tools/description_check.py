"""The packer's check of an install description, made before a setup is (tools/ostra_pack.py).

Every element and attribute is looked up in docs/description-names.txt, the table of the names
the installer reads (an unknown one is an error that names its line and the nearest known name);
every FN's file must be among the packed product files (an error; a warning with OkIfMissing),
and a packed product file that no FN names gets a warning; every condition and expanded text is
read by the installer itself, in its check mode (ostra-installer -checkDescription), so that it
is parsed by the installer's own code; a page without a button after a page with one gets a
warning, since the wizard gives it none and the user cannot leave it.

check(path, product_aliases, installer_aliases, checker) returns (errors, warnings), each a list
of lines. Standard library only.
"""

import difflib
import os
import subprocess
import tempfile
import xml.parsers.expat

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "description-names.txt")

CONDITION = "c"
EXPANDED = "e"


class TableError(Exception):
    pass


class Entry:
    """An element of the table: its name and how it is compared, its attributes and children."""

    def __init__(self, name, line):
        self.line = line
        self.anywhere = name.endswith("+")
        self.container = name.endswith("!")
        self.nocase = name.endswith("~")
        self.name = name.rstrip("+!~")
        self.attributes = {}   # lower-case name -> (name, kind)
        self.text = None       # None: not read; "": read as it is; CONDITION or EXPANDED
        self.children = []     # entries and group references ("@name")

    def matches(self, tag):
        if self.name in ("*", "%list"):
            return False
        return tag.lower() == self.name.lower() if self.nocase else tag == self.name


class Table:
    """docs/description-names.txt, read: the root entry, the groups, the word lists."""

    def __init__(self, path=TABLE):
        self.path = path
        self.groups = {}
        self.words = {}
        self.root = None
        self._read()
        self.anywhere = [entry for entry in self.entries() if entry.anywhere]
        self.action_list = next(entry for entry in self.entries() if entry.name == "%list")
        self.pages = self.words.get("$pages", [])

    def _read(self):
        # The root's tree comes first; after a line "@GROUP" the lines at the top are the group's.
        with open(self.path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        stack = []  # (indent, entry), the innermost last
        group = None
        for number, raw in enumerate(lines, 1):
            text = raw.rstrip()
            if not text or text.lstrip().startswith("#"):
                continue
            indent = len(text) - len(text.lstrip(" "))
            fields = text.split()
            if indent == 0 and fields[0].startswith("$"):
                self.words[fields[0]] = fields[1:]
                continue
            if indent == 0 and fields[0].startswith("@"):
                group = self.groups.setdefault(fields[0], [])
                stack = []
                continue
            if indent == 0:
                entry = self._entry(fields, number)
                if group is not None:
                    group.append(entry)
                elif self.root is None:
                    self.root = entry
                else:
                    raise TableError(f"{self.path}:{number}: a second root")
                stack = [(0, entry)]
                continue
            while stack and stack[-1][0] >= indent:
                stack.pop()
            if not stack:
                raise TableError(f"{self.path}:{number}: no element above this line")
            holder = stack[-1][1]
            if fields[0].startswith("@"):
                holder.children.append(fields[0])
                continue
            entry = self._entry(fields, number)
            holder.children.append(entry)
            stack.append((indent, entry))

    def _entry(self, fields, number):
        entry = Entry(fields[0], number)
        for word in fields[1:]:
            if word.startswith("$"):
                if word not in self.words:
                    raise TableError(f"{self.path}:{number}: {word} is not defined above")
                names = self.words[word]
            else:
                names = [word]
            for item in names:
                name, _, kind = item.partition(":")
                if name == "text":
                    entry.text = kind
                else:
                    entry.attributes[name.lower()] = (name, kind)
        return entry

    def children(self, entry):
        """The entries that may stand in the entry, its groups' entries included."""
        found = []
        pending = list(entry.children)
        seen = set()
        while pending:
            child = pending.pop(0)
            if isinstance(child, str):
                if child in seen:
                    continue
                seen.add(child)
                if child not in self.groups:
                    raise TableError(f"{self.path}: the group {child} is not defined")
                pending = list(self.groups[child]) + pending
            else:
                found.append(child)
        return found

    def entries(self):
        """Every entry of the table, once."""
        found, pending, seen = [], [self.root] + [e for g in self.groups.values() for e in g if not isinstance(e, str)], set()
        while pending:
            entry = pending.pop()
            if id(entry) in seen:
                continue
            seen.add(id(entry))
            found.append(entry)
            pending.extend(self.children(entry))
        return found


class Element:
    """An element of the description as the installer has it, with the line it starts on."""

    def __init__(self, tag, attributes, line, parent):
        self.tag = tag
        self.attributes = attributes  # [(name, value)] in their order
        self.line = line
        self.parent = parent
        self.children = []
        self.chunks = []

    @property
    def text(self):
        # The installer keeps no text for an element that holds elements, and trims the rest.
        if self.children:
            return None
        text = "".join(self.chunks).strip()
        return text or None

    def attribute(self, name):
        value = None
        for key, text in self.attributes:
            if key.lower() == name.lower():
                value = text
        return value

    def iter(self):
        yield self
        for child in self.children:
            yield from child.iter()


def parse(path):
    """The description's elements with their lines; raises xml.parsers.expat.ExpatError."""
    parser = xml.parsers.expat.ParserCreate()
    parser.ordered_attributes = True
    root = None
    stack = []

    def start(tag, attributes):
        nonlocal root
        pairs = list(zip(attributes[0::2], attributes[1::2]))
        element = Element(tag, pairs, parser.CurrentLineNumber, stack[-1] if stack else None)
        if stack:
            stack[-1].children.append(element)
        else:
            root = element
        stack.append(element)

    def end(_tag):
        stack.pop()

    def data(text):
        if stack:
            stack[-1].chunks.append(text)

    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = data
    with open(path, "rb") as f:
        parser.ParseFile(f)
    return root


def nearest(name, candidates):
    """The known name closest to the unknown one, compared without regard to case."""
    by_lower = {}
    for candidate in candidates:
        by_lower.setdefault(candidate.lower(), candidate)
    close = difflib.get_close_matches(name.lower(), list(by_lower), n=1, cutoff=0.6)
    return by_lower[close[0]] if close else None


def list_names(root):
    """The names of the action lists that the description runs by name."""
    names = set()
    for element in root.iter():
        tag = element.tag.lower()
        if tag == "button":
            for item in (element.attribute("Action") or "").split(";"):
                if item.strip().lower().startswith("run:"):
                    names.add(item.strip()[4:].strip())
        elif tag == "trigger" and (element.attribute("Type") or "").strip().lower() == "runactions":
            if element.attribute("Value"):
                names.add(element.attribute("Value").strip())
        elif tag in ("terminatesequence", "manualuninstall") and element.text:
            names.add(element.text)
    return names


class Checker:
    def __init__(self, table, root, path):
        self.table = table
        self.root = root
        self.path = path
        self.errors = []
        self.warnings = []
        self.texts = []  # (element, where, kind, text)
        self.lists = list_names(root)
        self.control_names = {e.name.lower() for e in table.groups["@controls"]} | {"field"}

    def error(self, element, message):
        self.errors.append((element.line, f"line {element.line}: {message}"))

    def warning(self, element, message):
        self.warnings.append((element.line, f"line {element.line}: {message}"))

    def entry_of(self, element, parent_entry):
        # Its own names first, then any name where any is taken (a page named PostInstall is a
        # page), then what is read wherever it stands.
        own = self.table.children(parent_entry)
        for entry in own:
            if entry.matches(element.tag):
                return entry
        for entry in own:
            if entry.name == "%list" and element.tag in self.lists or entry.name == "*":
                return entry
        for entry in self.table.anywhere:
            if entry.matches(element.tag):
                return entry
        if element.tag in self.lists:
            return self.table.action_list
        return None

    def walk(self, element, entry):
        for name, value in element.attributes:
            known = entry.attributes.get(name.lower())
            if known is None:
                candidates = [shown for shown, _ in entry.attributes.values()]
                guess = nearest(name, candidates)
                self.error(element, f"unknown attribute {name} of <{element.tag}>" +
                           (f"; did you mean {guess}?" if guess else ""))
            elif known[1] in (CONDITION, EXPANDED) and value:
                self.texts.append((element, f"<{element.tag} {known[0]}>", known[1], value))
        if entry.text in (CONDITION, EXPANDED) and element.text:
            self.texts.append((element, f"<{element.tag}>", entry.text, element.text))
        for child in element.children:
            child_entry = self.entry_of(child, entry)
            if child_entry is None:
                candidates = [e.name for e in self.table.children(entry) if e.name not in ("*", "%list")]
                candidates += [e.name for e in self.table.anywhere]
                guess = nearest(child.tag, candidates)
                self.error(child, f"unknown element <{child.tag}> in <{element.tag}>" +
                           (f"; did you mean <{guess}>?" if guess else ""))
                continue
            if child_entry.name == "*" and entry.name in ("Dialogs", "UninstallDialogs", "SubDialogs"):
                self.page_name(child)
            self.walk(child, child_entry)

    def page_name(self, page):
        """A page named nearly as an operation page is an ordinary page, which runs nothing."""
        if page.tag in self.table.pages:
            return
        for name in self.table.pages:
            if page.tag.lower() == name.lower() or (len(name) >= 8 and
                                                   difflib.SequenceMatcher(None, page.tag.lower(), name.lower())
                                                   .ratio() >= 0.9):
                self.warning(page, f"the page <{page.tag}> runs no operation, as only <{name}> (with this case) "
                                   f"does; did you mean <{name}>?")
                return

    def pages(self):
        """A page without a button, after a page with one, has none and cannot be left."""
        for list_name in ("Dialogs", "UninstallDialogs"):
            pages = next((e for e in self.root.children if e.tag == list_name), None)
            if pages is None:
                continue
            buttons = 0
            for page in pages.children:
                # The registration's pages never show what they hold (the installer counts their
                # controls as shown).
                if page.tag in ("RegisterApplication", "UnregisterApplication"):
                    shown = [c.tag for c in page.children if c.tag.lower() in self.control_names]
                    if shown:
                        self.warning(page, f"the page <{page.tag}> never shows its controls (<{shown[0]}>): give it "
                                           "Special=\"AutoNext\" and say what it did on the next page")
                own = count_buttons(page)
                special = [item.strip().lower() for item in (page.attribute("Special") or "").split(";")]
                if "hassubdialogs" in special:
                    sub = next((c for c in page.children if c.tag == "SubDialogs"), None)
                    own += sum(count_buttons(s) for s in sub.children) if sub is not None else 0
                passes_on = "autonext" in special or page.tag == "PostInstall"
                if own == 0 and buttons > 0 and not passes_on:
                    self.warning(page, f"the page <{page.tag}> has no button, and an earlier page of <{list_name}> "
                                       "has some: the wizard gives it none, and the user cannot leave it (give it "
                                       "its buttons, or Special=\"AutoNext\" when it is to move on by itself)")
                buttons += own

    def files(self, product_aliases, installer_aliases):
        named = set()
        for element in self.root.iter():
            if element.tag == "FN" and element.parent is not None and element.parent.tag == "FileSet" and element.text:
                alias = element.attribute("Alias")
                if alias is None:
                    alias = "".join(c for c in element.text if c not in "/\\:")
                named.add(alias)
                if alias in product_aliases:
                    continue
                what = f"<FN> names the file {element.text} (alias {alias}), which is not among the packed product files"
                if element.attribute("OkIfMissing") is not None:
                    self.warning(element, what + " (OkIfMissing: the installation goes on without it)")
                else:
                    self.error(element, what + ": the installation would fail on it")
            elif element.tag.lower() == "createfile" and element.text and "[" not in element.text:
                named.add(element.text)
                if element.text not in product_aliases and element.text not in installer_aliases:
                    self.warning(element, f"<CreateFile> writes the alias {element.text}, which is not packed: "
                                          "the action would fail")
        for alias in sorted(product_aliases):
            if alias not in named:
                self.warnings.append((0, f"the packed product file {product_aliases[alias]} (alias {alias}) is named "
                                         "by no <FN>: the installation does not place it"))

    def character_references(self):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                at = line.find("&#")
                if at >= 0:
                    reference = line[at:line.find(";", at) + 1 or at + 8]
                    self.warnings.append((number, f"line {number}: the installer does not decode the character "
                                                  f"reference {reference}: it stays as written"))

    def run_checker(self, checker):
        """The conditions and expanded texts, read by the installer's own check mode."""
        if not checker:
            self.warnings.append((0, "the conditions and expanded texts are not checked: no installer (--exe or "
                                     "--checker) to read them"))
            return
        with tempfile.NamedTemporaryFile("wb", suffix=".texts", delete=False) as f:
            for _, _, kind, text in self.texts:
                f.write((("C" if kind == CONDITION else "E") + text).encode("utf-8") + b"\0")
            texts = f.name
        try:
            command = [os.path.abspath(checker), "-checkDescription=" + os.path.abspath(self.path),
                       "-checkTexts=" + texts]
            try:
                result = subprocess.run(command, capture_output=True, check=False, timeout=120,
                                        env=dict(os.environ, OSTRA_INSTALLER_DEBUG="0"))
            except (OSError, subprocess.TimeoutExpired) as e:
                self.warnings.append((0, f"the conditions and expanded texts are not checked: {checker}: {e}"))
                return
        finally:
            os.unlink(texts)
        lines = result.stdout.decode("utf-8", "replace").splitlines()
        if result.returncode not in (0, 1) or not lines or not lines[0].startswith("description "):
            shown = (result.stderr or result.stdout).decode("utf-8", "replace").strip()
            self.warnings.append((0, f"the conditions and expanded texts are not checked: {checker} ended with "
                                     f"{result.returncode}" + (f": {shown}" if shown else "")))
            return
        if lines[0].startswith("description fault"):
            self.errors.append((0, "the installer cannot read the description: " + lines[0].split("\t", 1)[-1]))
        for (element, where, kind, text), line in zip(self.texts, lines[1:]):
            if not line.startswith("fault"):
                continue
            _, position, reason = line.split("\t", 2)
            at = len(text.encode("utf-8")[:int(position)].decode("utf-8", "replace"))
            what = "condition" if kind == CONDITION else "text"
            self.error(element, f"the {what} of {where}, \"{text}\", cannot be read at character {at + 1}: {reason}")


def count_buttons(page):
    """The buttons of a page as the installer counts them: a Button with a caption and x and y."""
    return sum(1 for c in page.children
               if c.tag.lower() == "button" and c.text and c.attribute("x") is not None and c.attribute("y") is not None)


def check(path, product_aliases, installer_aliases=(), checker=None, table=None):
    """(errors, warnings) of the description at path; product_aliases maps each packed product
    file's alias to the file it was read from."""
    table = table or Table()
    root = parse(path)
    checker_run = Checker(table, root, path)
    if root.tag == table.root.name:
        checker_run.walk(root, table.root)
        checker_run.pages()
    checker_run.files(product_aliases, set(installer_aliases))
    checker_run.character_references()
    checker_run.run_checker(checker)
    order = lambda problems: [text for _, text in sorted(problems, key=lambda p: p[0])]
    return order(checker_run.errors), order(checker_run.warnings)
