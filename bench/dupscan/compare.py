#!/usr/bin/env python3
"""Times dupscan against the command-line finders on one tree, interleaved.

Each round runs every command once, in turn (dupscan, jdupes -r -q, rdfind -dryrun true,
duff -r), each under /usr/bin/time so that its wall time and its peak resident memory are the
system's own figures for the whole process; the tree is read once before the first round so
the cache is warm. Prints per command the median, least and most wall time and the median
peak, and dupscan's ratios to the fastest finder (time) and to the leanest (peak).

On a machine shared with other work, --realtime runs every command (dupscan and the finders
alike) under `chrt -f 50`, so that each has the processors before the other work does and the
figures come near those of a quiet machine (it needs root).

Usage: compare.py TREE [--runs N] [--dupscan PATH] [--only dupscan,jdupes,...] [--realtime]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def commands(tree, dupscan):
    return {
        "dupscan": [dupscan, tree],
        "jdupes": ["jdupes", "-r", "-q", tree],
        "rdfind": ["rdfind", "-dryrun", "true", tree],
        "duff": ["duff", "-r", tree],
    }


def run(argv, workdir, realtime=False):
    # The peak is /usr/bin/time's "Maximum resident set size" (%M, KiB); the wall time is
    # taken here around it to the millisecond (time's own %e counts in hundredths). The
    # command's own output is dropped.
    with tempfile.NamedTemporaryFile("r", dir=workdir, delete=False) as figures:
        path = figures.name
    start = time.monotonic()
    prefix = ["chrt", "-f", "50"] if realtime else []
    subprocess.run(prefix + ["/usr/bin/time", "-o", path, "-f", "%M"] + argv, cwd=workdir,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    wall = time.monotonic() - start
    with open(path) as f:
        peak = f.read().split()[-1]
    os.unlink(path)
    return wall, int(peak) / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--dupscan", default=os.path.join(
        os.path.dirname(__file__), "..", "..", "build", "bench", "dupscan"))
    parser.add_argument("--only", default="dupscan,jdupes,rdfind,duff")
    parser.add_argument("--realtime", action="store_true")
    args = parser.parse_args()
    # The commands run in a folder of their own, so paths given relative to here are made
    # whole first.
    args.tree = os.path.abspath(args.tree)
    args.dupscan = os.path.abspath(args.dupscan)
    wanted = args.only.split(",")
    table = {name: argv for name, argv in commands(args.tree, args.dupscan).items()
             if name in wanted and shutil.which(argv[0])}
    workdir = tempfile.mkdtemp(prefix="compare.")  # rdfind writes results.txt here
    subprocess.run(["find", args.tree, "-type", "f", "-exec", "cat", "{}", "+"],
                   stdout=subprocess.DEVNULL, check=False)
    figures = {name: [] for name in table}
    for round_ in range(args.runs):
        order = list(table) if round_ % 2 == 0 else list(reversed(table))
        for name in order:
            figures[name].append(run(table[name], workdir, args.realtime))
    shutil.rmtree(workdir, ignore_errors=True)

    print(f"{args.tree}: {args.runs} interleaved runs, warm cache"
          + (", each under chrt -f 50" if args.realtime else ""))
    print(f"{'command':10} {'wall med':>9} {'min':>7} {'max':>7} {'peak MiB':>9}")
    medians = {}
    for name, runs in figures.items():
        walls = [w for w, _ in runs]
        peak = statistics.median(p for _, p in runs)
        medians[name] = (statistics.median(walls), peak)
        print(f"{name:10} {medians[name][0]:9.3f} {min(walls):7.3f} {max(walls):7.3f} "
              f"{peak:9.1f}")
    peers = {n: m for n, m in medians.items() if n != "dupscan"}
    if "dupscan" in medians and peers:
        fastest = min(peers, key=lambda n: peers[n][0])
        leanest = min(peers, key=lambda n: peers[n][1])
        print(f"dupscan / fastest ({fastest}): {medians['dupscan'][0] / peers[fastest][0]:.2f} "
              f"wall; dupscan / leanest ({leanest}): "
              f"{medians['dupscan'][1] / peers[leanest][1]:.2f} peak")
    return 0


if __name__ == "__main__":
    sys.exit(main())
