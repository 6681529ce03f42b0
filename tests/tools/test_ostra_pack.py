"""Checks the packer's output against fields worked out by hand from the payload formats.

The expected numbers here are written out (offsets, sizes, control values, digests of known
texts) rather than taken from the packer's own tables, so that a slip in the packer's
constants shows up as a failure and not as agreement with itself.
"""

import contextlib
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import ostra_pack  # noqa: E402

MD5_ABC = bytes.fromhex("900150983cd24fb0d6963f7d28e17f72")      # RFC 1321 test suite
MD5_EMPTY = bytes.fromhex("d41d8cd98f00b204e9800998ecf8427e")
MD5_MESSAGE_DIGEST = bytes.fromhex("f96b697d7cb7938d525a2f31aaf161d0")  # "message digest"


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def i32(data, at):
    return struct.unpack_from("<i", data, at)[0]


def i64(data, at):
    return struct.unpack_from("<q", data, at)[0]


def cstr(field):
    return field.split(b"\0", 1)[0]


def file_header(data, at):
    return {
        "tag": u32(data, at),
        "uncompressed": i64(data, at + 4),
        "stored": i64(data, at + 12),
        "flags": u32(data, at + 20),
        "md5": data[at + 24:at + 40],
        "name_field": data[at + 40:at + 340],
        "alias_field": data[at + 340:at + 616],
    }


def walk_chain(blob):
    """Headers of a chain up to its end tag, as the reader walks it."""
    headers = []
    position = 0
    while True:
        header = file_header(blob, position)
        header["position"] = position
        if header["tag"] == 0x63280013:
            return headers, position
        assert header["tag"] == 0x63280020, hex(header["tag"])
        headers.append(header)
        position += 616 + header["stored"]


def descriptors(archive):
    count = i32(archive, 16)
    return [struct.unpack_from("<qqqq", archive, 20 + 32 * k) for k in range(count)]


def expand(archive):
    out = bytearray()
    for uoff, usize, coff, csize in sorted(descriptors(archive)):
        assert uoff == len(out)
        part = zlib.decompress(archive[coff:coff + csize])
        assert len(part) == usize
        out += part
    return bytes(out)


def fake_executable():
    """Bytes laid out like the installer's image: the offset field and the override block."""
    head = b"\x7fELF" + bytes(100)
    field = b"_BINARYIMAGEOFFSET_\0"
    block = b"_INSTALL_STATIC_CMD_OVERRIDE_" + bytes(4096 - 29)
    return head + field + bytes(12) + block + b"_INSTALL_CMD_OVERRIDE_BUFFER_END_\0" + bytes(50)


FIELD_AT = 104
BLOCK_AT = 136


def pack(desc):
    return ostra_pack.pack(desc)


