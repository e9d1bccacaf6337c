#!/usr/bin/env python3
"""Plants one-line faults in a scratch copy of the tree, one at a time, and
runs the test suite on each: a fault that no test stops is a missing test.

    tests/mutation/run-campaign.py [--jobs N] [--only ID,...] [--keep DIR] [--exclude REGEX] MUTANTS...

Each MUTANTS file holds blocks separated by empty lines:

    id: reader-checksum-flipped
    file: loader/boot_text_reader.cpp
    find: if (written != checksum)
    into: if (written == checksum)
    why: (optional) why a survivor changes nothing

`find` must stand exactly once in the file; `into` replaces it (an empty
`into` drops it). A key given on several lines of a block takes them all,
joined by line ends, for a fault that spans lines. Lines of a block that
begin with "#" are comments. The scratch copy is built once;
each fault is then built incrementally, the tests run with ctest, and the
file put back. The table at the end says, for each fault, which tests
failed, or that none did. --exclude leaves out the tests whose names match
(ctest -E), such as the other program's, which no fault here can reach
and whose timing-bound tests would otherwise count a fault they did not
see as caught. Not part of CI: a campaign takes a minute or so a
fault.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile


def read_mutants(path):
    mutants = []
    for block in re.split(r"\n\s*\n", open(path, encoding="utf-8").read()):
        fields = {}
        for line in block.splitlines():
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, sep, value = line.partition(":")
            if not sep:
                sys.exit(f"{path}: a line without a key: {line!r}")
            # One space after the colon belongs to the syntax; the rest is the text.
            value = value[1:] if value.startswith(" ") else value
            key = key.strip()
            fields[key] = fields[key] + "\n" + value if key in fields else value
        if not fields:
            continue
        missing = {"id", "file", "find", "into"} - fields.keys()
        if missing:
            sys.exit(f"{path}: block {fields.get('id', '?')} lacks {', '.join(sorted(missing))}")
        mutants.append(fields)
    return mutants


def run(command, cwd, log, timeout=None):
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, stdout=out, stderr=subprocess.STDOUT, timeout=timeout).returncode


def failed_tests(log):
    names = re.findall(r"^\s*\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted|Exception)",
                       open(log, errors="replace").read(), re.M)
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mutants", nargs="+")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--only", default="", help="comma-separated ids")
    parser.add_argument("--keep", help="scratch directory to use and keep (made when missing)")
    parser.add_argument("--exclude", help="tests to leave out, as a ctest -E regular expression")
    args = parser.parse_args()

    source = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                            check=True).stdout.strip()
    mutants = [m for path in args.mutants for m in read_mutants(path)]
    if args.only:
        wanted = set(args.only.split(","))
        mutants = [m for m in mutants if m["id"] in wanted]
    ids = [m["id"] for m in mutants]
    if len(ids) != len(set(ids)):
        sys.exit("two faults have the same id")

    scratch = args.keep or tempfile.mkdtemp(prefix="mutation-")
    tree = os.path.join(scratch, "tree")
    build = os.path.join(scratch, "build")
    logs = os.path.join(scratch, "logs")
    os.makedirs(logs, exist_ok=True)
    # The working tree as it stands, committed or not.
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=source,
                           capture_output=True, check=True).stdout.decode().split("\0")
    for name in filter(None, files):
        if os.path.isfile(os.path.join(source, name)):
            target = os.path.join(tree, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if not os.path.exists(target) or open(target, "rb").read() != open(os.path.join(source, name), "rb").read():
                shutil.copy2(os.path.join(source, name), target)

    for mutant in mutants:
        text = open(os.path.join(tree, mutant["file"]), encoding="utf-8").read()
        if text.count(mutant["find"]) != 1:
            sys.exit(f"{mutant['id']}: the text to find stands {text.count(mutant['find'])} times in {mutant['file']}")

    jobs = str(args.jobs)
    ctest = ["ctest", "--test-dir", build, "-j", jobs, "--timeout", "300"] + (["-E", args.exclude] if args.exclude else [])
    if run(["cmake", "-S", tree, "-B", build, "-DCMAKE_BUILD_TYPE=Release"], tree, os.path.join(logs, "configure.log")) or \
       run(["cmake", "--build", build, "-j", jobs], tree, os.path.join(logs, "build.log")):
        sys.exit(f"the unchanged tree does not build: see {logs}")
    if run(ctest, tree, os.path.join(logs, "tests.log")):
        sys.exit(f"the unchanged tree fails its tests: see {logs}/tests.log")

    results = []
    for number, mutant in enumerate(mutants, 1):
        path = os.path.join(tree, mutant["file"])
        original = open(path, encoding="utf-8").read()
        line = original[:original.index(mutant["find"])].count("\n") + 1
        open(path, "w", encoding="utf-8").write(original.replace(mutant["find"], mutant["into"]))
        log = os.path.join(logs, mutant["id"] + ".log")
        try:
            if run(["cmake", "--build", build, "-j", jobs], tree, log):
                outcome = "does not build"
            else:
                try:
                    status = run(ctest, tree, log, timeout=3600)
                except subprocess.TimeoutExpired:
                    status, outcome = 1, "caught: the suite hung"
                else:
                    names = failed_tests(log)
                    outcome = ("caught: " + ", ".join(names[:3]) + (f" (+{len(names) - 3})" if len(names) > 3 else "")
                               if status else "SURVIVED")
        finally:
            open(path, "w", encoding="utf-8").write(original)
        results.append((mutant, line, outcome))
        print(f"[{number}/{len(mutants)}] {mutant['id']}: {outcome}", flush=True)

    # The build left behind holds the last fault: bring it back in line.
    run(["cmake", "--build", build, "-j", jobs], tree, os.path.join(logs, "restore.log"))
    print("\n| fault | where | planted | outcome |\n|---|---|---|---|")
    for mutant, line, outcome in results:
        # A "|" in the code would end the table's cell.
        shown = lambda text: (" ⏎ ".join(line.strip() for line in text.splitlines()) or "(nothing)").replace("|", "\\|")
        planted = f"`{shown(mutant['find'])}` → `{shown(mutant['into'])}`"
        why = f" ({mutant['why']})" if outcome == "SURVIVED" and mutant.get("why") else ""
        print(f"| {mutant['id']} | {mutant['file']}:{line} | {planted} | {outcome}{why} |")
    survived = sum(1 for _, _, outcome in results if outcome == "SURVIVED")
    print(f"\n{len(results) - survived} of {len(results)} caught; scratch copy in {scratch}")
    if not args.keep:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
