#!/usr/bin/python3
"""Runs the examples of a Markdown file and compares what they print with
what the file shows, so that the file cannot go stale.

An example is a fenced block opened by the line "```sh checked". Its lines
that start with "$ " are commands, each followed by what it prints,
standard output and standard error together, in order. The commands of one
block run in one shell, from the top folder of the project, so that "echo
$?" shows the status of the command before; the folder of the host under
test comes first on the PATH, so that "ovro-host" and
"build/release/bin/ovro-host" both name it.

Usage: check_examples.py --host PATH/ovro-host --root FOLDER [--update] FILE.md
Prints one line per example and exits 1 when any differs or none is found.
--update writes what the commands print into the file instead; read the
difference before committing it."""

import argparse
import difflib
import os
import re
import subprocess
import sys

OPENING = "```sh checked"
CLOSING = "```"
PROMPT = "$ "
TIMEOUT_SECONDS = 300
# The README names the release build's host; the test runs the one it built.
RELEASE_HOST = re.compile(r"(?<![\w/.-])build/release/bin/ovro-host\b")


# Printed between two commands, so that the output can be told apart; the
# status of the command before is kept for the next one.
SEPARATOR = "--- check_examples.py: the next command ---"


class Example:
    def __init__(self, line):
        self.line = line  # line number of the opening fence
        self.end = line  # line number of the closing fence
        self.commands = []
        self.expected = []  # one list of lines per command

    def text(self):
        lines = []
        for command, expected in zip(self.commands, self.expected):
            lines += [PROMPT + command] + expected
        return lines


def examples(path):
    found = []
    current = None
    with open(path, encoding="utf-8") as source:
        for number, text in enumerate(source, start=1):
            text = text.rstrip("\n")
            if current is None:
                if text == OPENING:
                    current = Example(number)
            elif text == CLOSING:
                current.end = number
                found.append(current)
                current = None
            elif text.startswith(PROMPT):
                current.commands.append(text[len(PROMPT):])
                current.expected.append([])
            elif not current.commands:
                raise SystemExit(f"{path}:{number}: an example starts with a \"$ \" command line")
            else:
                current.expected[-1].append(text)
    if current is not None:
        raise SystemExit(f"{path}:{current.line}: the example is not closed")
    return found


def run(example, host, root):
    """What each command of the example prints."""
    keep_status = f"\nstatus=$?; printf '\\n%s\\n' '{SEPARATOR}'; (exit $status)\n"
    script = keep_status.join(RELEASE_HOST.sub("ovro-host", command)
                              for command in example.commands)
    environment = dict(os.environ)
    environment["PATH"] = os.path.dirname(os.path.abspath(host)) + os.pathsep + environment["PATH"]
    environment["LC_ALL"] = "C"
    result = subprocess.run(["/bin/sh", "-c", script], cwd=root, env=environment,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=TIMEOUT_SECONDS,
                            check=False)
    parts = [[]]
    for line in result.stdout.splitlines():
        if line == SEPARATOR:
            # The separator's own newline in front of it ends a line that the
            # command left open, or else makes one empty line.
            if parts[-1] and parts[-1][-1] == "":
                parts[-1].pop()
            parts.append([])
        else:
            parts[-1].append(line)
    return parts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--update", action="store_true")
    parser.add_argument("markdown")
    arguments = parser.parse_args()

    found = examples(arguments.markdown)
    if not found:
        print(f"{arguments.markdown}: no example opened by {OPENING!r}")
        return 1
    name = os.path.basename(arguments.markdown)
    differing = 0
    printed = [run(example, arguments.host, arguments.root) for example in found]
    if arguments.update:
        with open(arguments.markdown, encoding="utf-8") as source:
            lines = source.read().splitlines()
        # From the last example up, so that the line numbers of the others hold.
        for example, output in reversed(list(zip(found, printed))):
            example.expected = output
            lines[example.line:example.end - 1] = example.text()
        with open(arguments.markdown, "w", encoding="utf-8") as target:
            target.write("\n".join(lines) + "\n")
        return 0
    for example, output in zip(found, printed):
        if output == example.expected:
            print(f"ok    {name}:{example.line}: {example.commands[0]}")
            continue
        differing += 1
        print(f"FAIL  {name}:{example.line}: the output differs from what the file shows")
        shown = example.text()
        example.expected = output
        sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(
            shown, example.text(), "shown", "printed", lineterm=""))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
