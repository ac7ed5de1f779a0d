#!/usr/bin/env python3
"""Mends the LV2 description that JUCE's juce_lv2_helper writes into the bundle.

JUCE 7.0.5 labels the scale points of a discrete parameter at normalised values while it
publishes the range, and takes values, in plain units: with Tube's range of 0 to 2, "Tube B"
sat at 0.5 and selected Tube A. It types every parameter as a float, so hosts show two-state
switches as sliders, and it publishes the maintainer's address as a relative URI.

Usage: lv2_metadata.py BUNDLE/dsp.ttl (rewritten in place, atomically; running it twice
changes nothing more).
"""
import os
import re
import sys
import tempfile

SCALE_VALUE = re.compile(r"(rdf:value )([-+0-9.eE]+)")


def plain_number(value):
    return str(int(value)) if float(value).is_integer() else repr(value)


def mend_parameter(block):
    """One "plug:X a lv2:Parameter" block: scale points at plain values, switches as toggles."""
    values = SCALE_VALUE.findall(block)
    if len(values) < 2:
        return block
    minimum = float(re.search(r"lv2:minimum ([-+0-9.eE]+)", block).group(1))
    maximum = float(re.search(r"lv2:maximum ([-+0-9.eE]+)", block).group(1))
    step = (maximum - minimum) / (len(values) - 1)
    plain = iter(plain_number(minimum + index * step) for index in range(len(values)))
    block = SCALE_VALUE.sub(lambda match: match.group(1) + next(plain), block)
    if len(values) == 2 and minimum == 0 and maximum == 1:
        block = block.replace("rdfs:range atom:Float", "rdfs:range atom:Bool")
        if "lv2:toggled" not in block:
            block = block.replace("lv2:portProperty lv2:enumeration", "lv2:portProperty lv2:enumeration , lv2:toggled")
    return block


def mend(text):
    blocks = text.split("\n\n")
    blocks = [mend_parameter(b) if "a lv2:Parameter" in b else b for b in blocks]
    text = "\n\n".join(blocks)
    return re.sub(r"foaf:mbox <(?!mailto:)([^>]+)>", r"foaf:mbox <mailto:\1>", text)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: lv2_metadata.py BUNDLE/dsp.ttl")
    path = sys.argv[1]
    with open(path, encoding="utf-8") as source:
        text = source.read()
    if "a lv2:Parameter" not in text or "foaf:mbox" not in text:
        sys.exit(f"{path}: not the plug-in description this script knows how to mend")
    folder = os.path.dirname(os.path.abspath(path))
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, delete=False, suffix=".tmp") as target:
        target.write(mend(text))
    os.chmod(target.name, os.stat(path).st_mode)
    os.replace(target.name, path)


if __name__ == "__main__":
    main()
