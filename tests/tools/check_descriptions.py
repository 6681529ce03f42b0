#!/usr/bin/env python3
"""Installs and removes install descriptions as a maker would, each on a throwaway machine.

    check_descriptions.py --installer EXE --machine TOOL [--keep] --sample DIR ...
    check_descriptions.py --installer EXE --machine TOOL [--keep] --docs FILE.md ...

A sample is a folder with install.xml, its product files in product/ and, when it has any,
the installer files (pictures, a licence text) in installer/, each under its file name. A
document's examples are its fenced ```xml blocks: a whole description (root element
OstraGroupInstallation) is taken as it is; any other block is a part of one, whose top-level
elements replace those of the same name in a small description around it (or are added to
it). The product files of an example are made up from its FN elements.

Each is packed with tools/ostra_pack.py behind the installer, with the installer itself as its
uninstaller, installed unattended (-auto) into a fresh machine root, removed with the uninstall
command its entry registered (through the machine tool's run, -auto -gui=0), and the machine
compared with its snapshot from before: nothing may differ but for what a removal leaves by
design (the maker's cleanup log and its folder, the lock files, the registry's own files, the
record of the settings broadcasts). For a sample, the machine may hold a user's files first
(MACHINE below), and the installation's own difference must hold the starts of the lines that
EXPECTED names, so that every section is seen to do its work.

An example may say more that its installation must show, in a comment after it (CHECKS below).

Exit status 0 when every description installed and left the machine clean; 1 otherwise, with
what went wrong and the run's output.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
PACKER = os.path.join(HERE, "..", "..", "tools", "ostra_pack.py")

# The folders every Windows machine has and that descriptions write into.
MACHINE_FOLDERS = ["Program Files/Common Files", "ProgramData/Microsoft/Windows/Start Menu/Programs", "Windows",
                   "Users/Public/Desktop"]

# What a removal leaves by design.
STAYS = re.compile(r"^(added|changed): (drive_c/Program Files/Common Files/OstraGroup|locks|registry|broadcast\.log)"
                   r"([/\t]|$)")

TOOLS_UNINSTALLER = "C:\\Tools\\uninstall.exe"

# Around a part of a description: the smallest whole one that installs and removes itself. Its
# uninstaller is the built installer, which the machine holds as C:\Tools\uninstall.exe (a link),
# so that the example's payload is its description and files alone and packs at once.
SKELETON = r"""<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc>
    <Fullname>Example Product</Fullname>
    <MajorVersion>1</MajorVersion>
    <MinorVersion>0</MinorVersion>
  </ProductDesc>
  <InstallerControlVariables>
    <InstallError>INSTALL_ERROR</InstallError>
    <UninstallError>UNINSTALL_ERROR</UninstallError>
  </InstallerControlVariables>
  <DefValues>
    <Value Name="INSTALL_DIR" DataType="value" UseOld="1">C:\Program Files\Example Product</Value>
  </DefValues>
  <Installation>
    <Uninstall>
      <UninstallCmd>%s</UninstallCmd>
      <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
      <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
      <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
    </Uninstall>
  </Installation>
  <FileSets>
    <FileSet Name="main">
      <FN Dest="[INSTALL_DIR]">readme.txt</FN>
    </FileSet>
  </FileSets>
  <UninstallWildcards>
    <File Dest="[INSTALL_DIR]">install.log</File>
    <File Dest="[INSTALL_DIR]">install.bak</File>
    <File Dest="[INSTALL_DIR]">uninstall.xml</File>
  </UninstallWildcards>
  <Dialogs>
    <Welcome/>
    <CopyProgress/>
    <PostInstall/>
    <RegisterApplication/>
    <Finish Special="Finish"/>
  </Dialogs>
  <UninstallDialogs>
    <CopyProgress/>
    <UnregisterApplication/>
    <Finish Special="Finish"/>
  </UninstallDialogs>
