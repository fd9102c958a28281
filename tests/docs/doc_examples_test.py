#!/usr/bin/env python3
"""Runs the examples of the README, the sysops' guide and the manual pages
with the build's programs, and compares what they print with the text shown.

An example is run when it is marked:
  - Markdown: the line `<!-- runnable -->` right before its fence;
  - a manual page: the line `.\\" runnable` before its `.nf` ... `.fi` block.

In a marked example, a line starting with `$ ` is a command (a command whose
line ends in a backslash goes on in the next line), and every other line is
what the commands print, standard output and standard error together. An
example without any `$ ` line is a script: each line is a command and it
prints nothing. The commands of one example run in one bash, under `set -e`,
in a fresh scratch directory that stands in for the places the docs name:

  - the working directory is a source tree: `demo/` (a copy) and `build/bin/`
    (the build's programs);
  - the build's programs are on PATH under their installed names
    (`pelnix-door` and so on), and `/usr/bin/pelnix-...` means them;
  - `/bbs/` is a board: `/bbs/node1/` (empty) and `/bbs/doors/pelnix/` (a copy
    of demo/); `/tmp/pelnix...` and `/var/log/pelnix...` are in the scratch
    directory too;
  - standard input is /dev/null, LANG=C, and no RA, FOSSIL_COM or PELNIX_
    variable is set.

Before the comparison the scratch directory's path is taken out of the
printed text (so `/tmp/.../bbs/node1/` reads `/bbs/node1/`), ANSI sequences
and CRs are dropped, the bytes are read as CP437 (0xFE is `■`), and blanks at
the ends of lines and empty lines at the end are ignored.

PELNIX_BIN is the build's bin/ and PELNIX_SOURCE the source tree; arguments,
if any, name the docs to run instead of all of them.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
from difflib import unified_diff
from pathlib import Path

SOURCE = Path(os.environ.get("PELNIX_SOURCE", Path(__file__).resolve().parents[2]))
BIN = Path(os.environ["PELNIX_BIN"]) if "PELNIX_BIN" in os.environ else SOURCE / "build" / "bin"
PROGRAMS = ("door", "picker", "bridge", "moderate", "trialhost")

# Paths of the docs that live in the scratch directory.
SCRATCH_PATHS = re.compile(r"(?<![\w.~/-])(/bbs|/tmp/pelnix|/var/log/pelnix)(?=[/\s\"';&|)]|-|$)")
INSTALLED = re.compile(r"(?<![\w./-])/usr/bin/(pelnix-)")
ANSI = re.compile(r"\x1b\[[0-9;?]*[ -/]*[@-~]")
ROFF_ESCAPES = [("\\-", "-"), ("\\e", "\\"), ("\\(aq", "'"), ("\\[u25A0]", "\u25a0"), ("\\&", "")]


class Example:
    def __init__(self, doc, line, text):
        self.doc, self.line, self.text = doc, line, text

    def __str__(self):
        return f"{self.doc.relative_to(SOURCE)}:{self.line}"


def markdown_examples(doc):
    lines = doc.read_text(encoding="utf-8").split("\n")
    for i, line in enumerate(lines):
        if line.strip() != "<!-- runnable -->":
            continue
        if i + 1 >= len(lines) or not lines[i + 1].startswith("```"):
            raise SystemExit(f"{doc}:{i + 1}: a runnable mark with no fence behind it")
        end = next((j for j in range(i + 2, len(lines)) if lines[j].startswith("```")), None)
        if end is None:
            raise SystemExit(f"{doc}:{i + 2}: a runnable example without its closing fence")
        yield Example(doc, i + 3, lines[i + 2 : end])


def roff_text(line):
    for escape, text in ROFF_ESCAPES:
        line = line.replace(escape, text)
    return line


def manual_examples(doc):
    lines = doc.read_text(encoding="utf-8").split("\n")
    for i, line in enumerate(lines):
        if line.strip() != '.\\" runnable':
            continue
        start = next((j for j in range(i + 1, len(lines)) if lines[j].startswith(".nf")), None)
        end = start and next((j for j in range(start + 1, len(lines)) if lines[j].startswith(".fi")), None)
        if start is None or end is None:
            raise SystemExit(f"{doc}:{i + 1}: a runnable mark with no .nf ... .fi behind it")
        yield Example(doc, start + 2, [roff_text(l) for l in lines[start + 1 : end]])


def split_example(text):
    """The example's script and the lines it must print."""
    if not any(line.startswith("$ ") for line in text):
        return "\n".join(text), []
    commands, expected, going_on = [], [], False
    for line in text:
        if going_on or line.startswith("$ "):
            commands.append(line if going_on else line[2:])
            going_on = line.endswith("\\")
        else:
            expected.append(line)
    return "\n".join(commands), expected


def make_scratch(root):
    src = root / "src"
    shutil.copytree(SOURCE / "demo", src / "demo")
    (src / "build").mkdir()
    (src / "build" / "bin").symlink_to(BIN)
    (root / "bin").mkdir()
    for program in PROGRAMS:
        (root / "bin" / f"pelnix-{program}").symlink_to(BIN / program)
    (root / "bbs" / "node1").mkdir(parents=True)
    shutil.copytree(SOURCE / "demo", root / "bbs" / "doors" / "pelnix")
    (root / "tmp").mkdir()
    (root / "var" / "log").mkdir(parents=True)
    return src


def environment(root):
    env = {k: v for k, v in os.environ.items()
           if k != "RA" and not k.startswith(("FOSSIL_COM", "PELNIX_", "LC_"))}
    env.update(PATH=f"{root / 'bin'}:{env.get('PATH', '/usr/bin:/bin')}", HOME=str(root), LANG="C")
    return env


def printed_lines(output, root):
    text = output.decode("cp437")
    text = text.replace(str(root / "src") + "/", "").replace(str(root), "")
    text = ANSI.sub("", text).replace("\r", "")
    lines = [line.rstrip() for line in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def run(example):
    """None when the example prints what its text says, else what went wrong."""
    script, expected = split_example(example.text)
    expected = [line.rstrip() for line in expected]
    while expected and not expected[-1]:
        expected.pop()
    with tempfile.TemporaryDirectory(prefix="pelnix-docs-") as scratch:
        root = Path(scratch).resolve()
        src = make_scratch(root)
        script = SCRATCH_PATHS.sub(lambda m: str(root) + m.group(1), script)
        script = INSTALLED.sub(r"\1", script)
        done = subprocess.run(["bash", "-e", "-c", script], cwd=src, env=environment(root),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=120)
        printed = printed_lines(done.stdout, root)
    problems = []
    if done.returncode != 0:
        problems.append(f"the commands ended with exit code {done.returncode}")
    if printed != expected:
        problems.append("\n".join(unified_diff(expected, printed, "the doc's text", "printed",
                                               lineterm="")))
    return "\n".join(problems) or None


def docs():
    if len(sys.argv) > 1:
        return [Path(arg).resolve() for arg in sys.argv[1:]]
    return [SOURCE / "README.md", SOURCE / "docs" / "sysops.md",
            *sorted((SOURCE / "docs" / "man").glob("*.1"))]


def main():
    examples = []
    for doc in docs():
        examples += manual_examples(doc) if doc.suffix == ".1" else markdown_examples(doc)
    if not examples:
        raise SystemExit("no runnable example found: the marks have changed?")
    failed = 0
    for example in examples:
        problem = run(example)
        print(f"{'FAIL' if problem else 'ok  '} {example}")
        if problem:
            failed += 1
            print("    " + problem.replace("\n", "\n    "))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
