#!/usr/bin/env python3
"""Writes the deep-nesting inputs of the markup fuzz target into the folder given: 100,000 quote
markers, and a list of 10,000 tab levels. The second is 50 MB, too large to keep in the tree; the
replay of the markup target reads both. Each input starts with the target's four option bytes."""
import os
import sys

# Flags 0, 4 blanks per level, a blank as join character; then the debug dump, list indent 2;
# the HTML head, tail, indentation and newlines; the console's plain-text layout, HTML indent 2.
QUOTES_HEADER = bytes([0x30, 0x05, 0x0F, 0x2E])
LISTS_HEADER = bytes([0x30, 0x04, 0x0F, 0x2E])


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "quote-markers-100000"), "wb") as out:
        out.write(QUOTES_HEADER + b">" * 100000)
    with open(os.path.join(folder, "tab-levels-10000"), "wb") as out:
        out.write(LISTS_HEADER)
        out.write(b"".join(b"\t" * level + b"- x\n" for level in range(10000)))


if __name__ == "__main__":
    main()