</OstraGroupInstallation>
""" % TOOLS_UNINSTALLER


# What the machine of a sample holds before its installation: files by their path below the drive.
MACHINE = {
    "full": {"ProgramData/Ostra Shared/shared.dll": "the shared library as another product placed it\r\n"},
}

# The starts of lines that the installation of a sample must make, as the machine tool's diff
# prints them: one for each section.
EXPECTED = {
    "basic": [
        "added: drive_c/Program Files/Ostra Sample Tool/doc/guide.txt\t",
        "added: HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Ostra Sample Tool @\"InstallDir\"\tvalue\tREG_SZ\t"
        "C:\\\\Program Files\\\\Ostra Sample Tool\\x00",
        "added: drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ostra Sample Tool/Uninstall.lnk\t",
    ],
    "full": [
        # A file written with its variables expanded, and ModifyFiles' line added after [Paths].
        "added: drive_c/Program Files/Ostra Full Sample/config/settings.cfg\tfile\t0644\t[Paths]\\r\\n"
        "plugins=plugins\\r\\nhome=C:\\\\Program Files\\\\Ostra Full Sample\\r\\n",
        # The user's file replaced (and saved in the backup).
        "changed: drive_c/ProgramData/Ostra Shared/shared.dll",
        "added: HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment "
        "@\"OSTRA_FULL_HOME\"\t",
        "added: drive_c/Program Files/Ostra Full Sample/config/app.ini\tfile\t0644\t[Paths]\\r\\nHome=",
        "added: drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ostra Full Sample/Read me.lnk\t",
        "added: drive_c/Users/Public/Desktop/Ostra Full Sample.url\t",
        "added: HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CurrentControlSet\\\\Services\\\\SharedAccess\\\\Parameters"
        "\\\\FirewallPolicy\\\\StandardProfile\\\\GloballyOpenPorts\\\\List @\"8080:TCP\"",
        "added: HKEY_LOCAL_MACHINE\\\\SYSTEM\\\\CurrentControlSet\\\\Services\\\\SharedAccess\\\\Parameters"
        "\\\\FirewallPolicy\\\\StandardProfile\\\\AuthorizedApplications\\\\List",
        "added: HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Ostra Full Sample @\"Version\"\tvalue\tREG_DWORD\t01000000",
        "added: HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Ostra Full Sample\\\\Settings\tkey",
        "added: drive_c/Program Files/Ostra Full Sample/doc/notes.txt\t",
        "added: drive_c/Program Files/Common Files/OstraGroup/ostra_installs_cleanup.log\t",
    ],
}


class Failure(Exception):
    pass


def derived_alias(path):
    return "".join(c for c in path if c not in "/\\:")


class Checks:
    """What an example's comment says its installation must show (see CHECKS)."""

    def __init__(self):
        self.values = []    # (key, name, data)
        self.files = []     # (machine path that must exist after the installation, text it holds or None)
        self.warnings = []  # texts the packer must warn of (and may)
        self.keeps = []     # machine paths a reinstallation keeps as the user edited them


CHECKS = """An example may be followed by an HTML comment that says what its installation must show,
a line each:

    <!-- check
    value: HKLM\\SOFTWARE\\...\\Uninstall\\Example Product @ DisplayVersion = 2.4.1
    file: C:\\Program Files\\Example Product\\readme.txt
    file: C:\\Program Files\\Example Product\\settings.cfg holds folder=C:\\Program Files\\Example Product
    warns: the page <Settings> has no button
    keeps on a reinstall: C:\\Program Files\\Example Product\\settings.ini
    -->

value: the registry value after the installation; file: a file that it placed (with "holds", a
line it holds: a made-up product file holds "folder=[INSTALL_DIR]"); warns: a warning
the packer must give (any other still fails the example); keeps on a reinstall: a file that the
user changes after the installation, which a second installation of the same setup keeps."""


def parse_checks(lines, where):
    checks = Checks()
    for line in lines:
        kind, _, rest = line.strip().partition(": ")
        if kind == "value":
            key, _, rest = rest.partition(" @ ")
            name, _, data = rest.partition(" = ")
            checks.values.append((key, name, data))
        elif kind == "file":
            path, _, holds = rest.partition(" holds ")
            checks.files.append((path, holds or None))
        elif kind == "warns":
            checks.warnings.append(rest)
        elif kind == "keeps on a reinstall":
            checks.keeps.append(rest)
        elif line.strip():
            raise Failure(f"{where}: a check that is not one of CHECKS: {line.strip()}")
    return checks


