"""How a line of the checkers shows a text it carries, as the program's log
shows it (Classes/foundation/ShownText): printable ASCII and printable UTF-8
characters as they are; a control byte, a byte that is not UTF-8 and a
character that moves or hides text as \\xHH per byte. A str is taken as the
bytes it came from: a name the system gave keeps the bytes that are no UTF-8
(os.fsencode), a file's text decoded as Latin-1 shows its letters."""

import argparse
import sys

# First and last code point of the characters that move or hide text: C1
# controls, soft hyphen, joiners, direction marks and overrides, separators,
# fillers, variation selectors, tags, the marks that format others.
HIDDEN = [
    (0x80, 0x9F), (0xAD, 0xAD), (0x034F, 0x034F), (0x0600, 0x0605), (0x061C, 0x061C),
    (0x06DD, 0x06DD), (0x070F, 0x070F), (0x0890, 0x0891), (0x08E2, 0x08E2), (0x115F, 0x1160),
    (0x17B4, 0x17B5), (0x180B, 0x180F), (0x200B, 0x200F), (0x2028, 0x202E), (0x2060, 0x206F),
    (0x3164, 0x3164), (0xFE00, 0xFE0F), (0xFEFF, 0xFEFF), (0xFFA0, 0xFFA0), (0xFFF0, 0xFFFB),
    (0x110BD, 0x110BD), (0x110CD, 0x110CD), (0x13430, 0x1343F), (0x1BCA0, 0x1BCA3), (0x1D173, 0x1D17A),
    (0xE0000, 0xE0FFF),
]


def _moves_or_hides(code):
    return any(first <= code <= last for first, last in HIDDEN)


def _character_length(data, at):
    """Length of the well-formed, printable UTF-8 character at data[at], or 0."""
    lead = data[at]
    if 0xC2 <= lead <= 0xDF:
        length = 2
    elif 0xE0 <= lead <= 0xEF:
        length = 3
    elif 0xF0 <= lead <= 0xF4:
        length = 4
    else:
        return 0
    try:
        character = data[at:at + length].decode("utf-8")
    except UnicodeDecodeError:
        return 0
    if len(character) != 1 or _moves_or_hides(ord(character)):
        return 0
    return length


def shown(text):
    """The text as a line shows it: a str of printable characters only."""
    data = text if isinstance(text, bytes) else text.encode("utf-8", "surrogateescape")
    out = []
    at = 0
    while at < len(data):
        byte = data[at]
        if 0x20 <= byte < 0x7F:
            out.append(chr(byte))
            at += 1
            continue
        length = _character_length(data, at)
        if length:
            out.append(data[at:at + length].decode("utf-8"))
            at += length
            continue
        out.append("\\x%02X" % byte)
        at += 1
    return "".join(out)


class ArgumentParser(argparse.ArgumentParser):
    """argparse's parser, whose complaints name the arguments they refuse
    escaped as a line shows them."""

    def error(self, message):
        self.print_usage(sys.stderr)
        self.exit(2, "%s: error: %s\n" % (self.prog, shown(message)))
