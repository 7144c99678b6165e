#!/usr/bin/env python3
"""Writes the pronunciation lexicon g2p.bin from the CMU Pronouncing Dictionary.

Reads the dictionary module of npm cmu-pronouncing-dictionary 3.0.0 (index.js, one
`"word": "ARPABET PHONES",` entry a line), turns each first pronunciation into IPA with stress
marks before stressed vowels, and writes:
  "RHVG2P1\\0", u32 count, then per entry u8 word length, the word (lower-case UTF-8),
  u16 phoneme length, the phonemes (UTF-8); integers little-endian, entries sorted by word.
Alternative pronunciations ("word(2)") and words longer than 255 bytes are left out.

Usage: make-g2p.py path/to/cmu-pronouncing-dictionary/index.js out/g2p.bin
Fetch the package with `npm pack cmu-pronouncing-dictionary@3.0.0` and unpack it.
"""

import re
import struct
import sys

VOWELS = {
    "AA": "ɑ", "AE": "æ", "AO": "ɔ", "AW": "aʊ", "AY": "aɪ", "EH": "ɛ", "EY": "eɪ",
    "IH": "ɪ", "IY": "i", "OW": "oʊ", "OY": "ɔɪ", "UH": "ʊ", "UW": "u",
}
CONSONANTS = {
    "B": "b", "CH": "ʧ", "D": "d", "DH": "ð", "F": "f", "G": "ɡ", "HH": "h", "JH": "ʤ",
    "K": "k", "L": "l", "M": "m", "N": "n", "NG": "ŋ", "P": "p", "R": "ɹ", "S": "s",
    "SH": "ʃ", "T": "t", "TH": "θ", "V": "v", "W": "w", "Y": "j", "Z": "z", "ZH": "ʒ",
}
STRESS = {"0": "", "1": "ˈ", "2": "ˌ"}
ENTRY = re.compile(r'^\s*"((?:[^"\\]|\\.)+)":\s*"([A-Z0-9 ]+)",?\s*$')


def to_ipa(arpabet):
    """The IPA of one ARPAbet pronunciation; None when a phone is not known."""
    out = []
    for phone in arpabet.split():
        base, stress = phone.rstrip("012"), phone[len(phone.rstrip("012")):]
        if base == "AH":
            out.append("ə" if stress in ("", "0") else STRESS[stress] + "ʌ")
        elif base == "ER":
            out.append("ɚ" if stress in ("", "0") else STRESS[stress] + "ɝ")
        elif base in VOWELS:
            out.append(STRESS.get(stress, "") + VOWELS[base])
        elif base in CONSONANTS and stress == "":
            out.append(CONSONANTS[base])
        else:
            return None
    return "".join(out)


def read_entries(lines):
    entries = {}
    for line in lines:
        match = ENTRY.match(line)
        if not match:
            continue
        word = match.group(1).encode("utf-8").decode("unicode_escape").lower()
        if word.endswith(")") and "(" in word:
            continue
        ipa = to_ipa(match.group(2))
        encoded = word.encode("utf-8")
        if ipa is None or not encoded or len(encoded) > 255 or word in entries:
            continue
        entries[word] = ipa
    return entries


def write_lexicon(entries, out):
    out.write(b"RHVG2P1\0")
    out.write(struct.pack("<I", len(entries)))
    for word in sorted(entries, key=lambda w: w.encode("utf-8")):
        encoded = word.encode("utf-8")
        phonemes = entries[word].encode("utf-8")
        out.write(struct.pack("<B", len(encoded)) + encoded)
        out.write(struct.pack("<H", len(phonemes)) + phonemes)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as source:
        entries = read_entries(source)
    if not entries:
        sys.stderr.write("No dictionary entries were found in %s.\n" % argv[1])
        return 1
    with open(argv[2], "wb") as out:
        write_lexicon(entries, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