class FileChainTest(unittest.TestCase):
    def test_overlay_header_and_one_file(self):
        data, layout = pack({"installer_files": [{"alias": "install.xml", "text": "abc", "name": "src/abc.txt"}]})
        stored = i64(data, 72 + 12)
        self.assertEqual([u32(data, 0), u32(data, 4), u32(data, 8)], [0x321F72AB, 0x489EB1AD, 0x6BDAF312])
        self.assertEqual(i64(data, 12), 0)                    # no product files
        self.assertEqual(i64(data, 20), 0)
        self.assertEqual(i32(data, 28), 0)
        self.assertEqual(u32(data, 32), 1)                    # both stored sizes present
        self.assertEqual(i32(data, 36), 616 + 3 + 616)        # installer files at full size
        self.assertEqual(i32(data, 40), 616 + stored + 616)
        self.assertEqual(i32(data, 44), 1)
        self.assertEqual(i64(data, 48), 0)                    # no embedded installations
        self.assertEqual(data[56:72], bytes(16))
        self.assertEqual(len(data), 72 + 616 + stored + 616)

        header = file_header(data, 72)
        self.assertEqual(header["tag"], 0x63280020)
        self.assertEqual(header["uncompressed"], 3)
        self.assertEqual(header["flags"], 0)
        self.assertEqual(header["md5"], MD5_ABC)
        self.assertEqual(header["name_field"], b"src/abc.txt" + bytes(300 - 11))
        self.assertEqual(header["alias_field"], b"install.xml" + bytes(276 - 11))
        stream = zlib.decompressobj()
        self.assertEqual(stream.decompress(data[72 + 616:72 + 616 + stored]), b"abc")
        self.assertTrue(stream.eof)
        self.assertEqual(stream.unused_data, b"")
        end = 72 + 616 + stored
        self.assertEqual(u32(data, end), 0x63280013)
        self.assertEqual(data[end + 4:], bytes(612))
        self.assertEqual(layout["overlay"]["installer_blob"]["end_header"], 616 + stored)

    def test_blobs_follow_each_other_and_duplicates_point_at_their_source(self):
        data, _ = pack({
            "installer_files": [{"alias": "install.xml", "text": "<OstraGroupInstallation/>"}],
            "product_files": [{"alias": "a.txt", "text": "message digest"},
                              {"alias": "copy.txt", "duplicate_of": "a.txt"},
                              {"alias": "empty.txt", "text": ""},
                              {"alias": "a.txt", "text": "abc", "flags": 0x100}],
        })
        installer_size = i32(data, 40)
        product_size = i64(data, 20)
        self.assertEqual(len(data), 72 + installer_size + product_size)
        self.assertEqual(i32(data, 28), 4)
        product = data[72 + installer_size:]
        headers, end = walk_chain(product)
        self.assertEqual(end + 616, product_size)
        first, copy, empty, second = headers
        self.assertEqual((first["uncompressed"], first["md5"]), (14, MD5_MESSAGE_DIGEST))
        self.assertEqual(zlib.decompress(product[616:616 + first["stored"]]), b"message digest")
        # The duplicate stores nothing; its source name is the alias that holds the content,
        # and the content is the later "a.txt", the one a lookup from the end finds.
        self.assertEqual((copy["flags"], copy["stored"], copy["uncompressed"]), (2, 0, 0))
        self.assertEqual(cstr(copy["name_field"]), b"a.txt")
        self.assertEqual(copy["md5"], MD5_ABC)
        self.assertEqual((empty["stored"], empty["uncompressed"], empty["md5"]), (0, 0, MD5_EMPTY))
        self.assertEqual(second["flags"], 0x100)
        # Every file at its uncompressed size: 5 headers (one the end) and 14 + 3 bytes.
        self.assertEqual(i64(data, 12), 5 * 616 + 17)

    def test_file_contents_from_files_hex_and_generated(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "payload.bin"), "wb") as f:
                f.write(b"\x00\x01\x02")
            data, layout = ostra_pack.pack({"installer_files": [
                {"alias": "f", "file": "payload.bin"},
                {"alias": "h", "hex": "ff00"},
                {"alias": "g", "generate": {"size": 70000, "kind": "text", "seed": 3}},
            ]}, folder)
        headers, _ = walk_chain(data[72:])
        blob = data[72:]
        contents = [zlib.decompress(blob[h["position"] + 616:h["position"] + 616 + h["stored"]]) for h in headers]
        self.assertEqual(contents[:2], [b"\x00\x01\x02", b"\xff\x00"])
        self.assertEqual(len(contents[2]), 70000)
        self.assertEqual(cstr(headers[0]["name_field"]), b"payload.bin")
        again, _ = ostra_pack.pack({"installer_files": [{"alias": "g", "generate": {"size": 70000, "kind": "text",
                                                                                      "seed": 3}}]})
        self.assertEqual(walk_chain(again[72:])[0][0]["md5"], headers[2]["md5"])

    def test_empty_lists_write_no_blob(self):
        data, _ = pack({"product_files": [{"alias": "p", "text": "abc"}]})
        self.assertEqual((i32(data, 40), i32(data, 44)), (0, 0))
        self.assertEqual(file_header(data, 72)["md5"], MD5_ABC)


