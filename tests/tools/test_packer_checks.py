"""The packer's check of a description before it packs: one table of the mistakes a maker makes,
each with what the packer must say and whether the setup is still made.

The conditions and expanded texts are read by the installer's check mode: the installer of the
build is named by OSTRA_INSTALLER (CTest sets it); without it those cases are skipped.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
PACKER = os.path.join(TOP, "tools", "ostra_pack.py")
INSTALLER = os.environ.get("OSTRA_INSTALLER")
GUIDE = os.path.join(TOP, "docs", "making-an-installer.md")

# A small description that has every kind of thing the checks look at, and no fault. {files},
# {settings}, {pages} and {extra} take the cases' changes.
CLEAN = """<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc>
    <Fullname>Check Product</Fullname>
    <MajorVersion>1</MajorVersion>
    <MinorVersion>0</MinorVersion>
  </ProductDesc>
  <DefValues>
    <Value Name="INSTALL_DIR" DataType="value" UseOld="1">C:\\Program Files\\Check Product</Value>
  </DefValues>
  <Installation>
    <Uninstall>
      <UninstallCmd>[INSTALL_DIR]\\uninstall.exe</UninstallCmd>
      <InstallLogFile>[INSTALL_DIR]\\install.log</InstallLogFile>
    </Uninstall>
  </Installation>
  <FileSets>
    <FileSet Name="main">
      <FN Dest="[INSTALL_DIR]">uninstall.exe</FN>
      <FN Dest="[INSTALL_DIR]\\doc" Condition="'[GUI_INSTALL]'=='1';[?NO_DOCS]==0">doc\\guide.txt</FN>
{files}
    </FileSet>
  </FileSets>
  <Environment>
    <Append VarName="PATH" IsPath="1">[INSTALL_DIR]\\bin</Append>
  </Environment>
{extra}
  <Dialogs>
    <Welcome>
      <Text x="10" y="10" w="480" h="40">Welcome.</Text>
      <Button x="100" y="50" HAlign="right" VAlign="bottom" Name="Next">&amp;Next</Button>
      <Button x="20" y="50" VAlign="bottom" Name="Cancel" Action="Run:Extras">&amp;Cancel</Button>
    </Welcome>
{settings}
    <CopyProgress>
      <Progress Name="Overall" x="10" y="10" w="480" h="20"/>
      <Button x="100" y="50" HAlign="right" VAlign="bottom" Name="Next">&amp;Next</Button>
    </CopyProgress>
    <PostInstall/>
    <RegisterApplication Special="AutoNext"/>
{pages}
    <Finish Special="Finish">
      <Button x="100" y="50" HAlign="right" VAlign="bottom" Name="Next">&amp;Finish</Button>
    </Finish>
  </Dialogs>
  <Extras>
    <RemoveFile>[INSTALL_DIR]\\old.txt</RemoveFile>
  </Extras>
