#!/usr/bin/env python3
"""Runs the shell examples of README.md, doc/*.md and dist/man/*.scd as they
are written, so that a command copied from the documentation does what it says,
and compares the output they show with the output they give.

  SORVANE_CLI=build/src/sorvane-cli tests/doc_examples_test.py [PROJECT]

PROJECT is the project's folder (default: the one above this file). The
examples are the ```sh, ```bash and ```shell blocks of README.md and of the
pages of doc/ (the "$ " lines of a ```console block) and the literal blocks
(```) of the man pages. Each block runs in a fresh scratch folder: a git repository holding a
small site (files with and without the mark, a vendor/ and a node_modules/
folder, nothing staged, a commit after origin/main), build/src/sorvane-cli
and, first on PATH, sorvane-cli; /srv names a small web root beside it. The
commands of a block run one after the other in the same folder, each with
"sh -c" (bash for a ```bash block), and must exit 0. A marker just before a
block says otherwise:

  README.md            dist/man/*.scd
  <!-- not run: WHY --> ; not run: WHY        the block is never run
  <!-- exit status: 1 0 --> ; exit status: 1 0  each command's status, in order

Shown output: in a Markdown page, a block of any language (```text) marked

  <!-- standard output of the block above -->
  <!-- standard error of the block above -->
  <!-- report log of the block above: PATH -->

is what the nearest run block before it gives: the standard output or standard
error of its commands, one after the other, or the report log PATH (as the
block names it, /srv included) read after its commands, Windows-1251 with CR LF
as the program writes it. The block's lines must equal that output line for
line, the scratch folder's path shown as /srv (or left out, for work/) as the
examples name it; a block of output with no run block before it, or after a
block that is not run, is an error.
"""
import os
import re
import subprocess
import sys
import tempfile

BOM = b"\xef\xbb\xbf"
SHELLS = {"sh": "sh", "shell": "sh", "bash": "bash", "console": "sh"}
MARKDOWN_MARKER = re.compile(r"\s*<!--\s*(not run|exit status)\s*:(.*?)-->\s*$")
OUTPUT_MARKER = re.compile(r"\s*<!--\s*(standard output|standard error|report log) of the block above"
                           r"\s*(?::\s*(\S+))?\s*-->\s*$")
SCDOC_MARKER = re.compile(r"; (not run|exit status)\s*:(.*)$")
# A web root the examples name; the scratch folder holds it in their place.
SRV = re.compile(r"(?<![^\s'\"=(])/srv(?=/|\s|$)")

# The scratch folder: srv/ is the examples' /srv, work/ the folder they run in.
SITE = {
    "srv/www/index.php": BOM + b"<?php session_start();\n",
    "srv/www/about.php": b"<?php echo 'about';\n",
    "srv/www/lib/util.php": BOM + b"<?php function util() {}\n",
    "srv/www/lib/util.inc": BOM + b"<?php // included\n",
    "srv/www/views/page.phtml": BOM + b"<p><?= $title ?></p>\n",
    "srv/a/index.php": BOM + b"<?php echo 'a';\n",
    "srv/a/vendor/pkg/lib.php": BOM + b"<?php // theirs\n",
    "srv/a/node_modules/pkg/x.php": BOM + b"<?php // theirs\n",
    "srv/b/index.php": BOM + b"<?php echo 'b';\n",
    "srv/site/index.php": BOM + b"<?php session_start();\n",
    "srv/site/about.php": b"<?php echo 'about';\n",
    "srv/site/lib/util.php": BOM + b"<?php function util() {}\n",
    "work/config.php": BOM + b"<?php return [];\n",
    "work/index.php": b"<?php require 'config.php';\n",
    "work/lib/util.inc": b"<?php // included\n",
    "work/vendor/pkg/lib.php": BOM + b"<?php // theirs\n",
    "work/node_modules/pkg/x.inc": BOM + b"<?php // theirs\n",
}
# Committed after origin/main: what "git diff origin/main..." names.
CHANGE = {"work/lib/added.php": b"<?php // new in this branch\n"}


