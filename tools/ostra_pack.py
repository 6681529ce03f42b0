#!/usr/bin/env python3
"""ostra_pack: makes a setup program of an install description and the product's files.

A maker's setup is the installer executable with a payload behind its image: the install
description (the installer file aliased install.xml), the product's files (found by the
installer through the alias of each FN element), the uninstaller the description places, and a
checksum trailer that the installer verifies before it starts:

    tools/ostra_pack.py --exe build/dev/ostra-installer --xml install.xml --files product/ \
        --uninstaller build/dev/ostra-installer --trailer md5sum -o setup

The packer also writes every form of payload the installer's tests read, from a JSON
description, and can damage it on request so that tests can drive every error path of the
reader. Standard library only; written without looking at the reader, so that a fault on one
side shows up on the other.

Command line
============

    tools/ostra_pack.py [DESCRIPTION.json | -] -o OUT [options]

DESCRIPTION is a JSON file (below); "-" reads it from standard input; without it the options
alone make the payload. The options add to it:

    -o, --output OUT          file to write (replaced atomically)
    --exe PATH                append to this executable (same as "executable")
    --xml FILE                the install description: an installer file aliased install.xml,
                              refused unless it is XML whose root is OstraGroupInstallation
    --files DIR               every file below DIR is a product file, aliased by its path below
                              DIR with the separators taken out, as the installer derives the
                              alias of an FN element without an Alias attribute from its text
    --list FILE               the product files named in FILE, a line each: PATH or
                              ALIAS=PATH (PATH relative to FILE's folder; blank lines and lines
                              starting with # are skipped; without ALIAS, aliased as --files)
    --uninstaller PATH        the uninstaller, a product file aliased uninstall.exe
    --installer ALIAS=PATH    add an installer file read from PATH (repeatable)
    --product ALIAS=PATH      add a product file read from PATH (repeatable)
    --trailer KIND            add a checksum trailer: md5sum or v2sum
    --check                   only check the description (below) against the files the other
                              options name; -o is not needed and nothing is written
    --no-check                pack without checking the description
    --checker EXE             the installer that reads the description's conditions and
                              expanded texts in its check mode (default: --exe)
    --layout FILE             also write a JSON map of where everything landed (offsets,
                              sizes, digests, stripe descriptors; all offsets absolute)
    --solid N                 store the product files as a solid archive of N stripes
    --stripe-size BYTES       ... or of stripes of BYTES each (the last one shorter)
    --installer-solid N       store the installer files as a solid archive of N stripes
    --binary-offset N         separate-file form: N zero bytes before the overlay
    --level N                 zlib level, 0..9 (default 6)
    --damage KIND | JSON      add a damage, by kind with its defaults, or as a JSON object
                              such as '{"kind": "short-stripe", "stripe": 2}' (repeatable)

A file that the options name and a file of the same alias in the same blob (from the options
or from the JSON description) are refused: the installer would find only one of them.

A description given with --xml is checked before anything is packed (tools/description_check.py),
each problem a line on standard error with the description's line:

  - every element and attribute against those the installer reads (docs/description-names.txt):
    an unknown one is an error that names the nearest known name ("line 12: unknown element
    <Enviroment> in <OstraGroupInstallation>; did you mean <Environment>?");
  - every FN's file among the packed product files: an error (a warning with OkIfMissing);
  - every packed product file named by some FN (or CreateFile): a warning;
  - every condition and expanded text, read by the installer's own code in its check mode (the
    executable of --checker or --exe; without one, a warning that they were not checked): a
    text that it cannot read is an error that names the text and the character at fault;
  - a page without a button after a page with some: a warning, since the wizard gives it none
    and the user cannot leave it.

Errors end the run with exit status 2 once every problem is listed, and no setup is made;
warnings go to standard error with "warning:" and the setup is still made.

Exit status 0 on success; 2 with a one-line message on standard error for bad input (a file
that cannot be read, a duplicate alias, a description that is not XML or has another root,
a bad JSON description) or a description with errors.

Description
===========

    {
      "installer_files": [FILE, ...],     installer-file blob, in chain order
      "product_files":   [FILE, ...],     product-file blob, in chain order
      "installer_solid": SOLID,           optional; store that blob as a solid archive
      "product_solid":   SOLID,
      "installations":   [INSTALLATION, ...],  optional; see below
      "level":           6,               zlib level for file streams and stripes
      "damage":          [DAMAGE, ...],   damages of this overlay (see below)

      top level only:
      "executable":      "path",          append the overlay to this executable, patching
                                          its payload offset field; without it the output is
                                          the separate-file form for -bin
      "binary_offset":   0,               separate-file form: zero bytes before the overlay
                                          (the value to pass as -binaryOffset)
      "overrides":       [{"conditions": ["auto", "configFile=x.xml"],
                           "implications": ["gui=0"]}, ...],
                                          fill the executable's static override block
      "override_block":  CONTENT,         or write these raw bytes (at most 4096) into the
                                          block instead, e.g. to damage it
      "trailer":         "md5sum" | "v2sum" | {"kind": "v2sum", "tail": 4000}
                                          checksum trailer at the end of the output; "tail"
                                          zero bytes follow the digest (a signature block)
    }

FILE is {"alias": "install.xml", CONTENT, "name": "...", "flags": 0} where CONTENT is one of
    "text": "..." (UTF-8), "hex": "00ff..", "file": "path" (relative to the description's
    folder, or to the working folder for standard input), or "generate": {"size": N,
    "kind": "zero" | "random" | "text", "seed": 0} (deterministic bulk data);
or {"alias": "b", "duplicate_of": "a"} for a duplicate entry whose content is that of the
last entry aliased "a" in the same blob. "name" is the source-name field (default: the file's
base name for "file", else the alias); "flags" adds header flag bits other than the
duplicate bit. In a JSON description the same alias may occur twice (the later entry is the one
the reader finds); the options refuse it.

SOLID is true (near-equal stripes of about 4 MiB, at most 256), {"stripes": N} (N near-equal
consecutive parts, 1..256) or {"stripe_size": BYTES}; it may add "order": a permutation of
the stripe numbers giving the order in which their zlib streams are laid out in the file
(the descriptors stay in stripe order).

INSTALLATION is {"alias": "sub", "name": "sub.exe", "payload": {nested description}} or
{"alias": "sub", "payload_file": "path"} (raw bytes of an overlay packed before). A nested
description has the keys of the first block above; its positions are relative to its own
first byte, as the format wants. "installations": [] writes an installations header with a
count of 0; leaving the key out writes no header (position 0).

Empty file lists write no blob (stored size and count 0), since a blob with no entries would
not load. Empty files are stored with a stored size of 0 and no zlib stream.

Damages
=======

Each DAMAGE is {"kind": KIND, parameters...}. "blob" is "installer" or "product"; damages of
a file chain default to "installer", those of a solid archive to "product", and a damage
that targets an entry by "alias" defaults to the blob that holds that alias (the installer
files first). An entry named by alias is the last one with that alias; by "index", the
entry's position in the chain (-1 is the end header).

    overlay-magic        {"which": 0..2 = 0, "value": 0}  a control value of the header
    cut-end-header       {"blob", "keep": 4}  the end header loses all but "keep" bytes
    unknown-tag          {"blob", "index": 0 | "alias", "value": 0x63280021}
    duplicate-cycle      {"blob", "aliases": ["cycle-a", "cycle-b"]}  appends duplicate
                         entries of which each names the next and the last the first
                         (one alias: an entry that names itself)
    alias-no-nul         {"alias", "blob", "field": "alias" | "name"}  the field is filled
                         to its last byte: the text, then "X"s, and no NUL
    solid-name           {"blob", "value": "SolidHX"}  the 8-byte name (padded with NULs)
    solid-version        {"blob", "value": 99}
    solid-magic          {"blob", "value": 0x20121112}
    solid-stripes        {"blob", "count": 257}  the archive is cut into "count" stripes
                         and says so; for 0 it is one stripe whose count field reads 0
    stripes-overlap      {"blob", "stripes": [0, 1], "bytes": 1, "range": "uncompressed" |
                         "compressed"}  the second stripe's range is moved to start "bytes"
                         before the end of the first one's
    stripes-gap          {"blob", "stripe": -1, "bytes": 1}  that stripe and all behind it
                         in the expanded data move up by "bytes", leaving a gap
    short-stripe         {"blob", "stripe": 0, "bytes": 1}  the stripe's stream inflates to
                         "bytes" fewer bytes than its descriptor says (negative: more)
    corrupt-stripe       {"blob", "stripe": 0}  one byte inside the stripe's deflate data is
                         flipped
    cut-archive          {"blob", "bytes": 1}  the archive loses its last "bytes" bytes (the
                         stripe laid out last comes up short)
    records-past-blob    {"extra": 1}  the installations header counts "extra" records more
                         than the blob holds
    installation-alias-no-nul  {"alias"}  the record's alias field has no NUL
    trailer-far          {"distance": 20001}  the trailer's marker starts "distance" bytes
                         before the end of the file (found only within 20000)
    trailer-bad-digest   {}  the stored digest has one bit flipped
    field                {"field": NAME, "value": INT | "min" | "max", target...}  writes
                         any number of the format, after the layout is made, so nothing else
                         moves. NAME and target:
        overlay.expanded_product_size (i64, +12), overlay.product_size (i64, +20),
        overlay.product_count (i32, +28), overlay.flags (u32, +32),
        overlay.expanded_installer_size (i32, +36), overlay.installer_size (i32, +40),
        overlay.installer_count (i32, +44), overlay.installations_offset (i64, +48)
        entry.tag (u32), entry.uncompressed_size (i64), entry.stored_size (i64),
        entry.flags (u32)                     with "alias" or "index", and "blob"
        installations.count (i32), installations.size (i64)
        record.payload_size (i64)             with "alias" or "index"
        solid.version (i32), solid.magic (u32), solid.count (i32)      with "blob"
        stripe.uncompressed_offset, stripe.uncompressed_size, stripe.compressed_offset,
        stripe.compressed_size (i64)          with "stripe" and "blob"
    Useful values for sizes: -1, -616 (an entry whose chain leads back to its own header),
    "0x10000000000" (past any blob), "max" (overflows a careless position sum).

Numbers may also be written as strings, "0x63280021" for instance, since JSON has no hex.

An archive that the reader does not take for solid (bad name, version, magic or count) is
read as a plain chain, which fails on its first tag only when the blob holds at least one
616-byte header; with less it fails as a cut header. Give such a test a few hundred random
bytes of product data when it wants the tag error.

A damage that finds nothing to act on (a solid damage on a blob that is not solid, say) is
an error, so a test never runs on a payload it did not ask for.

Module
======

pack(desc, base_dir) returns (bytes, layout), and pack_parts(desc, base_dir) the same file as a
list of parts without joining them (the command writes those); build_overlay, build_chain,
build_solid, build_override_block, patch_executable and add_trailer are the single steps.
"""