def examples_of(markdown_path):
    """(line, text, checks) of every ```xml block of the document."""
    found = []
    with open(markdown_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        if lines[i].strip() == "```xml":
            start = i + 1
            i += 1
            while i < len(lines) and lines[i].strip() != "```":
                i += 1
            text = "\n".join(lines[start:i]) + "\n"
            comment = []
            if i + 1 < len(lines) and lines[i + 1].strip() == "<!-- check":
                i += 2
                while i < len(lines) and lines[i].strip() != "-->":
                    comment.append(lines[i])
                    i += 1
            found.append((start, text, parse_checks(comment, f"{markdown_path}:{start}")))
        i += 1
    return found


def machine_path(machine, path):
    """The file of a machine path C:\\a\\b: <root>/drive_c/a/b."""
    drive, _, rest = path.partition(":\\")
    return os.path.join(machine.root, "drive_" + drive.lower(), *rest.split("\\"))


def whole_description(text):
    """The example itself when it is whole, else the skeleton with its parts put in."""
    body = re.sub(r"^\s*<\?xml[^>]*\?>", "", text)
    if re.match(r"\s*(<!--.*?-->\s*)*<OstraGroupInstallation[\s>]", body, re.S):
        return text, False, False
    part = ElementTree.fromstring("<part>" + body + "</part>")
    root = ElementTree.fromstring(SKELETON.split("?>", 1)[1])
    for element in part:
        same = root.find(element.tag)
        if same is not None:
            root[list(root).index(same)] = element
        else:
            root.insert(len(root) - 2, element)  # before the dialogs, which close the description
    # A part that names its own uninstaller (an Uninstall element of its own) gets it placed
    # by the skeleton's file set, when its own file sets do not place it.
    places = any(derived_alias((fn.text or "").strip()) == "uninstall.exe" or fn.get("Alias") == "uninstall.exe"
                 for fn in root.iter("FN"))
    command = (root.findtext("Installation/Uninstall/UninstallCmd") or "").strip()
    own = command != TOOLS_UNINSTALLER
    if own and not places:
        file_set = root.find("FileSets/FileSet")
        file_set.insert(0, ElementTree.fromstring('<FN Dest="[INSTALL_DIR]">uninstall.exe</FN>'))
    fast = not own and not places
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ElementTree.tostring(root, encoding="unicode") + "\n", True, fast


def make_product(description, folder):
    """A file for each FN of the description but the uninstaller, named by its text: an INI-like
    text, or, for a name ending .patch, a modification source that adds a line to it."""
    root = ElementTree.fromstring(description.encode("utf-8"))
    for file_set in root.iter("FileSet"):
        for element in file_set:
            if element.tag != "FN" or not (element.text or "").strip():
                continue
            text = element.text.strip()
            if derived_alias(text) == "uninstall.exe" or element.get("Alias") == "uninstall.exe":
                continue
            # An FN with an Alias takes the file of that alias (which --files gives the file of
            # that name at the top), not one of its own text.
            path = os.path.join(folder, element.get("Alias")) if element.get("Alias") else \
                os.path.join(folder, *re.split(r"[\\/]", text))
            if os.path.exists(path):
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8", newline="") as f:
                if path.endswith(".patch"):
                    # A modification source (ModifyFiles): a line to find, a line to add after it.
                    f.write("1\r\n[Section]\r\n1\r\nadded=1\r\n")
                else:
                    f.write(f"[Section]\r\n{text} of the example\r\nfolder=[INSTALL_DIR]\r\n")


def run(command, env, what, check=True, cwd=None):
    result = subprocess.run(command, env=env, capture_output=True, text=True, check=False, cwd=cwd)
    output = result.stdout + result.stderr
    if check and result.returncode != 0:
        raise Failure(f"{what} ended with {result.returncode}:\n{output}")
    return result.returncode, output


class Machine:
    def __init__(self, args, name):
        self.args = args
        self.work = tempfile.mkdtemp(prefix=f"ostra-check-{name}-")
        self.root = os.path.join(self.work, "machine")
        for folder in MACHINE_FOLDERS:
            os.makedirs(os.path.join(self.root, "drive_c", folder))
        os.makedirs(os.path.join(self.work, "tmp"))
        os.makedirs(os.path.join(self.work, "setup"))
        self.env = dict(os.environ, OSTRA_HOST_ROOT=self.root, TMPDIR=os.path.join(self.work, "tmp"),
                        OSTRA_INSTALLER_COLOR_OUTPUT="0")
        self.env.pop("OSTRA_INSTALLER_DEBUG", None)

    def snapshot(self, name):
        _, text = run([self.args.machine, "snapshot"], self.env, "ostra-machine snapshot")
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def diff(self, before, after):
        code, text = run([self.args.machine, "diff", before, after], self.env, "ostra-machine diff", check=False)
        if code not in (0, 1):
            raise Failure(f"ostra-machine diff ended with {code}:\n{text}")
        return [line for line in text.split("\n") if line and not line.startswith(" ")]

    def done(self):
        if self.args.keep:
            print(f"  kept: {self.work}")
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def install_and_remove(args, name, description_path, product, installer_files, expected, holds=None, part=False,
                       tools=False, checks=None):
    checks = checks or Checks()
    machine = Machine(args, name)
    try:
        if tools:
            tools = os.path.join(machine.root, "drive_c", "Tools")
            os.makedirs(tools)
            os.symlink(os.path.abspath(args.installer), os.path.join(tools, "uninstall.exe"))
        for path, text in (holds or {}).items():
            full = os.path.join(machine.root, "drive_c", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8", newline="") as f:
                f.write(text)
        setup = os.path.join(machine.work, "setup", "setup")
        if part:
            # The payload in a file of its own beside the built installer, and an empty answer
            # file, which makes the run unattended and keeps it from writing one.
            command = [sys.executable, PACKER, "--xml", description_path, "--checker", args.installer,
                       "-o", setup + ".bin"]
            with open(os.path.join(machine.work, "setup", "answers.xml"), "w", encoding="utf-8") as f:
                f.write("<DefValues/>\n")
            start = [args.installer, f"-bin={setup}.bin", "-configFile=" + os.path.join(machine.work, "setup", "answers.xml"),
                     "-debug=1"]
        else:
            command = [sys.executable, PACKER, "--exe", args.installer, "--xml", description_path,
                       "--uninstaller", uninstaller(args), "--trailer", "md5sum", "--level", "0", "-o", setup]
            start = [setup, "-auto", "-debug=1"]
        if os.path.isdir(product):
            command += ["--files", product]
        for alias, path in installer_files:
            command += ["--installer", f"{alias}={path}"]
        _, packed = run(command, machine.env, "the packer")
        warnings = [line for line in packed.splitlines() if "warning" in line]
        unwanted = [line for line in warnings if not any(text in line for text in checks.warnings)]
        if unwanted:
            raise Failure(f"the packer warned:\n{packed}")
        for text in checks.warnings:
            if not any(text in line for line in warnings):
                raise Failure(f"the packer did not warn: {text}\nit said:\n{packed}")
        fullname = ElementTree.parse(description_path).getroot().findtext("ProductDesc/Fullname")
        before = machine.snapshot("before.snapshot")
        code, output = run(start, machine.env, "the installation", check=False, cwd=machine.work)
        if code != 0 or "Automatic installation was successful!" not in output:
            raise Failure(f"the installation ended with {code}:\n{output}\n{debug_log(machine)}")
        # A path that is not a Windows path (a variable left unexpanded) is taken against the
        # working folder, the machine's work folder here.
        strays = sorted(set(os.listdir(machine.work)) - {"machine", "tmp", "setup", "before.snapshot"})
        if strays:
            raise Failure(f"the installation wrote outside the machine root: {', '.join(strays)}\n{output}")
        installed = machine.diff(before, machine.snapshot("installed.snapshot"))
        missing = [line for line in expected if not any(got.startswith(line) for got in installed)]
        if missing:
            raise Failure("the installation did not make:\n  " + "\n  ".join(missing) +
                          "\nit made:\n  " + "\n  ".join(installed))
        for key, value_name, data in checks.values:
            code, got = run([args.machine, "value", key, value_name], machine.env, "ostra-machine value", check=False)
            if code != 0 or got.rstrip("\n") != data:
                raise Failure(f"the value {key} @ {value_name} is {got.strip()!r} (code {code}), not {data!r}")
        for path, holds in checks.files:
            if not os.path.isfile(machine_path(machine, path)):
                raise Failure(f"the installation did not place {path}")
            with open(machine_path(machine, path), encoding="utf-8", errors="replace", newline="") as f:
                lines = f.read().split("\r\n")
            if holds is not None and holds not in lines:
                raise Failure(f"{path} does not hold the line {holds!r}: {lines!r}")
        for path in checks.keeps:
            edited = machine_path(machine, path)
            if not os.path.isfile(edited):
                raise Failure(f"the installation did not place {path}")
            with open(edited, "a", encoding="utf-8", newline="") as f:
                f.write("edited=by the user\r\n")
            code, output = run(start, machine.env, "the second installation", check=False, cwd=machine.work)
            if code != 0:
                raise Failure(f"the second installation ended with {code}:\n{output}\n{debug_log(machine)}")
            if not os.path.isfile(edited):
                raise Failure(f"the second installation deleted the user's {path}")
            with open(edited, encoding="utf-8", newline="") as f:
                if "edited=by the user" not in f.read():
                    raise Failure(f"the second installation did not keep the user's {path}")
        entry = f"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{fullname}"
        _, uninstall = run([args.machine, "value", entry, "UninstallString"], machine.env, "the uninstall entry")
        code, output = run([args.machine, "run", uninstall.strip() + " -auto -gui=0 -debug=1"], machine.env,
                           "the uninstallation", check=False, cwd=machine.work)
        if code != 0:
            raise Failure(f"the uninstallation ended with {code}:\n{output}\n{debug_log(machine)}")
        left = [line for line in machine.diff(before, machine.snapshot("after.snapshot")) if not STAYS.match(line)]
        if left:
            raise Failure("the uninstallation left:\n  " + "\n  ".join(left) + f"\n{debug_log(machine)}")
        print(f"ok: {name} ({len(installed)} changes installed and removed)")
    finally:
        machine.done()


def debug_log(machine):
    logs = []
    for directory, _, names in os.walk(os.path.join(machine.work, "tmp")):
        for name in sorted(names):
            if name.startswith("installer_debug") and name.endswith(".log"):
                with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                    logs.append(f"--- {name}\n" + f.read())
    return "\n".join(logs)


def check_sample(args, folder):
    folder = os.path.abspath(folder)
    installer = os.path.join(folder, "installer")
    files = [(name, os.path.join(installer, name)) for name in sorted(os.listdir(installer))] \
        if os.path.isdir(installer) else []
    name = os.path.basename(folder)
    install_and_remove(args, name, os.path.join(folder, "install.xml"), os.path.join(folder, "product"), files,
                       EXPECTED.get(name, []), MACHINE.get(name))


def check_document(args, markdown):
    examples = examples_of(markdown)
    if not examples:
        raise Failure(f"{markdown} has no ```xml example")
    # Each example on a machine of its own, a few at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda example: check_example(args, markdown, *example), examples))
    failures = [text for text in results if text]
    if failures:
        raise Failure("\n".join(failures))


def check_example(args, markdown, line, text, checks):
    """None when the example installed and left the machine clean, else what went wrong."""
    name = f"{os.path.basename(markdown)}:{line}"
    try:
        work = tempfile.mkdtemp(prefix="ostra-example-")
        try:
            try:
                description, is_part, fast = whole_description(text)
            except ElementTree.ParseError as e:
                raise Failure(f"{name}: the example is not XML: {e}") from None
            path = os.path.join(work, "install.xml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(description)
            make_product(description, os.path.join(work, "product"))
            try:
                install_and_remove(args, name, path, os.path.join(work, "product"), [], [], part=fast,
                                   tools=is_part, checks=checks)
            except Failure as e:
                raise Failure(f"{name}: {e}\nthe description:\n{description}") from None
        finally:
            shutil.rmtree(work, ignore_errors=True)
    except Failure as e:
        return str(e)
    return None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--installer", required=True)
    parser.add_argument("--machine", required=True)
    parser.add_argument("--keep", action="store_true", help="leave each machine's folder and print its path")
    parser.add_argument("--sample", action="append", default=[], metavar="DIR")
    parser.add_argument("--docs", action="append", default=[], metavar="FILE.md")
    args = parser.parse_args(argv)
    args.installer, args.machine = os.path.abspath(args.installer), os.path.abspath(args.machine)
    scratch = tempfile.mkdtemp(prefix="ostra-check-")
    args.stripped = os.path.join(scratch, "ostra-installer")
    try:
        return check_all(args)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


_strip_lock = threading.Lock()


def uninstaller(args):
    """The uninstaller packed into a whole setup: the installer without its debugging sections,
    which packs in a fraction of the time; made once."""
    with _strip_lock:
        if not os.path.exists(args.stripped):
            if subprocess.run(["objcopy", "--strip-debug", args.installer, args.stripped], check=False,
                              capture_output=True).returncode != 0:
                return args.installer
        return args.stripped


def check_all(args):
    failed = 0
    for kind, items in (("sample", args.sample), ("docs", args.docs)):
        for item in items:
            try:
                (check_sample if kind == "sample" else check_document)(args, item)
            except Failure as e:
                print(f"FAILED: {item}: {e}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