class Block:
    def __init__(self, path, line, shell):
        self.path, self.line, self.shell = path, line, shell
        self.body = []  # (line number, text)
        self.not_run = None
        self.statuses = None
        self.shown = []  # (kind, report log path, line number, lines): output blocks after it

    def commands(self):
        """(line number, command): lines joined at a trailing backslash;
        blank lines and comment lines left out."""
        out, pending, start = [], "", 0
        for number, text in self.body:
            if self.shell == "console":
                if not (pending or text.startswith("$ ")):
                    continue  # output shown after a command
                text = text if pending else text[2:]
            if not pending and (not text.strip() or text.lstrip().startswith("#")):
                continue
            if not pending:
                start = number
            if text.endswith("\\"):
                pending += text[:-1] + " "
                continue
            out.append((start, pending + text))
            pending = ""
        if pending:
            out.append((start, pending))
        return out


def parse(path, errors):
    """The blocks of one file, with their markers."""
    scdoc = path.endswith(".scd")
    marker_re = SCDOC_MARKER if scdoc else MARKDOWN_MARKER
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    name = os.path.relpath(path)
    blocks, block, indent = [], None, ""
    for number, text in enumerate(lines, 1):
        if block is not None:
            if text.strip() == "```":
                blocks.append(block)
                block = None
            else:
                text = text[len(indent):] if text.startswith(indent) else text.lstrip()
                if scdoc:
                    text = re.sub(r"\\(.)", r"\1", text)  # scdoc's escapes hold inside literal blocks too
                block.body.append((number, text))
            continue
        fence = re.match(r"(\s*)```(\w*)\s*$", text)
        output = OUTPUT_MARKER.match(lines[number - 2]) if fence and number > 1 and not scdoc else None
        if output:
            indent = fence.group(1)
            run_blocks = [b for b in blocks if b.shell is not None]
            block = Block(name, number, None)
            if not run_blocks:
                errors.append(f"{name}:{number - 1}: shown output with no run block before it")
            elif run_blocks[-1].not_run is not None:
                errors.append(f"{name}:{number - 1}: shown output of a block that is not run")
            elif (output.group(1) == "report log") != bool(output.group(2)):
                errors.append(f"{name}:{number - 1}: a report log, and only a report log, names its PATH")
            else:
                run_blocks[-1].shown.append((output.group(1), output.group(2), number, block.body))
            continue
        if fence:
            indent, language = fence.group(1), fence.group(2)
            shell = "sh" if scdoc else (language if language in SHELLS else None)
            block = Block(name, number, shell)
            previous = marker_re.match(lines[number - 2]) if number > 1 else None
            if previous:
                kind, value = previous.group(1), previous.group(2).strip()
                if kind == "not run":
                    block.not_run = value
                    if not value:
                        errors.append(f"{name}:{number - 1}: a 'not run' marker must give the reason")
                else:
                    block.statuses = value.split()
            continue
        if (marker_re.match(text) or (not scdoc and OUTPUT_MARKER.match(text))) and not re.match(r"\s*```", lines[number] if number < len(lines) else ""):
            errors.append(f"{name}:{number}: a marker must stand on the line just before a ``` block")
    if block is not None:
        errors.append(f"{name}:{block.line}: the block is never closed")
    return blocks


def write(root, files):
    for rel, data in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def make_scratch(root, cli, env):
    work = os.path.join(root, "work")

    def git(*args):
        subprocess.run(["git", "-C", work, *args], env=env, check=True, stdout=subprocess.DEVNULL)

    write(root, SITE)
    git("init", "-q")
    git("add", "-A")
    git("commit", "-q", "-m", "site")
    git("update-ref", "refs/remotes/origin/main", "HEAD")
    write(root, CHANGE)
    git("add", "-A")
    git("commit", "-q", "-m", "change")
    os.makedirs(os.path.join(work, "build", "src"))
    os.symlink(cli, os.path.join(work, "build", "src", "sorvane-cli"))
    return work