</OstraGroupInstallation>
"""

SETTINGS = """    <Settings>
      <Field Type="Directory" x="10" y="10" w="300" Label="Folder">INSTALL_DIR</Field>
      <Button x="100" y="50" HAlign="right" VAlign="bottom" Name="Next">&amp;Next</Button>
    </Settings>"""


def description(files="", settings=SETTINGS, pages="", extra=""):
    return CLEAN.format(files=files, settings=settings, pages=pages, extra=extra)


def line_of(text, needle):
    return text[:text.index(needle)].count("\n") + 1


class PackerChecks(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        for path, text in [("product/doc/guide.txt", "guide"), ("uninstaller", "exe")]:
            self.write(path, text)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def pack(self, text, *more):
        self.write("install.xml", text)
        checker = ["--checker", INSTALLER] if INSTALLER else []
        result = subprocess.run([sys.executable, PACKER, "--xml", "install.xml", "--files", "product",
                                 "--uninstaller", "uninstaller", *checker, *more, "-o", "setup"],
                                capture_output=True, text=True, check=False, cwd=self.root)
        made = os.path.exists(os.path.join(self.root, "setup"))
        if made:
            os.unlink(os.path.join(self.root, "setup"))
        return result.returncode, result.stderr.splitlines(), made

    def test_a_clean_description_packs_without_a_line(self):
        code, lines, made = self.pack(description())
        if not INSTALLER:
            lines = [line for line in lines if "not checked" not in line]
        self.assertEqual((code, lines, made), (0, [], True))

    def test_one_table_of_mistakes(self):
        needs_installer = "needs the installer"
        cases = [
            # (what, the description, the line's needle, expected code, the message, is a warning)
            ("a misspelt section", description(extra="  <Enviroment>\n  </Enviroment>"), "<Enviroment>", 2,
             "unknown element <Enviroment> in <OstraGroupInstallation>; did you mean <Environment>?", False),
            ("a section in the wrong case", description().replace("<FileSet Name", "<Fileset Name")
             .replace("</FileSet>", "</Fileset>"), "<Fileset", 2,
             "unknown element <Fileset> in <FileSets>; did you mean <FileSet>?", False),
            ("a misspelt attribute", description(files='      <FN Dset="[INSTALL_DIR]">doc\\guide.txt</FN>'),
             "Dset=", 2, "unknown attribute Dset of <FN>; did you mean Dest?", False),
            ("a misspelt control", description(pages="    <Notes>\n      <Txt x=\"1\" y=\"1\">a</Txt>\n"
                                                        "      <Button x=\"1\" y=\"1\" Name=\"Next\">N</Button>\n"
                                                        "    </Notes>"),
             "<Txt", 2, "unknown element <Txt> in <Notes>; did you mean <Text>?", False),
            ("an action list that nothing runs", description(extra="  <Additionalinstall/>"), "<Additionalinstall",
             2, "unknown element <Additionalinstall> in <OstraGroupInstallation>; did you mean <AdditionalInstall>?",
             False),
            ("an FN whose file is not packed", description(files='      <FN Dest="[INSTALL_DIR]">readme.txt</FN>'),
             ">readme.txt<", 2, "<FN> names the file readme.txt (alias readme.txt), which is not among the packed "
                                "product files: the installation would fail on it", False),
            ("an FN whose file may be missing",
             description(files='      <FN Dest="[INSTALL_DIR]" OkIfMissing="1">readme.txt</FN>'), ">readme.txt<",
             0, "<FN> names the file readme.txt (alias readme.txt), which is not among the packed product files "
                "(OkIfMissing: the installation goes on without it)", True),
            ("a page that cannot be left", description(settings=SETTINGS.replace(
                '      <Button x="100" y="50" HAlign="right" VAlign="bottom" Name="Next">&amp;Next</Button>\n', "")),
             "<Settings>", 0, "the page <Settings> has no button, and an earlier page of <Dialogs> has some: the "
                              "wizard gives it none, and the user cannot leave it", True),
            ("an operation page in the wrong case", description(pages="    <Copyprogress Special=\"AutoNext\"/>"),
             "<Copyprogress", 0, "the page <Copyprogress> runs no operation, as only <CopyProgress> (with this "
                                 "case) does; did you mean <CopyProgress>?", True),
            ("a registration page with a text", description().replace(
                '<RegisterApplication Special="AutoNext"/>', '<RegisterApplication Special="AutoNext">\n'
                '      <Text x="1" y="1" w="100" h="20">Registered.</Text>\n    </RegisterApplication>'),
             "<RegisterApplication", 0, "the page <RegisterApplication> never shows its controls (<Text>): give it "
                                        "Special=\"AutoNext\" and say what it did on the next page", True),
            ("a condition with = for ==", description(files='      <FN Dest="[INSTALL_DIR]" '
                                                            'Condition="\'[GUI_INSTALL]\'=\'1\'">uninstall.exe</FN>'),
             "'[GUI_INSTALL]'='1'", 2, "the condition of <FN Condition>, \"'[GUI_INSTALL]'='1'\", cannot be read at character "
                            "16: no operator", needs_installer),
            ("a condition left open", description(extra='  <Shortcuts Condition="(\'[GUI_INSTALL]\'==\'1\'"/>'),
             "<Shortcuts", 2, "the condition of <Shortcuts Condition>, \"('[GUI_INSTALL]'=='1'\", cannot be read at "
                              "character 1: the ( has no closing )", needs_installer),
            ("a text compared with a number", description(pages='    <Extra Condition="[INSTALL_DIR]==\'x\'"'
                                                                ' Special="AutoNext"/>'),
             "<Extra", 2, "the condition of <Extra Condition>, \"[INSTALL_DIR]=='x'\", cannot be read at character "
                          "14: a quoted text is compared with a number", needs_installer),
            ("a reference left open", description().replace("[INSTALL_DIR]\\bin", "[INSTALL_DIR\\bin"),
             "[INSTALL_DIR\\bin", 2, "the text of <Append>, \"[INSTALL_DIR\\bin\", cannot be read at character 1: "
                                     "the [ has no closing ]", needs_installer),
        ]
        for what, text, needle, expected, message, kind in cases:
            with self.subTest(what):
                if kind == needs_installer and not INSTALLER:
                    self.skipTest("OSTRA_INSTALLER is not set")
                code, lines, made = self.pack(text)
                line = line_of(text, needle)
                prefix = "ostra_pack: warning: install.xml: " if kind is True else "ostra_pack: install.xml: "
                wanted = f"{prefix}line {line}: {message}"
                self.assertTrue(any(got.startswith(wanted) for got in lines), "\n".join(lines))
                self.assertEqual(code, expected, "\n".join(lines))
                self.assertEqual(made, expected == 0)
                if expected == 2:
                    self.assertEqual(lines[-1], "ostra_pack: install.xml: 1 error in the description: no setup made")

    def test_every_error_is_listed_before_the_run_ends(self):
        text = description(files='      <FN Dset="[INSTALL_DIR]">readme.txt</FN>',
                           extra="  <Enviroment/>\n  <IniFiles Condition=\"1==\"/>")
        code, lines, made = self.pack(text)
        self.assertEqual((code, made), (2, False))
        errors = [line for line in lines if not line.startswith("ostra_pack: warning:")]
        expected = 5 if INSTALLER else 4
        self.assertEqual(len(errors), expected, "\n".join(lines))
        self.assertEqual(errors[-1], f"ostra_pack: install.xml: {expected - 1} errors in the description: no setup made")

    def test_a_packed_file_that_no_fn_names_is_a_warning(self):
        self.write("product/notes.txt", "notes")
        code, lines, made = self.pack(description())
        self.assertEqual((code, made), (0, True))
        self.assertIn("ostra_pack: warning: install.xml: the packed product file "
                      f"{os.path.join(self.root, 'product', 'notes.txt')} (alias notes.txt) is named by no <FN>: the "
                      "installation does not place it", lines)

    def test_check_alone_writes_nothing_and_no_check_packs_anyway(self):
        text = description(extra="  <Enviroment/>")
        self.write("install.xml", text)
        result = subprocess.run([sys.executable, PACKER, "--check", "--xml", "install.xml", "--files", "product",
                                 "--uninstaller", "uninstaller"], capture_output=True, text=True, check=False,
                                cwd=self.root)
        self.assertEqual(result.returncode, 2)
        self.assertIn("did you mean <Environment>?", result.stderr)
        self.assertEqual(sorted(os.listdir(self.root)), ["install.xml", "product", "uninstaller"])
        code, lines, made = self.pack(text, "--no-check")
        self.assertEqual((code, lines, made), (0, [], True))

    def test_a_maker_who_follows_the_guide_with_a_typo_sees_it_named_before_the_setup_exists(self):
        with open(GUIDE, encoding="utf-8") as f:
            guide = f.read()
        example = re.search(r"```xml\n(.*?)```", guide, re.S).group(1)
        self.assertIn("<Environment>", example)
        text = example.replace("<Environment>", "<Enviroment>").replace("</Environment>", "</Enviroment>")
        # The guide's product folder and its packing command.
        for path in re.findall(r"> ~/hello/product/(\S+)", guide):
            self.write(os.path.join("hello", "product", path), "text\r\n")
        self.write("hello/install.xml", text)
        # The command with its continued lines, not a command of another block before it.
        command = re.search(r"    (tools/ostra_pack\.py --exe (?:[^\n]|\\\n)*?-o ~/hello/setup)", guide).group(1)
        exe = INSTALLER or os.path.join(self.root, "uninstaller")
        words = command.replace("\\\n", " ").split()
        words = [w.replace("~/hello", os.path.join(self.root, "hello")).replace("build/demo/ostra-installer", exe)
                 for w in words]
        result = subprocess.run([sys.executable, PACKER, *words[1:]], capture_output=True, text=True, check=False,
                                cwd=self.root)
        self.assertEqual(result.returncode, 2, result.stderr)
        line = line_of(text, "<Enviroment>")
        self.assertIn(f"line {line}: unknown element <Enviroment> in <OstraGroupInstallation>; did you mean "
                      "<Environment>?", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "hello", "setup")))


if __name__ == "__main__":
    unittest.main()
