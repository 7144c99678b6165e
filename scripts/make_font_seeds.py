#!/usr/bin/env python3
"""Writes the seed fonts of the font readers' fuzz targets into graphics/fonts/fuzz/seeds.

Small subsets of Debian's DejaVu Sans, Noto Sans CJK (a collection of two faces) and Noto Color
Emoji (fonts-dejavu-core, fonts-noto-cjk, fonts-noto-color-emoji), and tiny fonts made here
whose character maps are of format 0, 4, 6 and 12, with Windows and Macintosh names.

Usage: make_font_seeds.py
"""
import os

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, cmap_format_6, CmapSubtable

SEEDS = os.path.join(os.path.dirname(__file__), "..", "graphics", "fonts", "fuzz", "seeds")


def subset_font(path, text, index=0):
    options = subset.Options()
    options.font_number = index
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def tiny(name, formats):
    builder = FontBuilder(1000, isTTF=True)
    glyphs = [".notdef", "A", "B"]
    builder.setupGlyphOrder(glyphs)
    builder.setupCharacterMap({0x41: "A", 0x42: "B"})
    pen = TTGlyphPen(None)
    pen.moveTo((0, 0))
    pen.lineTo((500, 0))
    pen.lineTo((500, 500))
    pen.closePath()
    box = pen.glyph()
    builder.setupGlyf({g: box for g in glyphs})
    builder.setupHorizontalMetrics({g: (600, 0) for g in glyphs})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": name, "styleName": "Regular"}, mac=True)
    builder.setupOS2()
    builder.setupPost()
    font = builder.font
    tables = []
    for fmt, platform, encoding in formats:
        table = CmapSubtable.newSubtable(fmt)
        table.platformID, table.platEncID, table.language = platform, encoding, 0
        table.cmap = {0x41: "A", 0x42: "B"}
        if fmt == 12:
            table.cmap[0x1F600] = "B"
        tables.append(table)
    font["cmap"].tables = tables
    return font


def main():
    os.makedirs(SEEDS, exist_ok=True)
    subset_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Ag\u00e9\u03a9\u0416").save(
        os.path.join(SEEDS, "dejavu-subset.ttf"))
    collection = TTCollection()
    cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
    collection.fonts = [subset_font(cjk, "A\u4e2d\u6587", index) for index in (0, 1)]
    collection.save(os.path.join(SEEDS, "noto-cjk-subset.ttc"))
    subset_font("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "\U0001F600").save(
        os.path.join(SEEDS, "noto-emoji-subset.ttf"))
    for fmt, platform, encoding in ((0, 1, 0), (4, 3, 1), (6, 0, 3), (12, 3, 10)):
        tiny(f"Seed{fmt}", [(fmt, platform, encoding)]).save(
            os.path.join(SEEDS, f"tiny-cmap{fmt}.ttf"))


if __name__ == "__main__":
    main()