def run_block(block, tmp, cli, env, errors):
    commands = block.commands()
    statuses = block.statuses or ["0"] * len(commands)
    if len(statuses) != len(commands):
        errors.append(f"{block.path}:{block.line}: the marker gives {len(statuses)} exit statuses "
                      f"for {len(commands)} commands")
        return 0
    root = tempfile.mkdtemp(dir=tmp)
    work = make_scratch(root, cli, env)
    given = {"standard output": b"", "standard error": b""}
    for (line, command), wanted in zip(commands, statuses):
        as_run = SRV.sub(lambda m: os.path.join(root, "srv"), command)
        done = subprocess.run([SHELLS[block.shell], "-c", as_run], cwd=work, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        given["standard output"] += done.stdout
        given["standard error"] += done.stderr
        if str(done.returncode) != wanted:
            errors.append(f"{block.path}:{line}: {command}\n"
                          f"  exit status {done.returncode}, the documentation expects {wanted}\n"
                          f"  run as: {as_run}\n"
                          f"  standard output: {done.stdout.decode(errors='replace')[-2000:]!r}\n"
                          f"  standard error: {done.stderr.decode(errors='replace')[-2000:]!r}")
    for kind, log, line, shown in block.shown:
        if kind == "report log":
            path = os.path.join(work, SRV.sub(lambda m: os.path.join(root, "srv"), log))
            try:
                with open(path, "rb") as f:
                    text = f.read().decode("cp1251").replace("\r\n", "\n")
            except OSError as e:
                errors.append(f"{block.path}:{line}: the report log {log} cannot be read: {e}")
                continue
        else:
            text = given[kind].decode("utf-8", errors="replace")
        text = text.replace(os.path.join(root, "srv"), "/srv").replace(work + os.sep, "")
        wanted = [t for _, t in shown]
        lines_given = text[:-1].split("\n") if text.endswith("\n") else text.split("\n")
        if lines_given != wanted:
            errors.append(f"{block.path}:{line}: the {kind} shown is not what the block above gives\n"
                          "  shown:\n" + "".join(f"    {t}\n" for t in wanted) +
                          "  given:\n" + "".join(f"    {t}\n" for t in lines_given))
    return len(commands)


def main():
    project = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    cli = os.path.abspath(os.environ["SORVANE_CLI"])
    os.chdir(project)
    errors = []
    documents = ["README.md"] + sorted(os.path.join("doc", f) for f in os.listdir("doc") if f.endswith(".md"))
    documents += sorted(os.path.join("dist", "man", f)
                                       for f in os.listdir(os.path.join("dist", "man")) if f.endswith(".scd"))
    with tempfile.TemporaryDirectory(prefix="sorvane-examples.") as tmp:
        bin_dir = os.path.join(tmp, "bin")
        os.mkdir(bin_dir)
        os.symlink(cli, os.path.join(bin_dir, "sorvane-cli"))
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG", "GIT_"))}
        env.update(PATH=bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"), HOME=tmp,
                   LANG="C.UTF-8", GIT_CONFIG_NOSYSTEM="1", GIT_AUTHOR_NAME="test",
                   GIT_AUTHOR_EMAIL="test@example.invalid", GIT_COMMITTER_NAME="test",
                   GIT_COMMITTER_EMAIL="test@example.invalid")
        ran = skipped = 0
        for document in documents:
            for block in parse(document, errors):
                if block.shell is None:
                    continue
                if block.not_run is not None:
                    skipped += 1
                    print(f"{block.path}:{block.line}: not run: {block.not_run}")
                    continue
                ran += run_block(block, tmp, cli, env, errors)
    print(f"{ran} example commands run, {skipped} blocks marked not to be run")
    if errors:
        sys.exit("\n".join(["examples that do not work as written:"] + errors))


if __name__ == "__main__":
    main()
