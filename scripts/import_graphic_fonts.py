#!/usr/bin/env python3
"""Places the graphic fonts under resources/graphic-fonts from unpacked npm font packages.

Usage: import_graphic_fonts.py <folder of unpacked packages> <rows.json>

Each package is an @expo-google-fonts/<family> tarball unpacked into a folder named after the
tarball. Every row names (id, family, relative file, package, style folder). The chosen static
TTF is copied to the row's relative path with the package's OFL licence beside it as OFL.txt.
Fraunces is renamed "Fraunces 144pt" (its licence reserves no font name), since the package's
file calls itself "Fraunces". Prints one C++ catalogue row per font: id, family, path, the
file's SHA-256, licence, copyright line and source address.
"""
import glob
import hashlib
import json
import os
import re
import shutil
import sys

from fontTools.ttLib import TTFont

RENAMES = {"Fraunces": "Fraunces 144pt"}


def rename(path, family):
    font = TTFont(path, recalcTimestamp=False)
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    for record in list(names.names):
        if record.nameID in (1, 16):
            names.setName(family, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 4:
            names.setName(f"{family} {style}", 4, record.platformID, record.platEncID,
                          record.langID)
        elif record.nameID == 6:
            names.setName(f"{family.replace(' ', '')}-{style.replace(' ', '')}", 6,
                          record.platformID, record.platEncID, record.langID)
    font.save(path)


def main():
    packages, rows = sys.argv[1], json.load(open(sys.argv[2]))
    root = os.path.join(os.path.dirname(__file__), "..", "resources", "graphic-fonts")
    for font_id, family, relative, package, style in rows:
        (source,) = glob.glob(f"{packages}/expo-google-fonts-{package}-*/package/{style}/*.ttf")
        licence = os.path.join(os.path.dirname(os.path.dirname(source)), "LICENSE_FONT")
        target = os.path.join(root, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
        shutil.copyfile(licence, os.path.join(os.path.dirname(target), "OFL.txt"))
        original = TTFont(target)["name"].getDebugName(1)
        if original in RENAMES:
            rename(target, RENAMES[original])
        digest = hashlib.sha256(open(target, "rb").read()).hexdigest()
        raw = open(licence, "rb").readline()
        try:
            first = raw.decode("utf-8").strip()
        except UnicodeDecodeError:  # a few older licences are Latin-1
            first = raw.decode("latin-1").strip()
        url = re.search(r"\((https?://[^)]+)\)", first)
        # Only a repository counts as the source; otherwise the family's published page.
        source_url = url.group(1) if url and re.search(r"github|gitlab", url.group(1)) else (
            "https://fonts.google.com/specimen/" + family.split(" 144pt")[0].replace(" ", "+"))
        copyright = re.sub(r"\s*\(https?://[^)]+\)", "", first)
        print(json.dumps([font_id, family, relative, digest, copyright, source_url]))


if __name__ == "__main__":
    main()
