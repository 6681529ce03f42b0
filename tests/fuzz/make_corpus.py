#!/usr/bin/env python3
"""Seed corpora for the payload fuzzers, written with the test packer.

    python3 tests/fuzz/make_corpus.py OUT_DIR

writes OUT_DIR/overlay (whole payload files for overlay_reader_fuzzer) and OUT_DIR/solid (the
product-file blobs of the solid payloads, and a few lone zlib streams, for solid_reader_fuzzer).
The seeds are small, so that the fuzzer's mutations reach every field quickly.
"""

import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import ostra_pack  # noqa: E402


def text(alias, body):
    return {"alias": alias, "text": body}


def data(alias, size, kind="random", seed=0):
    return {"alias": alias, "generate": {"size": size, "kind": kind, "seed": seed}}


INSTALLER = [text("install.xml", "<OstraGroupInstallation Name=\"Seed\"/>"), data("splash.png", 300)]
PRODUCT = [data("app.exe", 400, seed=1), text("readme.txt", "notes " * 40), {"alias": "copy", "duplicate_of": "app.exe"},
           text("empty.txt", ""), data("big.dat", 3000, "text", 2)]

SEEDS = {
    "plain": {"installer_files": INSTALLER, "product_files": PRODUCT},
    "solid": {"installer_files": INSTALLER, "product_files": PRODUCT, "product_solid": {"stripes": 3}},
    "solid-shuffled": {"product_files": PRODUCT, "product_solid": {"stripes": 4, "order": [2, 0, 3, 1]}},
    "installer-solid": {"installer_files": INSTALLER, "installer_solid": {"stripes": 2}, "product_files": PRODUCT[:2]},
    "embedded": {"installer_files": INSTALLER[:1], "product_files": PRODUCT[:1],
                 "installations": [{"alias": "sub", "payload": {"installer_files": INSTALLER[:1],
                                                                "product_files": PRODUCT[1:2],
                                                                "installations": [{"alias": "inner", "payload": {
                                                                    "installer_files": INSTALLER[:1]}}]}},
                                   {"alias": "other", "payload": {"product_files": PRODUCT[:2],
                                                                  "product_solid": {"stripes": 2}}}]},
    "no-installations": {"installer_files": INSTALLER[:1], "installations": []},
    "cycle": {"installer_files": INSTALLER[:1], "damage": [{"kind": "duplicate-cycle"}]},
    "no-sizes": {"product_files": PRODUCT[:2], "damage": [{"kind": "field", "field": "overlay.flags", "value": 0}]},
    "md5sum": {"installer_files": INSTALLER[:1], "trailer": "md5sum"},
    "v2sum": {"installer_files": INSTALLER, "product_files": [data("pad", 5000, seed=3)],
              "trailer": {"kind": "v2sum", "tail": 40}},
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    for sub in ("overlay", "solid"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    for name, desc in SEEDS.items():
        payload, layout = ostra_pack.pack(desc)
        with open(os.path.join(out, "overlay", name + ".bin"), "wb") as f:
            f.write(payload)
        blob = layout["overlay"].get("product_blob")
        if blob and blob.get("solid"):
            with open(os.path.join(out, "solid", name + ".bin"), "wb") as f:
                f.write(payload[blob["offset"]:blob["offset"] + blob["size"]])
        blob = layout["overlay"].get("installer_blob")
        if blob and blob.get("solid"):
            with open(os.path.join(out, "solid", name + "-installer.bin"), "wb") as f:
                f.write(payload[blob["offset"]:blob["offset"] + blob["size"]])
    # A plain chain, for the walk that follows a blob that is not solid.
    plain, layout = ostra_pack.pack(SEEDS["plain"])
    blob = layout["overlay"]["product_blob"]
    with open(os.path.join(out, "solid", "plain-chain.bin"), "wb") as f:
        f.write(plain[blob["offset"]:blob["offset"] + blob["size"]])
    # Lone streams, as a per-file entry holds them: dynamic, fixed and stored blocks.
    body = ("<File Name=\"app.exe\" Size=\"400\"/>\n" * 12).encode()
    fixed = zlib.compressobj(6, zlib.DEFLATED, 15, 8, zlib.Z_FIXED)
    streams = {"dynamic": zlib.compress(body, 9), "fixed": fixed.compress(body) + fixed.flush(),
               "stored": zlib.compress(body[:200], 0)}
    for name, stream in streams.items():
        with open(os.path.join(out, "solid", "stream-" + name + ".bin"), "wb") as f:
            f.write(stream)


if __name__ == "__main__":
    main()