import argparse
import hashlib
import json
import mmap
import os
import random
import struct
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

OVERLAY_MAGIC = (0x321F72AB, 0x489EB1AD, 0x6BDAF312)
OVERLAY_HEADER = struct.Struct("<IIIqqiIiiiq16s")
FLAG_SIZES_PRESENT = 1

FILE_HEADER = struct.Struct("<IqqI16s300s276s")
FILE_TAG = 0x63280020
END_TAG = 0x63280013
FLAG_DUPLICATE = 2
NAME_FIELD = 300
ALIAS_FIELD = 276

INSTALLATIONS_HEADER = struct.Struct("<iq32s")
INSTALLATION_RECORD = struct.Struct("<300s260sq")
RECORD_NAME_FIELD = 300
RECORD_ALIAS_FIELD = 260

SOLID_HEADER = struct.Struct("<8siIi")
STRIPE_DESCRIPTOR = struct.Struct("<qqqq")
SOLID_NAME = b"SolidHD\0"
SOLID_VERSION = 100
SOLID_MAGIC = 0x20121111
MAX_STRIPES = 256
# zlib's length type is 32 bits wide, and the reader hands each file stream and each stripe
# to a single uncompress call.
MAX_ZLIB_BYTES = 0xFFFFFFFF
DEFAULT_STRIPE_BYTES = 4 << 20

OFFSET_MARKER = b"_BINARYIMAGEOFFSET_\0"
OVERRIDE_MARKER = b"_INSTALL_STATIC_CMD_OVERRIDE_"
OVERRIDE_END_MARKER = b"_INSTALL_CMD_OVERRIDE_BUFFER_END_"
OVERRIDE_BLOCK_SIZE = 4096
OVERRIDE_MAGIC = b"ICO1"
MAX_OVERRIDES = 32
MAX_OVERRIDE_PARAMS = 32

TRAILER_MARKERS = {"md5sum": b"MD5SUM: ", "v2sum": b"v2sum: "}
TRAILER_DIGEST_START = {"md5sum": 0, "v2sum": 5000}
TRAILER_WINDOW = 20000

DEFAULT_LEVEL = 6
# Below this much data a thread pool costs more than it saves.
PARALLEL_THRESHOLD = 1 << 20
# From this size on a file is mapped rather than read (_read_file).
MAPPED_SIZE = 1 << 20

INT_RANGES = {
    "i": (-(1 << 31), (1 << 31) - 1),
    "I": (0, (1 << 32) - 1),
    "q": (-(1 << 63), (1 << 63) - 1),
}

FIELDS = {
    "overlay.expanded_product_size": "q",
    "overlay.product_size": "q",
    "overlay.product_count": "i",
    "overlay.flags": "I",
    "overlay.expanded_installer_size": "i",
    "overlay.installer_size": "i",
    "overlay.installer_count": "i",
    "overlay.installations_offset": "q",
    "entry.tag": "I",
    "entry.uncompressed_size": "q",
    "entry.stored_size": "q",
    "entry.flags": "I",
    "installations.count": "i",
    "installations.size": "q",
    "record.payload_size": "q",
    "solid.version": "i",
    "solid.magic": "I",
    "solid.count": "i",
    "stripe.uncompressed_offset": "q",
    "stripe.uncompressed_size": "q",
    "stripe.compressed_offset": "q",
    "stripe.compressed_size": "q",
}

# Parameters each damage kind accepts; anything else is a typo in the description.
DAMAGE_KINDS = {
    "overlay-magic": {"which", "value"},
    "cut-end-header": {"blob", "keep"},
    "unknown-tag": {"blob", "index", "alias", "value"},
    "duplicate-cycle": {"blob", "aliases"},
    "alias-no-nul": {"blob", "alias", "index", "field"},
    "solid-name": {"blob", "value"},
    "solid-version": {"blob", "value"},
    "solid-magic": {"blob", "value"},
    "solid-stripes": {"blob", "count"},
    "stripes-overlap": {"blob", "stripes", "bytes", "range"},
    "stripes-gap": {"blob", "stripe", "bytes"},
    "short-stripe": {"blob", "stripe", "bytes"},
    "corrupt-stripe": {"blob", "stripe"},
    "cut-archive": {"blob", "bytes"},
    "records-past-blob": {"extra"},
    "installation-alias-no-nul": {"alias", "index"},
    "trailer-far": {"distance"},
    "trailer-bad-digest": set(),
    "field": {"field", "value", "blob", "alias", "index", "stripe"},
}
ENTRY_DAMAGES = {"unknown-tag", "alias-no-nul"}
SOLID_DAMAGES = {"solid-name", "solid-version", "solid-magic", "solid-stripes", "stripes-overlap", "stripes-gap",
                 "short-stripe", "corrupt-stripe", "cut-archive"}
INSTALLATION_DAMAGES = {"records-past-blob", "installation-alias-no-nul"}
TRAILER_DAMAGES = {"trailer-far", "trailer-bad-digest"}

OVERLAY_KEYS = {"installer_files", "product_files", "installer_solid", "product_solid", "installations", "level",
                "damage"}
TOP_KEYS = OVERLAY_KEYS | {"executable", "binary_offset", "overrides", "override_block", "trailer"}
CONTENT_KEYS = {"text", "hex", "file", "generate"}
FILE_KEYS = CONTENT_KEYS | {"alias", "name", "flags", "duplicate_of"}


class PackError(Exception):
    """A description the packer cannot carry out."""


def md5(data):
    return hashlib.md5(data, usedforsecurity=False).digest()


def _check_keys(obj, allowed, what):
    if not isinstance(obj, dict):
        raise PackError(f"{what} must be a JSON object")
    unknown = sorted(set(obj) - allowed)
    if unknown:
        raise PackError(f"{what}: unknown key(s) {', '.join(unknown)}")


def _int(value, what, low=None, high=None):
    if isinstance(value, str):
        try:
            value = int(value, 0)
        except ValueError:
            raise PackError(f"{what}: not an integer: {value!r}") from None
    if not isinstance(value, int) or isinstance(value, bool):
        raise PackError(f"{what}: not an integer: {value!r}")
    if (low is not None and value < low) or (high is not None and value > high):
        raise PackError(f"{what}: {value} is outside {low}..{high}")
    return value