class SolidTest(unittest.TestCase):
    FILES = [{"alias": "a", "text": "abc"}, {"alias": "b", "duplicate_of": "a"}, {"alias": "e", "text": ""}]
    CHAIN = 4 * 616 + 3

    def product(self, solid, damage=()):
        data, layout = pack({"product_files": self.FILES, "product_solid": solid, "damage": list(damage)})
        return data[72:72 + i64(data, 20)], data, layout

    def test_three_stripes(self):
        archive, data, _ = self.product({"stripes": 3})
        self.assertEqual(archive[:8], b"SolidHD\0")
        self.assertEqual((i32(archive, 8), u32(archive, 12), i32(archive, 16)), (100, 0x20121111, 3))
        descs = descriptors(archive)
        # 2467 bytes in near-equal consecutive parts: 823, 822, 822.
        self.assertEqual([(d[0], d[1]) for d in descs], [(0, 823), (823, 822), (1645, 822)])
        self.assertEqual(descs[0][2], 20 + 3 * 32)
        self.assertEqual(descs[1][2], descs[0][2] + descs[0][3])
        self.assertEqual(descs[2][2], descs[1][2] + descs[1][3])
        self.assertEqual(len(archive), descs[2][2] + descs[2][3])
        self.assertEqual(i64(data, 12), self.CHAIN)           # the archive's expanded size
        chain = expand(archive)
        self.assertEqual(len(chain), self.CHAIN)
        headers, end = walk_chain(chain)
        self.assertEqual([(h["position"], h["stored"], h["uncompressed"]) for h in headers],
                         [(0, 3, 3), (619, 0, 0), (1235, 0, 0)])
        self.assertEqual(chain[616:619], b"abc")                 # stored plainly
        self.assertEqual(end, 1851)

    def test_stripe_counts_sizes_and_order(self):
        archive, _, _ = self.product({"stripes": 256})
        descs = descriptors(archive)
        self.assertEqual(len(descs), 256)
        # 2467 = 256 * 9 + 163: the first 163 stripes hold 10 bytes, the rest 9.
        self.assertEqual((descs[162][1], descs[163][1], descs[255][0] + descs[255][1]), (10, 9, self.CHAIN))
        self.assertEqual(descs[0][2], 20 + 256 * 32)
        self.assertEqual(len(expand(archive)), self.CHAIN)

        archive, _, _ = self.product({"stripe_size": 1000})
        self.assertEqual([(d[0], d[1]) for d in descriptors(archive)], [(0, 1000), (1000, 1000), (2000, 467)])

        archive, _, layout = self.product({"stripes": 3, "order": [2, 0, 1]})
        descs = descriptors(archive)
        self.assertEqual(descs[2][2], 116)
        self.assertEqual(descs[0][2], 116 + descs[2][3])
        self.assertEqual(descs[1][2], descs[0][2] + descs[0][3])
        self.assertEqual(len(expand(archive)), self.CHAIN)
        self.assertEqual(layout["overlay"]["product_blob"]["stripe_order"], [2, 0, 1])

    def test_large_data_is_split_by_default_stripe_size(self):
        archive, _, _ = self.product(True)
        self.assertEqual(i32(archive, 16), 1)
        data, _ = pack({"product_files": [{"alias": "big", "generate": {"size": 9 << 20, "kind": "zero"}}],
                        "product_solid": True})
        archive = data[72:]
        self.assertEqual(i32(archive, 16), 3)
        self.assertEqual(len(expand(archive)), 2 * 616 + (9 << 20))

    def test_installer_blob_may_be_solid_too(self):
        data, _ = pack({"installer_files": [{"alias": "install.xml", "text": "abc"}],
                        "installer_solid": {"stripes": 2}})
        self.assertEqual(data[72:80], b"SolidHD\0")
        self.assertEqual(i32(data, 36), 2 * 616 + 3)


class EmbeddedInstallationTest(unittest.TestCase):
    def test_installations_header_records_and_nested_overlay(self):
        nested = {"installer_files": [{"alias": "install.xml", "text": "abc"}],
                  "installations": [{"alias": "deep", "payload": {"product_files": [{"alias": "p", "text": "abc"}]}}]}
        data, layout = pack({
            "binary_offset": 10,
            "installer_files": [{"alias": "install.xml", "text": "top"}],
            "installations": [{"alias": "first", "name": "first.exe", "payload": nested},
                              {"alias": "second", "payload": {"installer_files": [{"alias": "x", "text": "x"}]}}],
        })
        self.assertEqual(data[:10], bytes(10))
        o = 10
        position = i64(data, o + 48)
        self.assertEqual(position, 72 + i32(data, o + 40) + i64(data, o + 20))
        at = o + position
        self.assertEqual(i32(data, at), 2)
        blob_size = i64(data, at + 4)
        self.assertEqual(data[at + 12:at + 44], bytes(32))
        self.assertEqual(len(data), at + 44 + blob_size)
        record = at + 44
        self.assertEqual(cstr(data[record:record + 300]), b"first.exe")
        self.assertEqual(data[record + 300:record + 560], b"first" + bytes(255))
        first_size = i64(data, record + 560)
        first = record + 568                                   # O + (+48) + 44 + 568
        self.assertEqual(u32(data, first), 0x321F72AB)
        self.assertEqual(file_header(data, first + 72)["md5"], MD5_ABC)
        # The nested overlay's positions are relative to its own first byte.
        deep_header = first + i64(data, first + 48)
        self.assertEqual(i32(data, deep_header), 1)
        deep = deep_header + 44 + 568
        self.assertEqual(file_header(data, deep + 72)["md5"], MD5_ABC)
        second_record = first + first_size
        self.assertEqual(cstr(data[second_record:second_record + 300]), b"second")
        self.assertEqual(i64(data, second_record + 560), len(data) - second_record - 568)

        records = layout["overlay"]["installations"]["records"]
        self.assertEqual([r["payload_offset"] for r in records], [first, second_record + 568])
        self.assertEqual(records[0]["overlay"]["installations"]["records"][0]["payload_offset"], deep)

    def test_empty_installations_list_writes_a_header_of_count_0(self):
        data, _ = pack({"installer_files": [{"alias": "i", "text": "abc"}], "installations": []})
        at = i64(data, 48)
        self.assertEqual(at + 44, len(data))
        self.assertEqual(data[at:], bytes(44))


class ExecutableTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.exe = os.path.join(self.folder.name, "installer")
        self.image = fake_executable()
        with open(self.exe, "wb") as f:
            f.write(self.image)
        os.chmod(self.exe, 0o755)

    def tearDown(self):
        self.folder.cleanup()

    def test_offset_field_and_override_block(self):
        data, layout = pack({"executable": self.exe,
                             "installer_files": [{"alias": "install.xml", "text": "abc"}],
                             "overrides": [{"implications": ["gui=0"]},
                                           {"conditions": ["auto", "configFile=x.xml"], "implications": ["quiet=1"]}]})
        size = len(self.image)
        self.assertEqual(layout["offset_field"], FIELD_AT)
        self.assertEqual(layout["override_block"], BLOCK_AT)
        self.assertEqual(data[FIELD_AT:FIELD_AT + 20], struct.pack("<I", size) + b"ARYIMAGEOFFSET_\0")
        filled = (b"ICO1" + b"\x02\0\0\0"
                  + b"\x00\0\0\0\x01\0\0\0" + b"gui=0\0"
                  + b"\x02\0\0\0\x01\0\0\0" + b"auto\0configFile=x.xml\0quiet=1\0")
        self.assertEqual(data[BLOCK_AT:BLOCK_AT + 4096], filled + bytes(4096 - len(filled)))
        self.assertEqual(data[BLOCK_AT + 4096:BLOCK_AT + 4096 + 33], b"_INSTALL_CMD_OVERRIDE_BUFFER_END_")
        self.assertEqual(data[:FIELD_AT], self.image[:FIELD_AT])
        self.assertEqual(data[FIELD_AT + 20:BLOCK_AT], self.image[FIELD_AT + 20:BLOCK_AT])
        self.assertEqual(data[BLOCK_AT + 4096:size], self.image[BLOCK_AT + 4096:])
        self.assertEqual(u32(data, size), 0x321F72AB)
        self.assertEqual(layout["overlay"]["installer_blob"]["offset"], size + 72)

    def test_block_stays_as_built_without_overrides_and_raw_block_is_written_as_given(self):
        data, _ = pack({"executable": self.exe})
        self.assertEqual(data[BLOCK_AT:BLOCK_AT + 4096], self.image[BLOCK_AT:BLOCK_AT + 4096])
        raw = b"ICO1" + struct.pack("<i", 33)
        data, _ = pack({"executable": self.exe, "override_block": {"hex": raw.hex()}})
        self.assertEqual(data[BLOCK_AT:BLOCK_AT + 4096], raw + bytes(4088))

    def test_refusals(self):
        cases = [
            ("no offset field", self.image.replace(b"_BINARYIMAGEOFFSET_", b"_BIN_NOT_THERE_____"), {}),
            ("packed twice", self.image + self.image[FIELD_AT:FIELD_AT + 20], {}),
            ("block end moved", self.image.replace(bytes(12) + b"_INSTALL_CMD", b"_INSTALL_CMD" + bytes(12)),
             {"overrides": [{"implications": ["gui=0"]}]}),
            ("33 overrides", self.image, {"overrides": [{"implications": ["a"]}] * 33}),
            ("empty implication", self.image, {"overrides": [{"implications": [""]}]}),
            ("block too full", self.image, {"overrides": [{"implications": ["x" * 2000, "y" * 2100]}]}),
        ]
        for what, image, extra in cases:
            with self.subTest(what):
                with open(self.exe, "wb") as f:
                    f.write(image)
                with self.assertRaises(ostra_pack.PackError):
                    pack(dict({"executable": self.exe}, **extra))

    def test_command_line(self):
        content = os.path.join(self.folder.name, "install.xml")
        with open(content, "wb") as f:
            f.write(b"abc")
        out = os.path.join(self.folder.name, "out")
        layout_path = os.path.join(self.folder.name, "layout.json")
        result = subprocess.run(
            [sys.executable, ostra_pack.__file__, "--exe", self.exe, "--installer", "install.xml=" + content,
             "--product", "p=" + content, "--solid", "2", "--trailer", "md5sum", "-o", out, "--layout", layout_path],
            capture_output=True, text=True, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            data = f.read()
        with open(layout_path) as f:
            layout = json.load(f)
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o755)
        self.assertEqual(u32(data, FIELD_AT), len(self.image))
        self.assertEqual(data[-24:-16], b"MD5SUM: ")
        self.assertEqual(layout["trailer"]["marker_offset"], len(data) - 24)
        product = layout["overlay"]["product_blob"]
        self.assertEqual(data[product["offset"]:product["offset"] + 8], b"SolidHD\0")
        self.assertEqual(i32(data, product["offset"] + 16), 2)

        desc = os.path.join(self.folder.name, "desc.json")
        with open(desc, "w") as f:
            json.dump({"installer_files": [{"alias": "install.xml", "file": "install.xml"}]}, f)
        self.assertEqual(ostra_pack.main([desc, "-o", out, "--damage", "overlay-magic",
                                          "--damage", '{"kind": "unknown-tag", "value": 7}']), 0)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual((u32(data, 0), u32(data, 72)), (0, 7))
        self.assertEqual(file_header(data, 72)["md5"], MD5_ABC)
        with contextlib.redirect_stderr(io.StringIO()) as errors:
            self.assertEqual(ostra_pack.main([desc, "-o", out, "--damage", "no-such-damage"]), 2)
        self.assertIn("unknown damage kind 'no-such-damage'", errors.getvalue())


