#!/usr/bin/env python3
"""The contestants' testing tool against the least a judge in Python can do.

    python3 testing_tool_speed.py TOOL CASE PROGRAM [RUNS]

Runs, alternately and RUNS times each (default 7), the testing tool on CASE with PROGRAM, and a
minimal judge loop on the same values: a blocking buffered readline, one write and flush per
reply, nothing checked. Each is a whole process, interpreter start included. Prints each one's
median wall time and the ratio of the two; exits 1 when the tool did not judge a run OK.
"""

import os
import subprocess
import sys
import time


def values_of(case):
    """The values of a case file (comments, limit, adversary and values lines, then the values)."""
    lines = open(case).read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("values ")) + 1
    return [int(word) for line in lines[start:] for word in line.split()]


def minimal(case, program):
    """The minimal judge loop, in this process."""
    values = values_of(case)
    p = subprocess.Popen(program, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    p.stdin.write(b"%d\n" % len(values))
    p.stdin.flush()
    while True:
        words = p.stdout.readline().split()
        if not words or words[0] != b"1":
            break
        a, b = values[int(words[1]) - 1], values[int(words[2]) - 1]
        p.stdin.write(b"-1\n" if a < b else b"0\n" if a == b else b"1\n")
        p.stdin.flush()
    p.stdin.close()
    p.wait()


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.perf_counter() - start, result


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--minimal":
        minimal(sys.argv[2], [sys.argv[3]])
        return 0
    if len(sys.argv) not in (4, 5):
        print(__doc__.strip().split("\n")[2].strip(), file=sys.stderr)
        return 2
    import statistics  # here, so that the minimal loop's process starts without it

    tool, case, program = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) == 5 else 7
    tool_s, loop_s = [], []
    for _ in range(runs):
        seconds, result = timed([sys.executable, tool, "-f", case, program])
        if result.returncode != 0:
            print("the tool did not judge the run OK: " + result.stderr.decode(errors="replace").strip(), file=sys.stderr)
            return 1
        tool_s.append(seconds)
        loop_s.append(timed([sys.executable, os.path.abspath(__file__), "--minimal", case, program])[0])
    tool_median, loop_median = statistics.median(tool_s), statistics.median(loop_s)
    print("testing tool %.3f s, minimal loop %.3f s (medians of %d alternate runs): ratio %.2f"
          % (tool_median, loop_median, runs, tool_median / loop_median))
    return 0


if __name__ == "__main__":
    sys.exit(main())
