#!/usr/bin/env python3
"""Prints the tests CTest's last run skipped, each with the reason it gave.

A skipped test looks like a passed one in CTest's summary line; listed here at the end of the
test command, a skip is seen. Reads BUILD_DIR/Testing/Temporary/LastTest.log (GoogleTest's
"Skipped" message follows the file and line that skipped).

Usage: report-skips.py [BUILD_DIR]   (default: build/ beside this script's folder)
Always exits 0: it only reports.
"""

import os
import re
import sys

BLOCK = re.compile(r'^\d+/\d+ Test: (?P<name>.+?)\n(?P<body>.*?)^"(?P=name)" end time',
                   re.MULTILINE | re.DOTALL)


def skips(log_text):
    """[(test name, reason)] for every test whose output says GoogleTest skipped it."""
    found = []
    for block in BLOCK.finditer(log_text):
        body = block.group('body')
        if '[  SKIPPED ]' not in body:
            continue
        reason = []
        lines = body.splitlines()
        for i, line in enumerate(lines):
            if line.endswith(': Skipped') or line.strip() == 'Skipped':
                for follow in lines[i + 1:]:
                    if follow.startswith('[  SKIPPED ]') or follow.startswith('['):
                        break
                    if follow.strip():
                        reason.append(follow.strip())
                break
        found.append((block.group('name'), ' '.join(reason) or '(no reason given)'))
    return found


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'build')
    log = os.path.join(build, 'Testing', 'Temporary', 'LastTest.log')
    try:
        with open(log, encoding='utf-8', errors='replace') as text:
            found = skips(text.read())
    except OSError as error:
        print(f'No test log to read skips from: {error}')
        return 0
    if not found:
        print('Skipped tests: none.')
        return 0
    print(f'Skipped tests ({len(found)}), each with its reason:')
    for name, reason in found:
        print(f'  {name}: {reason}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
