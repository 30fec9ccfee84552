#!/usr/bin/env python3
"""Checks the readings of src/data/phrases.txt against MeCab.

For every pair the display text is analysed by MeCab (mecab-ipadic-utf8,
several best analyses) and the kana reading derived from it is compared with
the reading in the file after normalising both sides: katakana become
hiragana, full-width letters, digits and signs become ASCII, and a long-vowel
mark in MeCab's reading of a word not written in katakana also matches the
vowel spelled out (キョー / きょう).
A token without a dictionary reading (Latin letters, signs) may also be typed
as its own surface text. Every pair whose reading matches none of the
analyses is listed with its line number; pairs reviewed by hand and found
right may be listed in accepted.txt (display<TAB>reading) and are then shown
apart. An accepted entry that is no longer a pair of the file, or whose pair
MeCab now reads the same way, is stale and reported, so that the list stays
in step with the phrase file.

usage: phrase_check.py [phrases.txt] [--accepted FILE] [--sets 0,1,2]
exit status: 0 when nothing new disagrees and no accepted entry is stale,
1 otherwise, 2 on a usage error.
"""

import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PHRASES = os.path.normpath(os.path.join(HERE, "..", "..", "src", "data", "phrases.txt"))
DEFAULT_ACCEPTED = os.path.join(HERE, "accepted.txt")
NBEST = 8

# Vowel of the last kana, for the long-vowel mark: the mark after an o-row
# kana may be spelled う or お, after an e-row kana い or え.
VOWEL_ROWS = {
    "あ": "あかさたなはまやらわがざだばぱぁゃゎ",
    "い": "いきしちにひみりぎじぢびぴぃ",
    "う": "うくすつぬふむゆるぐずづぶぷぅゅゔっ",
    "え": "えけせてねへめれげぜでべぺぇ",
    "お": "おこそとのほもよろをごぞどぼぽぉょ",
}
LONG_VOWEL_MATCH = {"あ": "[ーあ]", "い": "[ーい]", "う": "[ーう]", "え": "[ーいえ]", "お": "[ーうお]"}
VOWEL_OF = {k: v for v, ks in VOWEL_ROWS.items() for k in ks}


def normalise(text):
    """Katakana to hiragana, full-width ASCII to ASCII, wave dashes to '~'."""
    out = []
    for ch in text:
        c = ord(ch)
        if 0x30A1 <= c <= 0x30F6:  # katakana ァ..ヶ (ヴ becomes ゔ)
            ch = chr(c - 0x60)
        elif ch in "\uFF5E\u301C":  # full-width tilde and wave dash
            ch = "~"
        elif 0xFF01 <= c <= 0xFF5D:
            ch = chr(c - 0xFEE0)
        elif ch == "\u3000":
            ch = " "
        elif ch == "￥":
            ch = "\\"
        out.append(ch)
    return "".join(out)


def pattern_of(kana, lenient=True):
    """Regex for a normalised kana string; with `lenient` a long-vowel mark
    also matches the vowel spelled out."""
    parts = []
    prev = ""
    for ch in kana:
        if lenient and ch == "ー" and prev in VOWEL_OF:
            parts.append(LONG_VOWEL_MATCH[VOWEL_OF[prev]])
        else:
            parts.append(re.escape(ch))
            if ch != "ー":
                prev = ch
    return "".join(parts)


def analyses(display):
    """The MeCab N-best analyses of one text: lists of (surface, reading or None)."""
    proc = subprocess.run(["mecab", "-N", str(NBEST)], input=display + "\n", capture_output=True,
                          text=True, check=True)
    result, tokens = [], []
    for line in proc.stdout.splitlines():
        if line == "EOS":
            result.append(tokens)
            tokens = []
            continue
        surface, _, features = line.partition("\t")
        fields = features.split(",")
        reading = fields[7] if len(fields) > 7 and fields[7] != "*" else None
        tokens.append((surface, reading))
    return result


def derived_reading(tokens):
    return "".join(normalise(r if r else s) for s, r in tokens)


def matches(tokens, reading):
    regex = []
    for surface, kana in tokens:
        # A katakana word keeps its long-vowel mark (ラーメン: らーめん).
        lenient = not all(0x30A1 <= ord(c) <= 0x30FC for c in surface)
        alternatives = {pattern_of(normalise(surface), lenient)}
        if kana:
            alternatives.add(pattern_of(normalise(kana), lenient))
        regex.append("(?:" + "|".join(sorted(alternatives)) + ")")
    return re.fullmatch("".join(regex), normalise(reading)) is not None


def read_pairs(path):
    pairs, current = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            m = re.fullmatch(r"\[set (\d)\]", line)
            if m:
                current = int(m.group(1))
                continue
            display, _, reading = line.partition("\t")
            pairs.append((number, current, display, reading))
    return pairs


def read_accepted(path):
    accepted = set()
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\r\n")
                if line and not line.startswith("#") and "\t" in line:
                    accepted.add(tuple(line.split("\t", 1)))
    return accepted


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("phrases", nargs="?", default=DEFAULT_PHRASES)
    parser.add_argument("--accepted", default=DEFAULT_ACCEPTED)
    parser.add_argument("--sets", default="0,1,2", help="comma-separated set numbers to check")
    args = parser.parse_args()
    try:
        sets = {int(s) for s in args.sets.split(",")}
    except ValueError:
        parser.error("--sets takes numbers such as 0,1")
    accepted = read_accepted(args.accepted)

    pairs = read_pairs(args.phrases)
    in_file = {(display, reading) for _, _, display, reading in pairs}
    stale = [f"{display}\t{reading}\tno longer in {args.phrases}"
             for display, reading in sorted(accepted - in_file)]

    new, known, checked = [], [], 0
    for number, current, display, reading in pairs:
        if current not in sets:
            continue
        checked += 1
        found = analyses(display)
        if any(matches(tokens, reading) for tokens in found):
            if (display, reading) in accepted:
                stale.append(f"{display}\t{reading}\tMeCab now agrees ({args.phrases}:{number})")
            continue
        guess = derived_reading(found[0]) if found else ""
        entry = f"{args.phrases}:{number}: set {current}: {display}\t{reading}\tMeCab: {guess}"
        (known if (display, reading) in accepted else new).append(entry)

    for entry in new:
        print(entry)
    if known:
        print(f"-- {len(known)} reviewed and accepted (listed in {args.accepted}):")
        for entry in known:
            print("   " + entry)
    if stale:
        print(f"-- {len(stale)} stale entries in {args.accepted} (remove them):")
        for entry in stale:
            print("   " + entry)
    print(f"{checked} pairs checked, {len(new)} disagreements, {len(known)} accepted after review, "
          f"{len(stale)} stale accepted entries", file=sys.stderr)
    return 1 if new or stale else 0


if __name__ == "__main__":
    sys.exit(main())
