#!/usr/bin/env python3
"""UTF-16 and UTF-32 to UTF-8, against Python's codecs.

Each of the four marks with each body, fed to the converter in chunks of
several sizes (a unit or a surrogate pair cut by a chunk's end must come out
whole): the output must be byte for byte what Python's codecs make of the
same file. Each kind of bad input must give no output, and the offset and
kind of fault Python's strict decoder reports for it (the mark counted).
  to_utf8_test.py PROBE
"""
import subprocess
import sys

PROBE = sys.argv[1]
CHUNKS = [1, 2, 3, 5, 7, 65536]

# form: (mark, Python's codec for the bytes after it)
FORMS = {
    "UTF-16 LE": (b"\xff\xfe", "utf-16-le"),
    "UTF-16 BE": (b"\xfe\xff", "utf-16-be"),
    "UTF-32 LE": (b"\xff\xfe\x00\x00", "utf-32-le"),
    "UTF-32 BE": (b"\x00\x00\xfe\xff", "utf-32-be"),
}

BODIES = {
    "empty": "",
    "ASCII": "<?php echo 'Hello, world!';",
    "Cyrillic": "<?php echo 'Привет, мир: ёЁ Ґ Ѣ';",
    "beyond the BMP": "\U0001F600 \U0001D11E \U00010000 \U0010FFFF \uFFFF \uE000",
    "LF": "<?php\n$a = 1;\n\necho $a;\n",
    "CRLF": "<?php\r\n$a = 'ж';\r\n\r\necho $a;\r\n",
    "a lone CR, NUL and controls": "a\rb\x00c\x7f\x80\x85",
    "a U+FEFF after the mark": "\ufeffkept",
}

# Python's reasons, named as the probe names the faults.
REASONS = {
    "illegal UTF-16 surrogate": "lone-surrogate",
    "illegal encoding": "lone-surrogate",
    "unexpected end of data": "lone-surrogate",
    "truncated data": "truncated",
    "code point not in range(0x110000)": "beyond-unicode",
}


def unit16(codec, value):
    return value.to_bytes(2, "little" if codec.endswith("le") else "big")


def unit32(codec, value):
    return value.to_bytes(4, "little" if codec.endswith("le") else "big")


def bad_bodies(codec):
    """Bodies that are not text in `codec`, each after some good text."""
    good = "ab".encode(codec)
    if codec.startswith("utf-16"):
        u = lambda v: unit16(codec, v)
        return {
            "a high surrogate, then ASCII": good + u(0xD800) + u(0x41),
            "a high surrogate, then another high": good + u(0xDBFF) + u(0xD800) + u(0xDC00),
            "a low surrogate alone": good + u(0xDC00) + u(0x41),
            "a high surrogate at the end": good + u(0xD83D),
            "an odd length": good + b"c",
            "a high surrogate, then half a unit": good + u(0xD83D) + b"\x00",
            "a good pair, then a low alone": good + u(0xD83D) + u(0xDE00) + u(0xDE00),
        }
    u = lambda v: unit32(codec, v)
    return {
        "U+110000": good + u(0x110000),
        "FFFFFFFF": good + u(0xFFFFFFFF),
        "U+D800": good + u(0xD800),
        "U+DFFF": good + u(0xDFFF),
        "1 byte over": good + b"c",
        "2 bytes over": good + b"cd",
        "3 bytes over": good + b"cde",
    }


def probe(data, chunk):
    return subprocess.run([PROBE, str(chunk)], input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: got {got!r}, wanted {wanted!r}")


def python_fault(body, codec):
    try:
        body.decode(codec)
    except UnicodeDecodeError as e:
        reason = REASONS.get(e.reason)
        if reason is None and e.reason.startswith("code point in surrogate code point range"):
            reason = "surrogate-code-point"
        return reason, e.start
    return None


def main():
    for form, (mark, codec) in FORMS.items():
        for name, text in BODIES.items():
            data = mark + text.encode(codec)
            wanted = data[len(mark):].decode(codec).encode("utf-8")
            for chunk in CHUNKS:
                done = probe(data, chunk)
                what = f"{form}, {name}, chunks of {chunk}"
                expect(what + ": status", done.returncode, 0)
                expect(what, done.stdout, wanted)
        for name, body in bad_bodies(codec).items():
            fault = python_fault(body, codec)
            if fault is None:
                sys.exit(f"{form}, {name}: Python reads it")
            wanted = f"{fault[0]} {len(mark) + fault[1]}\n".encode()
            for chunk in CHUNKS:
                done = probe(mark + body, chunk)
                what = f"{form}, {name}, chunks of {chunk}"
                expect(what + ": status", done.returncode, 1)
                expect(what + ": nothing written", done.stdout, b"")
                expect(what + ": fault", done.stderr, wanted)

    # FF FE 00 00 is the UTF-32 LE mark, as Python's "utf-32" codec reads it:
    # a UTF-16 LE text that begins with U+0000 is UTF-32 LE here.
    for text in ["\x00", "\x00ab", "\x00a"]:
        data = b"\xff\xfe" + text.encode("utf-16-le")
        fault = python_fault(data, "utf-32")
        done = probe(data, 4096)
        if fault is None:
            expect(f"{data!r}: as UTF-32", done.stdout, data.decode("utf-32").encode("utf-8"))
        else:
            expect(f"{data!r}: as UTF-32", done.stderr, f"{fault[0]} {fault[1]}\n".encode())

    if failures:
        sys.exit("\n".join(failures))


main()