def _text_field(text, width, what):
    """A NUL-terminated text in a fixed field; the text must leave room for its NUL."""
    raw = text.encode("utf-8") if isinstance(text, str) else bytes(text)
    if b"\0" in raw:
        raise PackError(f"{what} {text!r} contains a NUL")
    if len(raw) >= width:
        raise PackError(f"{what} {text!r} is {len(raw)} bytes; the field holds {width - 1} and its NUL")
    return raw


def _fill_field(text, width):
    """The field filled to its last byte with no NUL: the text, then 'X's."""
    return (text + b"X" * width)[:width]


def _generate(params, what):
    _check_keys(params, {"size", "kind", "seed"}, what)
    size = _int(params.get("size", 0), f"{what} size", 0)
    kind = params.get("kind", "random")
    rng = random.Random(_int(params.get("seed", 0), f"{what} seed"))
    if kind == "zero":
        return bytes(size)
    if kind == "random":
        return rng.randbytes(size)
    if kind == "text":
        words = [b"install", b"payload", b"stripe", b"archive", b"header", b"file", b"data", b"the", b"of", b"and",
                 b"product", b"overlay", b"zlib", b"digest", b"\r\n"]
        # A 64 KiB block repeated: wider than zlib's window, so it compresses like text and
        # not like a run.
        block = bytearray()
        while len(block) < 65536:
            block += rng.choice(words) + b" "
        block = bytes(block[:65536])
        return (block * (size // len(block) + 1))[:size]
    raise PackError(f"{what}: unknown kind {kind!r} (zero, random, text)")


def _read_file(path, mapped=False, writable=False):
    """The bytes of a file; mapped, a read-only view of them (copied on write when writable), which
    spares the copy of a large file (an executable, an uninstaller) that reading it makes."""
    with open(path, "rb") as f:
        # Small files are read: each mapping holds a descriptor, and a folder may have thousands.
        if mapped and os.fstat(f.fileno()).st_size >= MAPPED_SIZE:
            try:
                return mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_COPY if writable else mmap.ACCESS_READ)
            except (ValueError, OSError):
                pass  # empty, or not a file that maps: read below
        data = f.read()
        return bytearray(data) if writable else data


def load_content(entry, base_dir, what, mapped=False, writable=False):
    """The bytes of one CONTENT description (exactly one of text, hex, file, generate); a file's
    may be mapped (see _read_file), and are mutable when writable."""
    given = [k for k in CONTENT_KEYS if k in entry]
    if len(given) != 1:
        raise PackError(f"{what}: needs exactly one of text, hex, file, generate")
    key = given[0]
    value = entry[key]
    if key == "text":
        if not isinstance(value, str):
            raise PackError(f"{what}: text must be a string")
        return value.encode("utf-8")
    if key == "hex":
        try:
            return bytes.fromhex(value)
        except (TypeError, ValueError):
            raise PackError(f"{what}: bad hex") from None
    if key == "file":
        path = value if os.path.isabs(value) else os.path.join(base_dir, value)
        try:
            return _read_file(path, mapped, writable)
        except OSError as e:
            raise PackError(f"{what}: cannot read {path}: {e.strerror}") from None
    return _generate(value, f"{what} generate")


def _compress_all(chunks, level):
    if sum(len(c) for c in chunks) >= PARALLEL_THRESHOLD and len(chunks) > 1:
        # zlib lets go of the interpreter lock while it works, so threads do run in parallel.
        with ThreadPoolExecutor() as pool:
            return list(pool.map(lambda c: zlib.compress(c, level), chunks))
    return [zlib.compress(c, level) for c in chunks]


class FileRecord:
    """One 616-byte header and the bytes that follow it in a chain."""

    def __init__(self, tag, uncompressed_size, stored_size, flags, digest, name, alias, data):
        self.tag = tag
        self.uncompressed_size = uncompressed_size
        self.stored_size = stored_size
        self.flags = flags
        self.digest = digest
        self.name = name      # raw field bytes: the text alone, or the whole width for a damage
        self.alias = alias
        self.data = data

    def header(self):
        return _pack(FILE_HEADER, self.tag, self.uncompressed_size, self.stored_size, self.flags, self.digest,
                     self.name, self.alias)


def _pack(fmt, *values):
    try:
        return fmt.pack(*values)
    except struct.error as e:
        raise PackError(f"value does not fit its field: {e}") from None


def _end_record():
    # Packaging writes the end header's fields after the tag as zeros; the reader looks at
    # the tag only.
    return FileRecord(END_TAG, 0, 0, 0, bytes(16), b"", b"", b"")


def build_file_records(files, solid, level, base_dir, what):
    """The records of one blob, without the end header.

    A duplicate stores no bytes and records sizes of 0: the reader never copies it (it
    follows the source name to the entry that holds the content), and with 0 a solid chain
    keeps "stored size equals uncompressed size" for every entry. Its digest is that of the
    content it stands for. An empty file is stored with no bytes at all (no zlib stream),
    in either form.
    """
    if not isinstance(files, list):
        raise PackError(f"{what} must be a list")
    records = []
    contents = []
    pending = []
    for i, entry in enumerate(files):
        where = f"{what}[{i}]"
        _check_keys(entry, FILE_KEYS, where)
        if "alias" not in entry:
            raise PackError(f"{where}: no alias")
        alias = _text_field(entry["alias"], ALIAS_FIELD, f"{where} alias")
        if not alias:
            raise PackError(f"{where}: empty alias")
        flags = _int(entry.get("flags", 0), f"{where} flags", 0, INT_RANGES["I"][1])
        if "duplicate_of" in entry:
            if set(entry) & (CONTENT_KEYS | {"name"}):
                raise PackError(f"{where}: a duplicate has no content and no name of its own")
            target = _text_field(entry["duplicate_of"], NAME_FIELD, f"{where} duplicate_of")
            if not target:
                raise PackError(f"{where}: empty duplicate_of")
            records.append(FileRecord(FILE_TAG, 0, 0, flags | FLAG_DUPLICATE, None, target, alias, b""))
            contents.append(None)
            continue
        content = load_content(entry, base_dir, where, mapped=True)
        if "name" in entry:
            name = _text_field(entry["name"], NAME_FIELD, f"{where} name")
        elif "file" in entry:
            name = _text_field(os.path.basename(entry["file"]), NAME_FIELD, f"{where} name")
        else:
            name = alias
        if flags & FLAG_DUPLICATE:
            raise PackError(f"{where}: flag 2 marks a duplicate; use duplicate_of")
        record = FileRecord(FILE_TAG, len(content), 0, flags, md5(content), name, alias, None)
        records.append(record)
        contents.append(content)
        if solid or not content:
            record.data = content
        else:
            pending.append(i)
    for i, stream in zip(pending, _compress_all([contents[i] for i in pending], level)):
        if len(stream) > MAX_ZLIB_BYTES:
            raise PackError(f"{what}[{i}]: its zlib stream is too long for one uncompress call")
        records[i].data = stream
    for record in records:
        record.stored_size = len(record.data)
    for i, record in enumerate(records):
        if record.digest is None:
            record.digest = _resolve_duplicate(records, i, f"{what}[{i}]").digest
    return records


def _resolve_duplicate(records, index, what):
    seen = {index}
    record = records[index]
    while record.flags & FLAG_DUPLICATE:
        target = _last_with_alias(records, record.name)
        if target is None:
            raise PackError(f"{what}: duplicate_of {record.name.decode(errors='replace')!r} is not in the same blob")
        if target in seen:
            raise PackError(f"{what}: duplicates form a cycle (use the duplicate-cycle damage for that)")
        seen.add(target)
        record = records[target]
    return record


def _last_with_alias(records, alias):
    for i in range(len(records) - 1, -1, -1):
        if records[i].alias == alias:
            return i
    return None


def expanded_size(records):
    """The chain's size with every file at its uncompressed size: what a solid archive expands to."""
    return sum(FILE_HEADER.size + r.uncompressed_size for r in records) + FILE_HEADER.size


def build_chain(records, end=None):
    """The chain of records and its end header (a given one, for a damaged end)."""
    parts = []
    for record in records + [end or _end_record()]:
        parts.append(record.header())
        parts.append(record.data)
    return b"".join(parts)


def cut_stripes(total, solid):
    """(uncompressed offset, size) of each stripe: consecutive parts covering 0..total."""
    if solid is True:
        count = min(MAX_STRIPES, max(1, -(-total // DEFAULT_STRIPE_BYTES)))
        solid = {"stripes": count}
    if "stripes" in solid and "stripe_size" in solid:
        raise PackError("solid: give stripes or stripe_size, not both")
    if "stripe_size" in solid:
        size = _int(solid["stripe_size"], "solid stripe_size", 1)
        return [(offset, min(size, total - offset)) for offset in range(0, total, size)]
    count = _int(solid.get("stripes", 1), "solid stripes", 1)
    if count > total:
        raise PackError(f"solid: {count} stripes for {total} bytes would leave empty stripes")
    base, longer = divmod(total, count)
    parts = []
    offset = 0
    for i in range(count):
        size = base + (1 if i < longer else 0)
        parts.append((offset, size))
        offset += size
    return parts


class SolidArchive:
    """A solid archive under construction: header fields, descriptors and streams in file order."""

    def __init__(self, name, version, magic, descriptors, streams, order):
        self.name = name
        self.version = version
        self.magic = magic
        self.count = len(descriptors)
        self.descriptors = descriptors        # [uoff, usize, coff, csize] per stripe, stripe order
        self.streams = streams                # per stripe, stripe order
        self.order = order                    # stripe numbers in file order
        self.cut = 0

    def header_total(self):
        return SOLID_HEADER.size + STRIPE_DESCRIPTOR.size * len(self.descriptors)

    def tobytes(self):
        parts = [_pack(SOLID_HEADER, self.name, self.version, self.magic, self.count)]
        parts += [_pack(STRIPE_DESCRIPTOR, *d) for d in self.descriptors]
        parts += [self.streams[k] for k in self.order]
        data = b"".join(parts)
        return data[:len(data) - self.cut] if self.cut else data


def build_solid(chain, solid, level, damages=()):
    """Cuts the plain chain into stripes and returns the archive as a SolidArchive."""
    if solid is not True:
        _check_keys(solid, {"stripes", "stripe_size", "order"}, "solid")
    count_field = None
    for d in damages:
        if d.kind == "solid-stripes":
            wanted = _int(d.get("count", 257), "solid-stripes count", 0)
            count_field = wanted
            solid = {"stripes": max(1, wanted)}
            d.applied = True
    parts = cut_stripes(len(chain), solid)
    if len(parts) > MAX_STRIPES and count_field is None:
        raise PackError(f"solid: {len(parts)} stripes; the format allows {MAX_STRIPES}")
    datas = [chain[off:off + size] for off, size in parts]
    for d in damages:
        if d.kind == "short-stripe":
            k = _stripe_index(d, len(parts))
            cut = _int(d.get("bytes", 1), "short-stripe bytes")
            if cut == 0 or cut >= len(datas[k]):
                raise PackError("short-stripe: bytes must be non-zero and below the stripe's size")
            datas[k] = datas[k][:len(datas[k]) - cut] if cut > 0 else datas[k] + b"\xa5" * -cut
            d.applied = True
    for off, size in parts:
        if size > MAX_ZLIB_BYTES:
            raise PackError("solid: a stripe is 4 GiB or more; use more stripes")
    streams = _compress_all(datas, level)
    order = list(range(len(parts)))
    if isinstance(solid, dict) and "order" in solid:
        order = [_int(k, "solid order") for k in solid["order"]]
        if sorted(order) != list(range(len(parts))):
            raise PackError(f"solid order must be a permutation of 0..{len(parts) - 1}")
    archive = SolidArchive(SOLID_NAME, SOLID_VERSION, SOLID_MAGIC, [], streams, order)
    position = SOLID_HEADER.size + STRIPE_DESCRIPTOR.size * len(parts)
    coffs = {}
    for k in order:
        if len(streams[k]) > MAX_ZLIB_BYTES:
            raise PackError("solid: a stripe's stream is 4 GiB or more; use more stripes")
        coffs[k] = position
        position += len(streams[k])
    archive.descriptors = [[off, size, coffs[k], len(streams[k])] for k, (off, size) in enumerate(parts)]
    archive.count = len(parts) if count_field is None else count_field
    for d in damages:
        _damage_solid(archive, d)
    return archive


def _stripe_index(d, count, key="stripe", default=0):
    k = _int(d.get(key, default), f"{d.kind} {key}")
    if k < 0:
        k += count
    if not 0 <= k < count:
        raise PackError(f"{d.kind}: no stripe {d.get(key, default)} (the archive has {count})")
    return k


def _damage_solid(archive, d):
    descs = archive.descriptors
    if d.kind == "solid-name":
        value = d.get("value", "SolidHX")
        raw = value.encode("utf-8") if isinstance(value, str) else bytes(value)
        if len(raw) > 8:
            raise PackError("solid-name: at most 8 bytes")
        archive.name = raw
    elif d.kind == "solid-version":
        archive.version = _int(d.get("value", 99), "solid-version value", *INT_RANGES["i"])
    elif d.kind == "solid-magic":
        archive.magic = _int(d.get("value", 0x20121112), "solid-magic value", *INT_RANGES["I"])
    elif d.kind == "stripes-overlap":
        pair = d.get("stripes", [0, 1])
        if not isinstance(pair, list) or len(pair) != 2:
            raise PackError("stripes-overlap: stripes must be two stripe numbers")
        i = _stripe_index(_Param(d.kind, {"stripe": pair[0]}), len(descs))
        j = _stripe_index(_Param(d.kind, {"stripe": pair[1]}), len(descs))
        if i == j:
            raise PackError("stripes-overlap: two different stripes")
        n = _int(d.get("bytes", 1), "stripes-overlap bytes", 1)
        which = d.get("range", "uncompressed")
        if which == "uncompressed":
            off, size = 0, 1
        elif which == "compressed":
            off, size = 2, 3
        else:
            raise PackError("stripes-overlap: range is uncompressed or compressed")
        if n > descs[i][size]:
            raise PackError("stripes-overlap: bytes must not exceed the first stripe's size")
        descs[j][off] = descs[i][off] + descs[i][size] - n
    elif d.kind == "stripes-gap":
        k = _stripe_index(d, len(descs), default=-1)
        n = _int(d.get("bytes", 1), "stripes-gap bytes", 1)
        start = descs[k][0]
        for desc in descs:
            if desc[0] >= start:
                desc[0] += n
    elif d.kind == "corrupt-stripe":
        k = _stripe_index(d, len(descs))
        stream = bytearray(archive.streams[k])
        if len(stream) < 7:
            raise PackError("corrupt-stripe: the stream is too short to corrupt")
        # Inside the deflate data, clear of the 2-byte zlib header and the 4-byte checksum.
        stream[2 + (len(stream) - 6) // 2] ^= 0xFF
        archive.streams[k] = bytes(stream)
    elif d.kind == "cut-archive":
        n = _int(d.get("bytes", 1), "cut-archive bytes", 1)
        if n >= len(archive.tobytes()) - archive.header_total():
            raise PackError("cut-archive: bytes must leave part of the stripes")
        archive.cut = n
    elif d.kind == "field" and d.get("field", "").split(".")[0] in ("solid", "stripe"):
        name = d.params["field"]
        value = d.value(FIELDS[name])
        if name == "solid.version":
            archive.version = value
        elif name == "solid.magic":
            archive.magic = value
        elif name == "solid.count":
            archive.count = value
        else:
            k = _stripe_index(d, len(descs))
            slot = ["stripe.uncompressed_offset", "stripe.uncompressed_size", "stripe.compressed_offset",
                    "stripe.compressed_size"].index(name)
            descs[k][slot] = value
    else:
        return
    d.applied = True


class _Param:
    """A damage-like holder so the index helpers can read one parameter."""

    def __init__(self, kind, params):
        self.kind = kind
        self.params = params

    def get(self, key, default=None):
        return self.params.get(key, default)


class Damage(_Param):
    def __init__(self, params, what):
        if not isinstance(params, dict):
            raise PackError(f"{what} must be a JSON object")
        kind = params.get("kind")
        if kind not in DAMAGE_KINDS:
            raise PackError(f"{what}: unknown damage kind {kind!r}")
        _check_keys(params, {"kind"} | DAMAGE_KINDS[kind], f"{what} ({kind})")
        super().__init__(kind, params)
        self.what = what
        self.applied = False
        if kind == "field":
            if params.get("field") not in FIELDS:
                raise PackError(f"{what}: unknown field {params.get('field')!r}")
            if "value" not in params:
                raise PackError(f"{what}: field needs a value")
        if "blob" in params and params["blob"] not in ("installer", "product"):
            raise PackError(f"{what}: blob is installer or product")

    def value(self, fmt):
        low, high = INT_RANGES[fmt]
        value = self.params["value"]
        if value == "min":
            return low
        if value == "max":
            return high
        return _int(value, f"{self.what} value", low, high)

    def field_group(self):
        return self.params["field"].split(".")[0] if self.kind == "field" else None


def _damage_blob(d, files):
    """The blob a damage acts on: its own 'blob', the blob holding its alias, or the kind's default."""
    if "blob" in d.params:
        return d.params["blob"]
    if "alias" in d.params:
        alias = d.params["alias"]
        for blob in ("installer", "product"):
            if any(f.get("alias") == alias for f in files[blob]):
                return blob
        raise PackError(f"{d.what}: no file aliased {alias!r}")
    if d.kind in SOLID_DAMAGES or d.field_group() in ("solid", "stripe"):
        return "product"
    return "installer"


def _target_record(d, records):
    """The record an entry damage names: by alias (the last such), or by index (-1 = end)."""
    if "alias" in d.params and "index" in d.params:
        raise PackError(f"{d.what}: alias or index, not both")
    if "alias" in d.params:
        alias = str(d.params["alias"]).encode("utf-8")
        i = _last_with_alias(records[:-1], alias)
        if i is None:
            raise PackError(f"{d.what}: no entry aliased {d.params['alias']!r} in that blob")
        return records[i]
    i = _int(d.get("index", 0), f"{d.what} index")
    if i < 0:
        i += len(records)
    if not 0 <= i < len(records):
        raise PackError(f"{d.what}: no entry {d.get('index')} (the chain has {len(records)} headers)")
    return records[i]


def build_blob(files, solid, level, base_dir, damages, what):
    """One file blob as (stored bytes, layout); an empty list gives no blob at all."""
    if not files and not any(d for d in damages if d.kind == "duplicate-cycle"):
        for d in damages:
            raise PackError(f"{d.what}: the {what} blob is empty")
        return b"", None
    records = build_file_records(files, solid is not None, level, base_dir, what)
    expanded = expanded_size(records)
    for d in damages:
        if d.kind == "duplicate-cycle":
            aliases = d.get("aliases", ["cycle-a", "cycle-b"])
            if not isinstance(aliases, list) or not aliases:
                raise PackError(f"{d.what}: aliases must be a non-empty list")
            raw = [_text_field(a, ALIAS_FIELD, f"{d.what} alias") for a in aliases]
            for i, alias in enumerate(raw):
                target = raw[(i + 1) % len(raw)]
                records.append(FileRecord(FILE_TAG, 0, 0, FLAG_DUPLICATE, bytes(16), target, alias, b""))
            d.applied = True
    records.append(_end_record())
    for d in damages:
        if d.kind in ENTRY_DAMAGES or d.field_group() == "entry":
            record = _target_record(d, records)
            if d.kind == "unknown-tag":
                record.tag = _int(d.get("value", 0x63280021), f"{d.what} value", *INT_RANGES["I"])
            elif d.kind == "alias-no-nul":
                field = d.get("field", "alias")
                if field == "alias":
                    record.alias = _fill_field(record.alias, ALIAS_FIELD)
                elif field == "name":
                    record.name = _fill_field(record.name, NAME_FIELD)
                else:
                    raise PackError(f"{d.what}: field is alias or name")
            else:
                setattr(record, d.params["field"].split(".")[1], d.value(FIELDS[d.params["field"]]))
            d.applied = True
    entries = []
    position = 0
    for record in records[:-1]:
        entries.append({"alias": record.alias.decode("utf-8", "replace"), "position": position,
                        "uncompressed_size": record.uncompressed_size, "stored_size": record.stored_size,
                        "flags": record.flags, "md5": record.digest.hex()})
        position += FILE_HEADER.size + len(record.data)
    layout = {"solid": solid is not None, "count": len(records) - 1, "expanded_size": expanded, "entries": entries,
              "end_header": position}
    chain = build_chain(records[:-1], records[-1])
    for d in damages:
        if d.kind == "cut-end-header":
            keep = _int(d.get("keep", 4), f"{d.what} keep", 0, FILE_HEADER.size - 1)
            chain = chain[:len(chain) - FILE_HEADER.size + keep]
            d.applied = True
    if solid is None:
        return chain, layout
    solid_damages = [d for d in damages if d.kind in SOLID_DAMAGES or d.field_group() in ("solid", "stripe")]
    archive = build_solid(chain, solid, level, solid_damages)
    layout["chain_size"] = len(chain)
    layout["stripes"] = [{"uncompressed_offset": a, "uncompressed_size": b, "compressed_offset": c,
                          "compressed_size": e} for a, b, c, e in archive.descriptors]
    layout["stripe_order"] = archive.order
    return archive.tobytes(), layout


def build_installations(installations, level, base_dir, damages, what):
    """The installations header and blob, and their layout (payload positions relative to the overlay)."""
    if not isinstance(installations, list):
        raise PackError(f"{what} must be a list")
    records = []
    payloads = []
    layouts = []
    for i, inst in enumerate(installations):
        where = f"{what}[{i}]"
        _check_keys(inst, {"alias", "name", "payload", "payload_file"}, where)
        alias = _text_field(inst.get("alias", ""), RECORD_ALIAS_FIELD, f"{where} alias")
        if not alias:
            raise PackError(f"{where}: no alias")
        # The first 300 bytes are never read; a packager keeps the embedded installer's file
        # name there, which is the text of its InstallationBinary element.
        name = _text_field(inst.get("name", inst["alias"]), RECORD_NAME_FIELD, f"{where} name")
        if ("payload" in inst) == ("payload_file" in inst):
            raise PackError(f"{where}: needs exactly one of payload, payload_file")
        if "payload" in inst:
            payload, sub = build_overlay(inst["payload"], base_dir, level, OVERLAY_KEYS, f"{where} payload")
        else:
            payload, sub = load_content({"file": inst["payload_file"]}, base_dir, where), None
        records.append([name, alias, len(payload)])
        payloads.append(payload)
        layouts.append(sub)
    count = len(records)
    for d in damages:
        if d.kind == "installation-alias-no-nul" or d.field_group() == "record":
            if "alias" in d.params and "index" in d.params:
                raise PackError(f"{d.what}: alias or index, not both")
            if "alias" in d.params:
                matches = [r for r in records if r[1] == str(d.params["alias"]).encode("utf-8")]
                if not matches:
                    raise PackError(f"{d.what}: no installation aliased {d.params['alias']!r}")
                record = matches[0]
            else:
                k = _int(d.get("index", 0), f"{d.what} index")
                if not -len(records) <= k < len(records):
                    raise PackError(f"{d.what}: no installation {k}")
                record = records[k]
            if d.kind == "installation-alias-no-nul":
                record[1] = _fill_field(record[1], RECORD_ALIAS_FIELD)
            else:
                record[2] = d.value("q")
            d.applied = True
    blob_parts = []
    entries = []
    position = 0
    for (name, alias, size), payload, sub in zip(records, payloads, layouts):
        blob_parts.append(_pack(INSTALLATION_RECORD, name, alias, size))
        blob_parts.append(payload)
        entries.append({"alias": alias.decode("utf-8", "replace"), "record_position": position,
                        "payload_position": position + INSTALLATION_RECORD.size, "payload_size": len(payload),
                        "overlay": sub})
        position += INSTALLATION_RECORD.size + len(payload)
    blob = b"".join(blob_parts)
    size = len(blob)
    for d in damages:
        if d.kind == "records-past-blob":
            count += _int(d.get("extra", 1), f"{d.what} extra", 1)
            d.applied = True
        elif d.field_group() == "installations":
            if d.params["field"] == "installations.count":
                count = d.value("i")
            else:
                size = d.value("q")
            d.applied = True
    # The 32 bytes behind the two numbers are never read; packaging leaves them zero.
    header = _pack(INSTALLATIONS_HEADER, count, size, bytes(32))
    return header + blob, {"count": len(records), "size": len(blob), "records": entries}


def build_overlay(desc, base_dir, level=DEFAULT_LEVEL, allowed=OVERLAY_KEYS, what="payload", top=False):
    """One complete overlay (header, blobs, installations) as (bytes, layout relative to its start)."""
    parts, layout = _overlay_parts(desc, base_dir, level, allowed, what, top)
    return b"".join(parts), layout


def _overlay_parts(desc, base_dir, level=DEFAULT_LEVEL, allowed=OVERLAY_KEYS, what="payload", top=False):
    """build_overlay's overlay as the parts that make it one after another."""
    _check_keys(desc, allowed, what)
    level = _int(desc.get("level", level), f"{what} level", 0, 9)
    damages = [Damage(d, f"{what} damage[{i}]") for i, d in enumerate(desc.get("damage", []))]
    files = {"installer": desc.get("installer_files", []), "product": desc.get("product_files", [])}
    for key in ("installer_files", "product_files"):
        if not isinstance(desc.get(key, []), list):
            raise PackError(f"{what}: {key} must be a list")
    solid = {}
    for blob in ("installer", "product"):
        value = desc.get(blob + "_solid")
        solid[blob] = None if value is None or value is False else value
    per_blob = {"installer": [], "product": []}
    overlay_damages = []
    installation_damages = []
    for d in damages:
        group = d.field_group()
        if d.kind == "overlay-magic" or group == "overlay":
            overlay_damages.append(d)
        elif d.kind in INSTALLATION_DAMAGES or group in ("installations", "record"):
            installation_damages.append(d)
        elif d.kind in TRAILER_DAMAGES:
            if not top:
                raise PackError(f"{d.what}: a trailer belongs to the whole file, not to an embedded overlay")
            continue
        else:
            per_blob[_damage_blob(d, files)].append(d)

    blobs = {}
    layout = {}
    for blob in ("installer", "product"):
        blobs[blob], layout[blob + "_blob"] = build_blob(files[blob], solid[blob], level, base_dir, per_blob[blob],
                                                         f"{what} {blob}_files")
    installer_size = len(blobs["installer"])
    product_size = len(blobs["product"])
    installations = b""
    layout["installations"] = None
    if desc.get("installations") is not None:
        installations, layout["installations"] = build_installations(desc["installations"], level, base_dir,
                                                                     installation_damages, f"{what} installations")
    else:
        for d in installation_damages:
            raise PackError(f"{d.what}: there are no installations")
    if installer_size > INT_RANGES["i"][1]:
        raise PackError(f"{what}: the installer-file blob is 2 GiB or more; its size field is 32 bits")

    start = OVERLAY_HEADER.size
    position = start + installer_size + product_size
    fields = {
        "magic": list(OVERLAY_MAGIC),
        "expanded_product_size": layout["product_blob"]["expanded_size"] if layout["product_blob"] else 0,
        "product_size": product_size,
        "product_count": layout["product_blob"]["count"] if layout["product_blob"] else 0,
        # Flag 1: both stored sizes are present. Packaging always sets it; no other bit is read.
        "flags": FLAG_SIZES_PRESENT,
        "expanded_installer_size": layout["installer_blob"]["expanded_size"] if layout["installer_blob"] else 0,
        "installer_size": installer_size,
        "installer_count": layout["installer_blob"]["count"] if layout["installer_blob"] else 0,
        "installations_offset": position if layout["installations"] is not None else 0,
    }
    if fields["expanded_installer_size"] > INT_RANGES["i"][1]:
        raise PackError(f"{what}: the installer files expand to 2 GiB or more; that size field is 32 bits")
    for d in overlay_damages:
        if d.kind == "overlay-magic":
            which = _int(d.get("which", 0), f"{d.what} which", 0, 2)
            fields["magic"][which] = _int(d.get("value", 0), f"{d.what} value", *INT_RANGES["I"])
        else:
            fields[d.params["field"].split(".")[1]] = d.value(FIELDS[d.params["field"]])
        d.applied = True
    layout["header"] = dict(fields, magic=list(fields["magic"]))
    header = _pack(OVERLAY_HEADER, *fields["magic"], fields["expanded_product_size"], fields["product_size"],
                   fields["product_count"], fields["flags"], fields["expanded_installer_size"],
                   fields["installer_size"], fields["installer_count"], fields["installations_offset"], bytes(16))
    if layout["installer_blob"]:
        layout["installer_blob"]["offset"] = start
        layout["installer_blob"]["size"] = installer_size
    if layout["product_blob"]:
        layout["product_blob"]["offset"] = start + installer_size
        layout["product_blob"]["size"] = product_size
    if layout["installations"] is not None:
        layout["installations"]["header_offset"] = position
        layout["installations"]["blob_offset"] = position + INSTALLATIONS_HEADER.size
    parts = [header, blobs["installer"], blobs["product"], installations]
    layout["offset"] = 0
    layout["size"] = sum(len(part) for part in parts)
    for d in damages:
        if not d.applied and d.kind not in TRAILER_DAMAGES:
            raise PackError(f"{d.what} ({d.kind}) found nothing to act on")
    return parts, layout


def _rebase(layout, base):
    """Turns a relative overlay layout into absolute file offsets."""
    if layout is None:
        return
    layout["offset"] += base
    for blob in ("installer_blob", "product_blob"):
        if layout.get(blob):
            layout[blob]["offset"] += base
    inst = layout.get("installations")
    if inst:
        inst["header_offset"] += base
        inst["blob_offset"] += base
        for record in inst["records"]:
            record["record_offset"] = inst["blob_offset"] + record.pop("record_position")
            record["payload_offset"] = inst["blob_offset"] + record.pop("payload_position")
            _rebase(record["overlay"], record["payload_offset"])


def build_override_block(overrides):
    """The filled 4096-byte static override block for a list of {conditions, implications}."""
    if not isinstance(overrides, list) or not 1 <= len(overrides) <= MAX_OVERRIDES:
        raise PackError(f"overrides: 1..{MAX_OVERRIDES} overrides")
    parts = [OVERRIDE_MAGIC, struct.pack("<i", len(overrides))]
    for i, override in enumerate(overrides):
        where = f"overrides[{i}]"
        _check_keys(override, {"conditions", "implications"}, where)
        conditions = override.get("conditions", [])
        implications = override.get("implications", [])
        if not isinstance(conditions, list) or len(conditions) > MAX_OVERRIDE_PARAMS:
            raise PackError(f"{where}: 0..{MAX_OVERRIDE_PARAMS} conditions")
        if not isinstance(implications, list) or not 1 <= len(implications) <= MAX_OVERRIDE_PARAMS:
            raise PackError(f"{where}: 1..{MAX_OVERRIDE_PARAMS} implications")
        parts.append(struct.pack("<ii", len(conditions), len(implications)))
        for text in conditions + implications:
            if not isinstance(text, str) or not text:
                raise PackError(f"{where}: every condition and implication is a non-empty text")
            raw = text.encode("utf-8")
            if b"\0" in raw:
                raise PackError(f"{where}: {text!r} contains a NUL")
            parts.append(raw + b"\0")
    block = b"".join(parts)
    if len(block) > OVERRIDE_BLOCK_SIZE:
        raise PackError(f"overrides: {len(block)} bytes; the block holds {OVERRIDE_BLOCK_SIZE}")
    # The rest is zeroed, so no part of the marker text survives behind a short filling.
    return block + bytes(OVERRIDE_BLOCK_SIZE - len(block))


def _find(data, marker, start=0):
    """data.find(marker, start). A marker that ends in NUL bytes is looked for without them first:
    an executable is full of NULs, on each of which the search would stop to compare."""
    core = marker.rstrip(b"\0")
    if not core or core == marker:
        return data.find(marker, start)
    while True:
        position = data.find(core, start)
        if position < 0 or data[position:position + len(marker)] == marker:
            return position
        start = position + 1


def _find_once(data, marker, what):
    position = _find(data, marker)
    if position < 0:
        raise PackError(f"executable: no {what} (is it the installer, and not packed yet?)")
    if _find(data, marker, position + 1) >= 0:
        raise PackError(f"executable: the {what} occurs more than once")
    return position


def patch_executable(exe, overlay_offset, override_block=None):
    """The executable with its payload offset field (and override block) filled in.

    Returns (bytes, offset field position, override block position or None).
    """
    out = bytearray(exe)
    field, block = _patch_in_place(out, overlay_offset, override_block)
    return bytes(out), field, block


def _patch_in_place(exe, overlay_offset, override_block=None):
    """patch_executable on a mutable executable (a bytearray, a mapping copied on write), which it
    changes; returns (offset field position, override block position or None)."""
    field = _find_once(exe, OFFSET_MARKER, "payload offset field")
    # The field is read as a 32-bit number; keeping it below 2^31 reads the same signed or not.
    if not 0 <= overlay_offset <= INT_RANGES["i"][1]:
        raise PackError(f"executable: overlay offset {overlay_offset} does not fit the 32-bit offset field")
    if struct.pack("<I", overlay_offset) == OFFSET_MARKER[:4]:
        # The installer takes a field that still reads "_BIN" for one never patched.
        raise PackError(f"executable: overlay offset {overlay_offset} reads as the unpatched marker")
    block = None
    if override_block is not None:
        block = _find_once(exe, OVERRIDE_MARKER, "static override block")
        end = block + OVERRIDE_BLOCK_SIZE
        if exe[end:end + len(OVERRIDE_END_MARKER)] != OVERRIDE_END_MARKER:
            raise PackError("executable: the override block's end marker does not follow it at 4096 bytes")
    # Changed only once every check has passed, as the copy it was.
    exe[field:field + 4] = struct.pack("<I", overlay_offset)
    if block is not None:
        exe[block:block + OVERRIDE_BLOCK_SIZE] = override_block
    return field, block


def add_trailer(data, kind, tail=0, bad_digest=False):
    """The data with a checksum trailer behind it, and where it lies."""
    trailer, layout = _trailer([data], kind, tail, bad_digest)
    return data + trailer, layout


def _trailer(parts, kind, tail=0, bad_digest=False):
    """The checksum trailer of the file that the parts make one after another, and where it lies."""
    if kind not in TRAILER_MARKERS:
        raise PackError(f"trailer: kind is md5sum or v2sum, not {kind!r}")
    marker = TRAILER_MARKERS[kind]
    start = TRAILER_DIGEST_START[kind]
    position = sum(len(part) for part in parts)
    if position <= start:
        raise PackError(f"trailer: {kind} digests from byte {start}, but the file ends at {position}")
    digest = hashlib.md5(usedforsecurity=False)
    skip = start
    for part in parts:
        view = memoryview(part)
        if skip < len(view):
            digest.update(view[skip:])
        skip = max(0, skip - len(view))
    digest = digest.digest()
    stored = bytes([digest[0] ^ 1]) + digest[1:] if bad_digest else digest
    trailer = marker + stored + bytes(tail)
    return trailer, {"kind": kind, "marker_offset": position, "digest_start": start,
                     "digest_offset": position + len(marker), "digest": digest.hex(),
                     "distance_from_end": len(trailer)}


def pack(desc, base_dir="."):
    """The whole output file for a top-level description, and its layout."""
    parts, layout = pack_parts(desc, base_dir)
    return b"".join(parts), layout


def pack_parts(desc, base_dir="."):
    """pack's file as the parts that make it one after another, without joining them: the
    executable stays as it was read (or mapped), and no part is copied into a whole."""
    _check_keys(desc, TOP_KEYS, "description")
    overlay, layout = _overlay_parts(desc, base_dir, DEFAULT_LEVEL, TOP_KEYS, "payload", top=True)
    result = {"overlay": layout, "offset_field": None, "override_block": None, "trailer": None}
    if "executable" in desc:
        if "binary_offset" in desc:
            raise PackError("binary_offset belongs to the separate-file form, not to an executable")
        exe = load_content({"file": desc["executable"]}, base_dir, "executable", mapped=True, writable=True)
        block = None
        if "overrides" in desc and "override_block" in desc:
            raise PackError("overrides or override_block, not both")
        if "overrides" in desc:
            block = build_override_block(desc["overrides"])
        elif "override_block" in desc:
            _check_keys(desc["override_block"], CONTENT_KEYS, "override_block")
            raw = load_content(desc["override_block"], base_dir, "override_block")
            if len(raw) > OVERRIDE_BLOCK_SIZE:
                raise PackError(f"override_block: {len(raw)} bytes; the block holds {OVERRIDE_BLOCK_SIZE}")
            block = raw + bytes(OVERRIDE_BLOCK_SIZE - len(raw))
        result["offset_field"], result["override_block"] = _patch_in_place(exe, len(exe), block)
        head = exe
    else:
        if "overrides" in desc or "override_block" in desc:
            raise PackError("overrides need an executable to hold their block")
        head = bytes(_int(desc.get("binary_offset", 0), "binary_offset", 0))
    _rebase(layout, len(head))
    parts = [head] + overlay

    trailer_damages = [Damage(d, f"payload damage[{i}]") for i, d in enumerate(desc.get("damage", []))
                       if isinstance(d, dict) and d.get("kind") in TRAILER_DAMAGES]
    if desc.get("trailer") is not None:
        trailer = desc["trailer"]
        if isinstance(trailer, str):
            trailer = {"kind": trailer}
        _check_keys(trailer, {"kind", "tail"}, "trailer")
        kind = trailer.get("kind")
        marker_len = len(TRAILER_MARKERS.get(kind, b""))
        tail = _int(trailer.get("tail", 0), "trailer tail", 0)
        far = [d for d in trailer_damages if d.kind == "trailer-far"]
        if far:
            distance = _int(far[0].get("distance", TRAILER_WINDOW + 1), "trailer-far distance", marker_len + 16)
            tail = distance - marker_len - 16
        elif tail + marker_len + 16 > TRAILER_WINDOW:
            raise PackError(f"trailer: a tail of {tail} puts the marker beyond the last {TRAILER_WINDOW} bytes")
        bad = any(d.kind == "trailer-bad-digest" for d in trailer_damages)
        trailer_bytes, result["trailer"] = _trailer(parts, kind, tail, bad)
        parts.append(trailer_bytes)
        for d in trailer_damages:
            d.applied = True
    for d in trailer_damages:
        if not d.applied:
            raise PackError(f"{d.what} ({d.kind}): there is no trailer")
    result["size"] = sum(len(part) for part in parts)
    return parts, result


def write_output(path, data, mode=None):
    """Writes the file through a temporary name in the same folder, so no half file is left behind.
    The data is bytes, or a list of parts written one after another."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".ostra_pack.")
    try:
        with os.fdopen(fd, "wb") as f:
            for part in data if isinstance(data, list) else [data]:
                f.write(part)
        if mode is None:
            mask = os.umask(0)
            os.umask(mask)
            mode = 0o666 & ~mask
        os.chmod(temp, mode)
        os.replace(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise


def _alias_path(text, option):
    alias, sep, path = text.partition("=")
    if not sep or not alias or not path:
        raise PackError(f"{option} wants ALIAS=PATH, not {text!r}")
    return {"alias": alias, "file": os.path.abspath(path)}


def derived_alias(path):
    """The alias the installer gives an FN element without an Alias attribute: its text with
    the path separators and colons taken out."""
    return "".join(c for c in path if c not in "/\\:")


def _readable(path, what):
    if not os.path.isfile(path):
        raise PackError(f"{what}: {path}: no such file" if not os.path.exists(path) else f"{what}: {path}: not a file")
    return os.path.abspath(path)


def files_of_folder(folder):
    """Every file below the folder, in a stable order, aliased as --files says."""
    if not os.path.isdir(folder):
        raise PackError(f"--files: {folder}: no such folder")
    entries = []
    for directory, subdirectories, names in os.walk(folder):
        subdirectories.sort()
        for name in sorted(names):
            path = os.path.join(directory, name)
            if not os.path.isfile(path):
                continue
            relative = os.path.relpath(path, folder)
            entries.append({"alias": derived_alias(relative), "file": os.path.abspath(path), "name": name})
    if not entries:
        raise PackError(f"--files: {folder}: holds no file")
    return entries


def files_of_list(list_path):
    """The files a list names, a line each: PATH or ALIAS=PATH, relative to the list's folder."""
    try:
        with open(list_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise PackError(f"--list: cannot read {list_path}: {e.strerror}") from None
    base = os.path.dirname(os.path.abspath(list_path))
    entries = []
    for number, line in enumerate(lines, 1):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        alias, sep, path = text.partition("=")
        if not sep:
            alias, path = derived_alias(text), text
        elif not alias or not path:
            raise PackError(f"--list: {list_path}:{number}: wants PATH or ALIAS=PATH, not {text!r}")
        where = f"--list: {list_path}:{number}"
        full = _readable(path if os.path.isabs(path) else os.path.join(base, path), where)
        entries.append({"alias": alias, "file": full, "name": os.path.basename(path.replace("\\", "/"))})
    return entries


def read_install_xml(path):
    """Refuses a description that is not XML or has another root than the installer reads."""
    import xml.etree.ElementTree as ElementTree
    _readable(path, "--xml")
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as e:
        raise PackError(f"--xml: {path}: not XML: {e}") from None
    except OSError as e:
        raise PackError(f"--xml: cannot read {path}: {e.strerror}") from None
    if root.tag != "OstraGroupInstallation":
        raise PackError(f"--xml: {path}: the root element is <{root.tag}>, not <OstraGroupInstallation>")


def check_install_xml(path, desc, checker):
    """The check of the description against what is packed (tools/description_check.py): every
    problem on standard error, the warnings prefixed so; a PackError naming how many errors
    there were when there were any."""
    import description_check
    product = {e["alias"]: e.get("file", "the JSON description") for e in desc["product_files"]
               if isinstance(e, dict) and "alias" in e}
    installer = {e["alias"] for e in desc["installer_files"] if isinstance(e, dict) and "alias" in e}
    try:
        errors, warnings = description_check.check(path, product, installer, checker)
    except description_check.TableError as e:
        raise PackError(f"the table of the installer's names is damaged: {e}") from None
    for line in errors:
        print(f"ostra_pack: {path}: {line}", file=sys.stderr)
    for line in warnings:
        print(f"ostra_pack: warning: {path}: {line}", file=sys.stderr)
    if errors:
        count = f"{len(errors)} error" + ("s" if len(errors) > 1 else "")
        raise PackError(f"{path}: {count} in the description: no setup made")


def _add_entries(files, entries, blob):
    """Appends the entries, refusing an alias the blob already holds."""
    holders = {}
    for entry in files:
        if isinstance(entry, dict) and "alias" in entry:
            holders[entry["alias"]] = entry.get("file", "the JSON description")
    for entry in entries:
        alias = entry["alias"]
        if alias in holders:
            raise PackError(f"duplicate alias {alias!r} in the {blob} files: {holders[alias]} and {entry['file']}")
        holders[alias] = entry["file"]
        files.append(entry)


def description_from_args(args):
    """The description: the JSON file (if any) with the command-line options added."""
    desc = {}
    base_dir = os.getcwd()
    if args.description == "-":
        desc = json.load(sys.stdin)
    elif args.description:
        try:
            with open(args.description, encoding="utf-8") as f:
                desc = json.load(f)
        except OSError as e:
            raise PackError(f"cannot read {args.description}: {e.strerror}") from None
        base_dir = os.path.dirname(os.path.abspath(args.description))
    if not isinstance(desc, dict):
        raise PackError("the description must be a JSON object")
    desc.setdefault("installer_files", [])
    desc.setdefault("product_files", [])
    if args.exe:
        desc["executable"] = _readable(args.exe, "--exe")
    installer = []
    if args.xml:
        read_install_xml(args.xml)
        installer.append({"alias": "install.xml", "file": os.path.abspath(args.xml), "name": "install.xml"})
    installer += [_alias_path(t, "--installer") for t in args.installer]
    product = []
    for folder in args.files:
        product += files_of_folder(folder)
    for list_path in args.list:
        product += files_of_list(list_path)
    if args.uninstaller:
        product.append({"alias": "uninstall.exe", "file": _readable(args.uninstaller, "--uninstaller"),
                        "name": "uninstall.exe"})
    product += [_alias_path(t, "--product") for t in args.product]
    for entry in installer + product:
        _readable(entry["file"], f"alias {entry['alias']!r}")
    _add_entries(desc["installer_files"], installer, "installer")
    _add_entries(desc["product_files"], product, "product")
    if args.xml and not args.no_check:
        check_install_xml(args.xml, desc, args.checker or args.exe)
    if args.solid is not None and args.stripe_size is not None:
        raise PackError("--solid or --stripe-size, not both")
    if args.solid is not None:
        desc["product_solid"] = {"stripes": args.solid}
    if args.stripe_size is not None:
        desc["product_solid"] = {"stripe_size": args.stripe_size}
    if args.installer_solid is not None:
        desc["installer_solid"] = {"stripes": args.installer_solid}
    if args.trailer:
        desc["trailer"] = args.trailer
    if args.binary_offset is not None:
        desc["binary_offset"] = args.binary_offset
    if args.level is not None:
        desc["level"] = args.level
    for text in args.damage:
        if text.lstrip().startswith("{"):
            try:
                damage = json.loads(text)
            except json.JSONDecodeError as e:
                raise PackError(f"--damage: bad JSON: {e}") from None
        else:
            damage = {"kind": text}
        desc.setdefault("damage", []).append(damage)
    return desc, base_dir


USAGE_EXAMPLE = """\
A setup of a product (the installer itself as the uninstaller):

  tools/ostra_pack.py --exe build/dev/ostra-installer --xml install.xml \\
      --files product/ --uninstaller build/dev/ostra-installer --trailer md5sum -o setup

An FN element without an Alias finds its file by its text with the separators
taken out: <FN Dest="[INSTALL_DIR]\\doc">doc\\guide.txt</FN> is the file
product/doc/guide.txt. The description is checked first: an unknown element or
attribute, an FN whose file is not packed and a condition the installer cannot
read are errors, listed with their lines; a packed file that no FN names and a
page that cannot be left are warnings. The module's documentation (python3 -m
pydoc on this file) describes the checks, the JSON description and the damages
the tests use.

Exit status: 0 when the output is written (or, with --check, when the
description has no error); 2, with the lines naming the faults, for bad input
and for a description with errors."""


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="ostra_pack.py", formatter_class=argparse.RawDescriptionHelpFormatter, epilog=USAGE_EXAMPLE,
        description="Makes a setup program: the installer executable with an install description and the "
                    "product's files behind it. Also writes the payloads the installer's tests read.")
    parser.add_argument("description", nargs="?",
                        help="a JSON description of the payload (- for standard input); optional")
    parser.add_argument("-o", "--output", metavar="OUT", help="the file to write (the setup)")
    maker = parser.add_argument_group("a product's setup")
    maker.add_argument("--exe", metavar="PATH", help="the installer executable to append the payload to; "
                       "without it OUT is a separate payload file for the installer's -bin option")
    maker.add_argument("--xml", metavar="FILE", help="the install description (root element OstraGroupInstallation)")
    maker.add_argument("--files", action="append", default=[], metavar="DIR",
                       help="every file below DIR is a product file, aliased by its path below DIR without "
                            "separators (repeatable)")
    maker.add_argument("--list", action="append", default=[], metavar="FILE",
                       help="product files named in FILE, a line each: PATH or ALIAS=PATH, relative to FILE's "
                            "folder (repeatable)")
    maker.add_argument("--uninstaller", metavar="PATH", help="the uninstaller, a product file aliased uninstall.exe")
    maker.add_argument("--product", action="append", default=[], metavar="ALIAS=PATH",
                       help="one product file under an alias of its own (repeatable)")
    maker.add_argument("--installer", action="append", default=[], metavar="ALIAS=PATH",
                       help="one installer file (pictures of the wizard, a licence text) under an alias "
                            "(repeatable)")
    maker.add_argument("--check", action="store_true",
                       help="only check the description against the installer's names and the packed files; "
                            "write nothing")
    maker.add_argument("--no-check", action="store_true", help="pack without checking the description")
    maker.add_argument("--checker", metavar="EXE",
                       help="the installer whose own reader checks the conditions and expanded texts "
                            "(default: --exe)")
    maker.add_argument("--trailer", choices=sorted(TRAILER_MARKERS),
                       help="the checksum trailer the installer verifies at its start (md5sum for a "
                            "setup: without one the setup ends there with exit code 253)")
    more = parser.add_argument_group("the payload's form")
    more.add_argument("--solid", type=int, metavar="N", help="the product files as a solid archive of N stripes")
    more.add_argument("--stripe-size", type=int, metavar="BYTES", help="... or of stripes of BYTES each")
    more.add_argument("--installer-solid", type=int, metavar="N",
                      help="the installer files as a solid archive of N stripes")
    more.add_argument("--level", type=int, metavar="N", help="zlib level, 0..9 (default 6)")
    more.add_argument("--binary-offset", type=int, metavar="N",
                      help="separate-file form: N zero bytes before the payload")
    tests = parser.add_argument_group("for tests")
    tests.add_argument("--layout", metavar="FILE", help="also write a JSON map of where everything landed")
    tests.add_argument("--damage", action="append", default=[], metavar="KIND|JSON",
                       help="damage the payload (repeatable; the kinds are in the module's documentation)")
    args = parser.parse_args(argv)
    if args.check and args.no_check:
        parser.error("--check or --no-check, not both")
    if args.check and not args.xml:
        parser.error("--check wants the description (--xml)")
    if not args.check and not args.output:
        parser.error("the following arguments are required: -o/--output")
    try:
        desc, base_dir = description_from_args(args)
        if args.check:
            return 0
        data, layout = pack_parts(desc, base_dir)
        mode = None
        if "executable" in desc:
            exe = desc["executable"]
            mode = os.stat(exe if os.path.isabs(exe) else os.path.join(base_dir, exe)).st_mode & 0o7777
        write_output(args.output, data, mode)
        if args.layout:
            write_output(args.layout, (json.dumps(layout, indent=1) + "\n").encode("utf-8"))
    except (PackError, json.JSONDecodeError) as e:
        print(f"ostra_pack: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        where = f"{e.filename}: " if e.filename else ""
        print(f"ostra_pack: {where}{e.strerror or e}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
