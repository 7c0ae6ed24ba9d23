#!/usr/bin/env python3
"""Reads `perf script` output of newfstatat/unlinkat enter and exit events and prints, for
every unlinkat, the time since the newfstatat just before it (the entry's last look) ended
and since it began, in microseconds: median, 99th percentile and maximum."""
import re
import sys

events = []
for line in sys.stdin:
    m = re.search(r"\s(\d+\.\d+):\s+syscalls:sys_(enter|exit)_(newfstatat|unlinkat)", line)
    if m:
        events.append((float(m.group(1)), m.group(2), m.group(3)))

look_start = look_end = None
from_end, from_start = [], []
for time, edge, call in events:
    if call == "newfstatat":
        if edge == "enter":
            look_start = time
        else:
            look_end = time
    elif edge == "enter" and look_end is not None:
        from_end.append((time - look_end) * 1e6)
        from_start.append((time - look_start) * 1e6)
        look_start = look_end = None


def summary(values):
    values = sorted(values)
    pick = lambda q: values[int(q * (len(values) - 1))]
    return "median %.2f, p99 %.2f, max %.2f" % (pick(0.5), pick(0.99), values[-1])


if not from_end:
    sys.exit("no newfstatat followed by unlinkat in the input")
print("%d unlinks" % len(from_end))
print("last look ended -> unlink issued, us: " + summary(from_end))
print("last look began -> unlink issued, us: " + summary(from_start))