class MakerTest(unittest.TestCase):
    """The options a product's maker packs with, and the input they refuse in one line."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        for path, text in [("product/readme.txt", "read me"), ("product/doc/guide.txt", "guide"),
                           ("product/doc/sub/a:b.txt", "colon"), ("install.xml", self.DESCRIPTION),
                           ("uninstaller", "exe"), ("list/files.txt", "# the product\n\nnotes.txt\nlicence=l.txt\n"),
                           ("list/notes.txt", "notes"), ("list/l.txt", "licence")]:
            self.write(path, text)

    def tearDown(self):
        self.folder.cleanup()

    DESCRIPTION = ('<?xml version="1.0"?>\n<OstraGroupInstallation><FileSets><FileSet Name="main">'
                   '<FN Dest="C:\\p">readme.txt</FN><FN Dest="C:\\p\\doc">doc\\guide.txt</FN>'
                   '<FN Dest="C:\\p" Alias="uninstall.exe">uninstall.exe</FN>'
                   '</FileSet></FileSets></OstraGroupInstallation>\n')

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def run_packer(self, *args):
        result = subprocess.run([sys.executable, ostra_pack.__file__, *args, "-o", os.path.join(self.root, "setup"),
                                 "--layout", os.path.join(self.root, "layout.json")],
                                capture_output=True, text=True, check=False, cwd=self.root)
        return result.returncode, result.stderr

    def entries(self, blob):
        with open(os.path.join(self.root, "layout.json")) as f:
            return [(e["alias"], e["uncompressed_size"]) for e in json.load(f)["overlay"][blob]["entries"]]

    def test_a_folder_a_list_and_the_uninstaller_are_aliased_as_the_description_finds_them(self):
        # Unchecked: the files the list adds are named by no FN, which the check would warn of.
        code, errors = self.run_packer("--xml", "install.xml", "--files", "product", "--list", "list/files.txt",
                                       "--uninstaller", "uninstaller", "--no-check")
        self.assertEqual((code, errors), (0, ""))
        self.assertEqual(self.entries("installer_blob"), [("install.xml", len(self.DESCRIPTION))])
        self.assertEqual(sorted(self.entries("product_blob")),
                         [("docguide.txt", 5), ("docsubab.txt", 5), ("licence", 7), ("notes.txt", 5),
                          ("readme.txt", 7), ("uninstall.exe", 3)])
        # A file of the description that none of the product files is: an error, and no setup.
        os.unlink(os.path.join(self.root, "setup"))
        code, errors = self.run_packer("--xml", "install.xml", "--files", "product")
        self.assertEqual(code, 2)
        lines = errors.splitlines()
        self.assertIn("ostra_pack: install.xml: line 2: <FN> names the file uninstall.exe (alias uninstall.exe), which "
                      "is not among the packed product files: the installation would fail on it", lines)
        self.assertEqual(lines[-1], "ostra_pack: install.xml: 1 error in the description: no setup made")
        self.assertFalse(os.path.exists(os.path.join(self.root, "setup")))

    def test_bad_input_is_refused_in_one_line_that_names_it(self):
        self.write("notxml.xml", "<OstraGroupInstallation><FileSets>\n")
        self.write("other.xml", "<Installation/>")
        self.write("bad-list.txt", "=readme.txt\n")
        cases = [
            (["--xml", "none.xml"], "--xml: none.xml: no such file"),
            (["--xml", "notxml.xml"], "--xml: notxml.xml: not XML: no element found: line 2, column 0"),
            (["--xml", "other.xml"], "--xml: other.xml: the root element is <Installation>, not <OstraGroupInstallation>"),
            (["--exe", "no-installer", "--xml", "install.xml"], "--exe: no-installer: no such file"),
            (["--files", "nowhere"], "--files: nowhere: no such folder"),
            (["--uninstaller", "none.exe"], "--uninstaller: none.exe: no such file"),
            (["--product", "a=none.txt"], f"alias 'a': {self.root}/none.txt: no such file"),
            (["--list", "none.txt"], "--list: cannot read none.txt: No such file or directory"),
            (["--list", "bad-list.txt"], "--list: bad-list.txt:1: wants PATH or ALIAS=PATH, not '=readme.txt'"),
            (["--files", "product", "--product", f"readme.txt=install.xml"],
             f"duplicate alias 'readme.txt' in the product files: {self.root}/product/readme.txt and "
             f"{self.root}/install.xml"),
            (["--xml", "install.xml", "--installer", "install.xml=other.xml"],
             f"duplicate alias 'install.xml' in the installer files: {self.root}/install.xml and {self.root}/other.xml"),
            (["--uninstaller", "uninstaller", "--product", "uninstall.exe=uninstaller"],
             f"duplicate alias 'uninstall.exe' in the product files: {self.root}/uninstaller and {self.root}/uninstaller"),
        ]
        for args, message in cases:
            with self.subTest(args):
                code, errors = self.run_packer(*args)
                self.assertEqual((code, errors), (2, f"ostra_pack: {message}\n"))
                self.assertFalse(os.path.exists(os.path.join(self.root, "setup")))

    def test_help_names_the_maker_s_options(self):
        result = subprocess.run([sys.executable, ostra_pack.__file__, "--help"], capture_output=True, text=True,
                                check=False)
        self.assertEqual(result.returncode, 0)
        for option in ["--exe", "--xml", "--files", "--list", "--uninstaller", "--trailer", "Exit status"]:
            self.assertIn(option, result.stdout)


class TrailerTest(unittest.TestCase):
    BASE = {"installer_files": [{"alias": "big", "generate": {"size": 30000, "kind": "random"}}], "level": 0}

    def test_md5sum_covers_everything_before_the_marker(self):
        data, layout = pack(dict(self.BASE, trailer="md5sum"))
        marker = len(data) - 24
        self.assertEqual(data[marker:marker + 8], b"MD5SUM: ")
        self.assertEqual(data[marker + 8:], ostra_pack.hashlib.md5(data[:marker]).digest())
        self.assertEqual(layout["trailer"]["marker_offset"], marker)

    def test_v2sum_skips_the_first_5000_bytes_and_may_be_followed_by_a_tail(self):
        data, _ = pack(dict(self.BASE, trailer={"kind": "v2sum", "tail": 4577}))
        marker = len(data) - 4600
        self.assertEqual(data[marker:marker + 7], b"v2sum: ")
        self.assertEqual(data[marker + 7:marker + 23], ostra_pack.hashlib.md5(data[5000:marker]).digest())
        self.assertEqual(data[marker + 23:], bytes(4577))

    def test_trailer_refusals(self):
        with self.assertRaises(ostra_pack.PackError):
            pack({"installer_files": [{"alias": "a", "text": "abc"}], "trailer": "v2sum"})   # ends before 5000
        with self.assertRaises(ostra_pack.PackError):
            pack(dict(self.BASE, trailer={"kind": "md5sum", "tail": 19977}))               # marker 20001 from end
        data, _ = pack(dict(self.BASE, trailer={"kind": "md5sum", "tail": 19976}))
        self.assertEqual(data[-20000:-19992], b"MD5SUM: ")


def _solid(damage, stripes=3, files=None):
    return {"product_files": files or SolidTest.FILES, "product_solid": {"stripes": stripes},
            "damage": [damage]}


def _archive(data):
    return data[72 + i32(data, 40):72 + i32(data, 40) + i64(data, 20)]


def _records_start(data):
    return i64(data, 48) + 44


class DamageTest(unittest.TestCase):
    """Every damaged variant, each checked for the fault it is meant to carry and no other."""

    ONE_FILE = {"installer_files": [{"alias": "install.xml", "text": "abc"}]}

    def test_overlay_and_chain_damages(self):
        def with_damage(damage, base=None):
            desc = dict(base or self.ONE_FILE)
            desc["damage"] = [damage]
            return pack(desc)[0]

        good, _ = pack(self.ONE_FILE)
        stored = i64(good, 72 + 12)
        cases = [
            ({"kind": "overlay-magic", "which": 2, "value": 5},
             lambda d: (u32(d, 0), u32(d, 4), u32(d, 8)) == (0x321F72AB, 0x489EB1AD, 5)),
            ({"kind": "cut-end-header"},
             lambda d: len(d) == 72 + 616 + stored + 4 and i32(d, 40) == 616 + stored + 4
             and u32(d, len(d) - 4) == 0x63280013),
            ({"kind": "cut-end-header", "keep": 0}, lambda d: len(d) == 72 + 616 + stored),
            ({"kind": "unknown-tag"}, lambda d: u32(d, 72) == 0x63280021),
            ({"kind": "unknown-tag", "index": -1, "value": 1}, lambda d: u32(d, 72 + 616 + stored) == 1),
            ({"kind": "field", "field": "entry.stored_size", "alias": "install.xml", "value": -1},
             lambda d: i64(d, 84) == -1 and d[:84] == good[:84] and d[92:] == good[92:]),
            ({"kind": "field", "field": "entry.stored_size", "value": -616}, lambda d: i64(d, 84) == -616),
            ({"kind": "field", "field": "entry.stored_size", "value": 1 << 40}, lambda d: i64(d, 84) == 1 << 40),
            ({"kind": "field", "field": "entry.uncompressed_size", "value": "max"},
             lambda d: i64(d, 76) == (1 << 63) - 1),
            ({"kind": "field", "field": "entry.uncompressed_size", "value": "min"}, lambda d: i64(d, 76) == -(1 << 63)),
            ({"kind": "field", "field": "overlay.installer_size", "value": -1},
             lambda d: i32(d, 40) == -1 and d[44:] == good[44:]),
            ({"kind": "field", "field": "overlay.product_size", "value": 1 << 40}, lambda d: i64(d, 20) == 1 << 40),
            ({"kind": "field", "field": "overlay.installer_count", "value": 0}, lambda d: i32(d, 44) == 0),
            ({"kind": "field", "field": "overlay.flags", "value": 0}, lambda d: u32(d, 32) == 0),
            ({"kind": "field", "field": "overlay.installations_offset", "value": 1 << 40},
             lambda d: i64(d, 48) == 1 << 40),
            ({"kind": "duplicate-cycle"},
             lambda d: [(cstr(h["alias_field"]), cstr(h["name_field"]), h["flags"], h["stored"])
                        for h in walk_chain(d[72:])[0][1:]] == [(b"cycle-a", b"cycle-b", 2, 0),
                                                               (b"cycle-b", b"cycle-a", 2, 0)]
             and i32(d, 44) == 3),
            ({"kind": "duplicate-cycle", "aliases": ["self"]},
             lambda d: cstr(walk_chain(d[72:])[0][1]["name_field"]) == b"self"),
            ({"kind": "alias-no-nul", "alias": "install.xml"},
             lambda d: d[72 + 340:72 + 616] == b"install.xml" + b"X" * 265),
            ({"kind": "alias-no-nul", "field": "name"}, lambda d: b"\0" not in d[72 + 40:72 + 340]),
        ]
        for damage, check in cases:
            with self.subTest(damage):
                self.assertTrue(check(with_damage(damage)))

    def test_solid_damages(self):
        good = _archive(pack(_solid({"kind": "field", "field": "solid.count", "value": 3}))[0])
        good_descs = descriptors(good)

        def zlib_fails(archive, k):
            uoff, usize, coff, csize = descriptors(archive)[k]
            try:
                zlib.decompress(archive[coff:coff + csize])
            except zlib.error:
                return True
            return False

        def inflated(archive, k):
            uoff, usize, coff, csize = descriptors(archive)[k]
            return len(zlib.decompress(archive[coff:coff + csize])), usize

        cases = [
            ({"kind": "solid-version"}, lambda a: i32(a, 8) == 99 and a[:8] == b"SolidHD\0" and a[12:] == good[12:]),
            ({"kind": "solid-magic"}, lambda a: u32(a, 12) == 0x20121112 and a[16:] == good[16:]),
            ({"kind": "solid-name"}, lambda a: a[:8] == b"SolidHX\0" and a[8:] == good[8:]),
            ({"kind": "solid-stripes", "count": 0}, lambda a: i32(a, 16) == 0 and len(a) > 20 + 32),
            ({"kind": "solid-stripes", "count": 257},
             lambda a: i32(a, 16) == 257 and len(expand(a)) == SolidTest.CHAIN),
            ({"kind": "stripes-overlap"}, lambda a: descriptors(a)[1][0] == 823 - 1
             and descriptors(a)[1][1:] == good_descs[1][1:]),
            ({"kind": "stripes-overlap", "stripes": [2, 0], "range": "compressed", "bytes": 3},
             lambda a: descriptors(a)[0][2] == good_descs[2][2] + good_descs[2][3] - 3),
            ({"kind": "stripes-gap"}, lambda a: [d[0] for d in descriptors(a)] == [0, 823, 1646]
             and sum(d[1] for d in descriptors(a)) == SolidTest.CHAIN),
            ({"kind": "stripes-gap", "stripe": 1, "bytes": 5},
             lambda a: [d[0] for d in descriptors(a)] == [0, 828, 1650]),
            ({"kind": "short-stripe"}, lambda a: inflated(a, 0) == (822, 823) and descriptors(a)[0][:2] == (0, 823)),
            ({"kind": "short-stripe", "stripe": 2, "bytes": -4}, lambda a: inflated(a, 2) == (826, 822)),
            ({"kind": "corrupt-stripe", "stripe": 1}, lambda a: zlib_fails(a, 1) and descriptors(a) == good_descs),
            ({"kind": "cut-archive"}, lambda a: len(a) == len(good) - 1 and descriptors(a) == good_descs),
            ({"kind": "field", "field": "stripe.uncompressed_size", "stripe": 1, "value": -1},
             lambda a: descriptors(a)[1][1] == -1),
            ({"kind": "field", "field": "stripe.compressed_size", "stripe": -1, "value": 1 << 32},
             lambda a: descriptors(a)[2][3] == 1 << 32),
            ({"kind": "field", "field": "stripe.uncompressed_offset", "stripe": 0, "value": -5},
             lambda a: descriptors(a)[0][0] == -5),
            ({"kind": "field", "field": "stripe.compressed_offset", "stripe": 0, "value": 115},
             lambda a: descriptors(a)[0][2] == 115),
        ]
        for damage, check in cases:
            with self.subTest(damage):
                data, _ = pack(_solid(damage))
                self.assertTrue(check(_archive(data)))
                # The overlay around the archive stays whole, so only the archive is at fault.
                self.assertEqual(i64(data, 20), len(_archive(data)))

    def test_installation_damages(self):
        base = {"installer_files": [{"alias": "i", "text": "abc"}],
                "installations": [{"alias": "sub", "payload": {"installer_files": [{"alias": "x", "text": "x"}]}}]}
        cases = [
            ({"kind": "records-past-blob"}, lambda d: i32(d, i64(d, 48)) == 2
             and len(d) == _records_start(d) + 568 + i64(d, _records_start(d) + 560)),
            ({"kind": "installation-alias-no-nul", "alias": "sub"},
             lambda d: d[_records_start(d) + 300:_records_start(d) + 560] == b"sub" + b"X" * 257),
            ({"kind": "field", "field": "record.payload_size", "alias": "sub", "value": -568},
             lambda d: i64(d, _records_start(d) + 560) == -568),
            ({"kind": "field", "field": "installations.size", "value": -1}, lambda d: i64(d, i64(d, 48) + 4) == -1),
        ]
        for damage, check in cases:
            with self.subTest(damage):
                self.assertTrue(check(pack(dict(base, damage=[damage]))[0]))

    def test_nested_damage_stays_in_its_overlay(self):
        data, layout = pack({"installer_files": [{"alias": "i", "text": "abc"}],
                             "installations": [{"alias": "sub", "payload": {
                                 "installer_files": [{"alias": "x", "text": "x"}],
                                 "damage": [{"kind": "overlay-magic"}]}}]})
        self.assertEqual(u32(data, 0), 0x321F72AB)
        self.assertEqual(u32(data, layout["overlay"]["installations"]["records"][0]["payload_offset"]), 0)

    def test_trailer_damages(self):
        base = dict(TrailerTest.BASE, trailer="v2sum")
        data, _ = pack(dict(base, damage=[{"kind": "trailer-far"}]))
        self.assertEqual(data[-20001:-19994], b"v2sum: ")
        self.assertNotIn(b"v2sum: ", data[-20000:])
        data, layout = pack(dict(base, damage=[{"kind": "trailer-bad-digest"}]))
        digest = bytes.fromhex(layout["trailer"]["digest"])
        self.assertEqual(digest, ostra_pack.hashlib.md5(data[5000:-23]).digest())
        self.assertEqual(data[-16:], bytes([digest[0] ^ 1]) + digest[1:])

    def test_damages_that_find_nothing_are_refused(self):
        cases = [
            dict(self.ONE_FILE, damage=[{"kind": "short-stripe"}]),              # nothing is solid
            dict(self.ONE_FILE, damage=[{"kind": "records-past-blob"}]),         # no installations
            dict(self.ONE_FILE, damage=[{"kind": "trailer-far"}]),               # no trailer
            dict(self.ONE_FILE, damage=[{"kind": "alias-no-nul", "alias": "nope"}]),
            dict(self.ONE_FILE, damage=[{"kind": "cut-end-header", "blob": "product"}]),
            dict(self.ONE_FILE, damage=[{"kind": "unknown-tag", "colour": 1}]),
            dict(self.ONE_FILE, damage=[{"kind": "field", "field": "overlay.flags", "value": -1}]),
            dict(self.ONE_FILE, damage=[{"kind": "field", "field": "entry.size", "value": 1}]),
            _solid({"kind": "stripes-overlap", "stripes": [1, 1]}),
            _solid({"kind": "short-stripe", "stripe": 3}),
            {"installer_files": [{"alias": "a", "duplicate_of": "b"}, {"alias": "b", "duplicate_of": "a"}]},
            {"installer_files": [{"alias": "x" * 276, "text": ""}]},
            {"installer_files": [{"alias": "a", "text": "", "hex": ""}]},
            {"product_files": SolidTest.FILES, "product_solid": {"stripes": 257}},
        ]
        for desc in cases:
            with self.subTest(desc):
                with self.assertRaises(ostra_pack.PackError):
                    pack(desc)


if __name__ == "__main__":
    unittest.main()
