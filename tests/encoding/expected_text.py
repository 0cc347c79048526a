#!/usr/bin/env python3
"""Write the text of every Markdown file of a generated site beside it.

Usage: expected_text.py SITE_DIR

For each row of SITE_DIR/manifest.tsv the file is decoded with Python's codec
for its encoding label, a byte-order mark is dropped, and the text is written
as UTF-8, line breaks unchanged, to the file's path plus ".expected".
"""
import csv
import sys

CODECS = {
    "UTF-8": "utf-8",
    "Shift-JIS": "shift_jis",
    "EUC-JP": "euc_jp",
    "ISO-2022-JP": "iso2022_jp",
    "UTF-16LE": "utf-16-le",
    "UTF-16BE": "utf-16-be",
    "UTF-32LE": "utf-32-le",
    "UTF-32BE": "utf-32-be",
}


def main():
    site = sys.argv[1]
    with open(f"{site}/manifest.tsv", encoding="utf-8", newline="") as manifest:
        for row in csv.DictReader(manifest, delimiter="\t"):
            path = f"{site}/{row['path']}"
            with open(path, "rb") as f:
                text = f.read().decode(CODECS[row["encoding"]])
            if row["bom"] == "1":
                if not text.startswith("\ufeff"):
                    sys.exit(f"{path}: the manifest promises a byte-order mark")
                text = text[1:]
            with open(path + ".expected", "w", encoding="utf-8", newline="") as f:
                f.write(text)


if __name__ == "__main__":
    main()
