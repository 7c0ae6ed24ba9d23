#!/bin/sh
# Makes the "real" benchmark tree: a copy of a Debian system's /usr/share, /usr/include and
# /usr/lib/x86_64-linux-gnu in one folder (about 80,000 files and 2.6 GB once `make test` has
# installed the build's packages). Copied, not scanned in place, so the tree stays the same
# from run to run and no other process writes inside it while it is measured.
#
# Usage: make_real_tree.sh [TARGET]   (default /tmp/realtree)
# Then, warm cache: build/bench/dupscan TARGET against jdupes -r -q TARGET,
# rdfind -dryrun true TARGET and duff -r TARGET (bench/dupscan/compare.py runs them interleaved).
set -eu
target=${1:-/tmp/realtree}
if [ -e "$target" ]; then
    echo "$target exists; remove it first" >&2
    exit 1
fi
mkdir -p "$target"
for source in /usr/share /usr/include /usr/lib/x86_64-linux-gnu; do
    cp -a "$source" "$target/"
done
printf '%s files, %s folders, %s under %s\n' \
    "$(find "$target" -type f | wc -l)" "$(find "$target" -type d | wc -l)" \
    "$(du -sh "$target" | cut -f1)" "$target"
