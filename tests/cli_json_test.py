#!/usr/bin/env python3
"""sorvane-cli --json, parsed back by Python's own JSON reader.

Every line of standard output must be one JSON object; the objects name the
files with their exact bytes (through path_base64 where a name is not UTF-8),
and the summary object agrees with the files and the exit status.
"""
import base64
import errno
import json
import os
import subprocess
import sys
import tempfile

CLI = os.environ["SORVANE_CLI"]
BOM = b"\xef\xbb\xbf"


def run(*args):
    done = subprocess.run([CLI, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = done.stdout.decode("utf-8").splitlines()  # valid UTF-8, or this raises
    return done.returncode, [json.loads(line) for line in lines], done.stderr


def path_bytes(record):
    if "path_base64" in record:
        return base64.b64decode(record["path_base64"], validate=True)
    return record["path"].encode("utf-8")


def expect(what, got, wanted):
    if got != wanted:
        sys.exit(f"{what}: got {got!r}, wanted {wanted!r}")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        root = os.fsencode(tmp)
        tree = root + b"/t"
        os.mkdir(tree)
        names = [b'q"uote\\.php', b"new\nline.php", b"caf\xe9.php", b"\xd0\x96.php",
                 # kept exact; the line breaks are escaped, or splitlines above would cut the line
                 b"rtl\xe2\x80\xaegnp.php", b"line\xe2\x80\xa8sep.php", b"nel\xc2\x85.php"]
        for name in names:
            with open(tree + b"/" + name, "wb") as f:
                f.write(BOM + b"<?php")
        with open(tree + b"/plain.php", "wb") as f:
            f.write(b"<?php")
        marked = sorted(tree + b"/" + name for name in names)

        status, records, _ = run("--check", "--json", tree)
        expect("check: exit status", status, 1)
        expect("check: types", [r["type"] for r in records], ["marked"] * 7 + ["summary"])
        expect("check: paths", [path_bytes(r) for r in records[:-1]], marked)
        expect("check: summary", records[-1],
               {"type": "summary", "mode": "check", "files": 8, "directories": 1, "marked": 7, "other_marks": 0,
                "exit_status": 1})
        latin = next(r for r in records if r.get("path_base64"))
        expect("a name that is not UTF-8 is shown escaped", latin["path"], os.fsdecode(tree) + "/caf\\xe9.php")
        expect("only that name needs its bytes", sum("path_base64" in r for r in records), 1)

        readonly = tree + "/я.php".encode()  # sorted after every other name
        with open(readonly, "wb") as f:
            f.write(BOM)
        os.chmod(readonly, 0o444)
        status, records, err = run("--json", "--no-backup", tree)
        expect("failed run: exit status", status, 3)
        expect("failed run: the files changed before the failure", [path_bytes(r) for r in records[:-1]], marked)
        summary = records[-1]
        expect("failed run: summary",
               {k: summary[k] for k in ("type", "mode", "files", "directories", "changed", "exit_status")},
               {"type": "summary", "mode": "strip", "files": 9, "directories": 1, "changed": 7, "exit_status": 3})
        first, second = summary["error"].split("\n")
        expect("failed run: the error", first, "Ошибка при обработке каталога: " + os.fsdecode(tree) + ".")
        expect("failed run: the file that failed", second.startswith(os.fsdecode(readonly) + ": "), True)
        expect("the error also on standard error", err.decode("utf-8"), summary["error"] + "\n")

        os.chmod(readonly, 0o644)
        status, records, _ = run("--json", "--exit-changed", tree)
        expect("second run: exit status", status, 1)
        expect("second run: changes only the file left", [path_bytes(r) for r in records[:-1]], [readonly])
        expect("second run: summary", (records[-1]["changed"], records[-1]["exit_status"]), (1, 1))

        # Every file that fails has its record, counted in the summary; without
        # --keep-going the first failure ends the run with the summary's error.
        going = root + b"/going"
        os.mkdir(going)
        for name in (b"a.php", b"b.php", b"c.php"):
            with open(going + b"/" + name, "wb") as f:
                f.write(BOM + name)
        os.chmod(going + b"/a.php", 0o444)
        os.chmod(going + b"/b.php", 0o444)
        status, records, err = run("--json", "--keep-going", "--no-backup", going)
        expect("going on: exit status", status, 3)
        expect("going on: records", [(r["type"], path_bytes(r)) for r in records[:-1]],
               [("failed", going + b"/a.php"), ("failed", going + b"/b.php"), ("changed", going + b"/c.php")])
        expect("going on: the reason, as on standard error",
               (os.fsdecode(going) + "/a.php: " + records[0]["reason"] + ".\n") in err.decode("utf-8"), True)
        expect("going on: summary", records[-1],
               {"type": "summary", "mode": "strip", "files": 3, "directories": 1, "changed": 1, "failed": 2,
                "exit_status": 3, "error": "Не удалось обработать файлов: 2"})
        status, records, _ = run("--json", "--no-backup", going)
        expect("stopped: exit status", status, 3)
        expect("stopped: no record but the summary", [r["type"] for r in records], ["summary"])
        expect("stopped: the error", records[0]["error"].startswith("Ошибка при обработке каталога: "), True)
        expect("stopped: no failed count", "failed" in records[0], False)

        # A backup that could not be made: the file is changed all the same,
        # and its record says which backup is missing and why.
        with open(going + b"/c.php", "wb") as f:
            f.write(BOM + b"new")
        with open(going + b"/c.php.backup.bak", "wb") as f:
            f.write(BOM + b"older")
        status, records, _ = run("--json", "--types", "c.php", going)
        expect("no new backup: exit status", status, 0)
        expect("no new backup: records", records, [
            {"type": "changed", "path": os.fsdecode(going) + "/c.php",
             "backup_not_made": os.fsdecode(going) + "/c.php.backup.bak",
             "backup_not_made_reason": os.strerror(errno.EEXIST)},
            {"type": "summary", "mode": "strip", "files": 1, "directories": 1, "changed": 1,
             "without_new_backup": 1, "exit_status": 0}])

        utf16 = root + b"/u.php"
        with open(utf16, "wb") as f:
            f.write(b"\xff\xfe<\x00")
        status, records, _ = run("--check", "--json", utf16)
        expect("another mark: exit status", status, 0)
        expect("another mark: records", records, [
            {"type": "other-mark", "path": os.fsdecode(utf16), "mark": "UTF-16 LE", "encoding": "UTF-16 LE"},
            {"type": "summary", "mode": "check", "files": 1, "directories": 0, "marked": 0, "other_marks": 1,
             "exit_status": 0}])
        status, records, _ = run("--to-utf8", "--json", "--no-backup", utf16)
        expect("made UTF-8: exit status", status, 0)
        expect("made UTF-8: records", records, [
            {"type": "changed", "path": os.fsdecode(utf16), "encoding": "UTF-16 LE"},
            {"type": "summary", "mode": "strip", "files": 1, "directories": 0, "changed": 1, "converted": 1,
             "exit_status": 0}])
        with open(utf16, "wb") as f:
            f.write(b"\xff\xfe<\x00\x00\xdc")
        status, records, _ = run("--to-utf8", "--json", utf16)
        expect("bad bytes: exit status", status, 3)
        expect("bad bytes: records", records, [
            {"type": "not-text", "path": os.fsdecode(utf16), "encoding": "UTF-16 LE", "offset": 4},
            {"type": "summary", "mode": "strip", "files": 1, "directories": 0, "changed": 0, "not_text": 1,
             "exit_status": 3}])
    print("cli_json_test: passed")


if __name__ == "__main__":
    main()
