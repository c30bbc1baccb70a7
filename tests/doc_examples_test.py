#!/usr/bin/env python3
"""Runs the shell examples of README.md and dist/man/*.scd as they are written,
so that a command copied from the documentation does what it says.

  SORVANE_CLI=build/src/sorvane-cli tests/doc_examples_test.py [PROJECT]

The examples are the ```sh, ```bash and ```shell blocks of README.md (the
"$ " lines of a ```console block) and the literal blocks (```) of the man
pages. Each block runs in a fresh scratch folder: a git repository holding a
small site (files with and without the mark, a vendor/ and a node_modules/
folder, nothing staged, a commit after origin/main), build/src/sorvane-cli
and, first on PATH, sorvane-cli; /srv names a small web root beside it. The
commands of a block run one after the other in the same folder, each with
"sh -c" (bash for a ```bash block), and must exit 0. A marker just before a
block says otherwise:

  README.md            dist/man/*.scd
  <!-- not run: WHY --> ; not run: WHY        the block is never run
  <!-- exit status: 1 0 --> ; exit status: 1 0  each command's status, in order
"""
import os
import re
import subprocess
import sys
import tempfile

BOM = b"\xef\xbb\xbf"
SHELLS = {"sh": "sh", "shell": "sh", "bash": "bash", "console": "sh"}
MARKDOWN_MARKER = re.compile(r"\s*<!--\s*(not run|exit status)\s*:(.*?)-->\s*$")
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
        if marker_re.match(text) and not re.match(r"\s*```", lines[number] if number < len(lines) else ""):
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
    for (line, command), wanted in zip(commands, statuses):
        as_run = SRV.sub(lambda m: os.path.join(root, "srv"), command)
        done = subprocess.run([SHELLS[block.shell], "-c", as_run], cwd=work, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if str(done.returncode) != wanted:
            errors.append(f"{block.path}:{line}: {command}\n"
                          f"  exit status {done.returncode}, the documentation expects {wanted}\n"
                          f"  run as: {as_run}\n"
                          f"  standard output: {done.stdout.decode(errors='replace')[-2000:]!r}\n"
                          f"  standard error: {done.stderr.decode(errors='replace')[-2000:]!r}")
    return len(commands)


def main():
    project = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    cli = os.path.abspath(os.environ["SORVANE_CLI"])
    os.chdir(project)
    errors = []
    documents = ["README.md"] + sorted(os.path.join("dist", "man", f)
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
