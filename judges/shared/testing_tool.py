#!/usr/bin/env python3
"""Testing tool for "Distinct values by comparison".

Plays the judge on your own computer: runs PROGRAM with ARGS, sends it the number of items,
answers each of its questions from the hidden values of a test case, and judges its lines and
its answer by the judge's rules. One verdict line goes to standard error (your program's own
standard error shows as well); the exit status is 0 only when the verdict is OK.

    python3 testing_tool.py [-f CASE] [--timeout MS] [--time-limit S] [--transcript FILE|-]
                            PROGRAM [ARGS...]

    python3 testing_tool.py ./solution
    python3 testing_tool.py -f mycase.in python3 solution.py

Without -f the case is the example of the statement. A case file holds, one per line (Windows
line ends are read as well): optional
comment lines starting with '#', "limit Q" (at most Q questions), "values N" (N at most 1009),
then the N hidden values, 64-bit integers separated by single spaces or newlines, for example

    # three items, two values
    limit 15000
    values 3
    2 1 2

The real judge may behave differently: on some tests it does not fix the values in advance but
answers each question as it comes, consistently with every earlier answer (an "adversary
SEED" line marks such a case; this tool answers from the case's values all the same). Like the
judge, it accepts an answer only when every choice of values that fits the answers you were
given has that number of distinct values.

Verdicts: OK, WRONG (the answer), PROTOCOL (a line of the wrong form, an item outside 1..n, a
line over 64 characters, output after the answer, a last line without its newline), LIMIT (too
many questions), IDLE (no line within the timeout: still computing, or did you flush?), TIME
(past the time limit), CRASHED (ended, or stopped reading, before a right answer; or failed
after it).

The program runs without PYTHONUNBUFFERED in its environment, as on the judge: a Python program
must flush its own output. Standard library only; Python 3.8 or later. The program and every
process it started are stopped at the end, whatever ends the run (an interruption too).
"""

import argparse
import os
import queue
import re
import select
import signal
import subprocess
import sys
import threading
import time

SAMPLE_CASE = """@SAMPLE_CASE@"""
MAX_ITEMS = 1009
MAX_LINE = 64
WORD = re.compile(r"-?[1-9][0-9]*|0")
# The common line, a query of two items (each at most 1009), read without splitting it.
QUERY = re.compile(rb"1 ([1-9][0-9]{0,3}) ([1-9][0-9]{0,3})\r?")
REPLY = {-1: b"-1\n", 0: b"0\n", 1: b"1\n"}
WINDOWS = os.name == "nt"


class CaseError(Exception):
    pass


class Interrupted(Exception):
    """A signal that ends the tool: it stops the program before it goes."""


def on_signal(sig, frame):
    raise Interrupted(sig)


class Verdict(Exception):
    def __init__(self, kind, detail):
        super().__init__(kind + ": " + detail)
        self.kind = kind
        self.detail = detail


def quoted(data):
    """A line as the program wrote it: quoted, with control bytes escaped."""
    out = '"'
    for b in data:
        ch = chr(b)
        if ch in '"\\':
            out += "\\" + ch
        elif b < 32 or b >= 127:
            out += "\\x%02x" % b
        else:
            out += ch
    return out + '"'


def shown(word):
    """A word of a case file, for messages: quoted, control bytes as '?', at most 40 characters."""
    cut = "".join(ch if 32 <= ord(ch) < 127 else "?" for ch in word[:40])
    return '"' + cut + ('..."' if len(word) > 40 else '"')


def integer(word, lo, hi):
    """The canonical decimal word as an int within lo..hi, or None. Its length is checked first:
    no 64-bit number has more than 19 digits, and newer Pythons refuse to convert very long ones."""
    if len(word) > 20 or not WORD.fullmatch(word):
        return None
    value = int(word)
    return value if lo <= value <= hi else None


def read_case(text):
    """(limit, values) of a case; CaseError with the line when it is not one."""
    text = text.replace("\r\n", "\n")  # a case saved on Windows
    if text and not text.endswith("\n"):
        raise CaseError("the last line has no newline")
    lines = text.split("\n")[:-1]
    limit = None
    seen_adversary = False

    def number(at, words, lo, hi):
        value = integer(words[1], lo, hi) if len(words) == 2 else None
        if value is None:
            rest = lines[at][len(words[0]) + 1:]
            raise CaseError("line %d: %s takes one number from %d to %d, not %s" % (at + 1, words[0], lo, hi,
                                                                                   shown(rest)))
        return value

    for at, line in enumerate(lines):
        if line.startswith("#"):
            continue
        words = line.split(" ")
        if words[0] == "limit":
            if limit is not None:
                raise CaseError("line %d: a second limit line" % (at + 1))
            limit = number(at, words, 0, 2**63 - 1)
        elif words[0] == "adversary":
            if seen_adversary:
                raise CaseError("line %d: a second adversary line" % (at + 1))
            number(at, words, 0, 2**63 - 1)
            seen_adversary = True
        elif words[0] == "values":
            if limit is None:
                raise CaseError("line %d: the values come before any limit line" % (at + 1))
            n = number(at, words, 0, MAX_ITEMS)
            values = []
            for value_at in range(at + 1, len(lines)):
                for word in lines[value_at].split(" "):
                    value = integer(word, -2**63, 2**63 - 1)
                    if value is None:
                        raise CaseError("line %d: %s is not a 64-bit integer" % (value_at + 1, shown(word)))
                    if len(values) == n:
                        raise CaseError("line %d: more than the %d values announced" % (value_at + 1, n))
                    values.append(value)
            if len(values) < n:
                raise CaseError("the file ends after %d of the %d values announced" % (len(values), n))
            return limit, values
        else:
            raise CaseError("line %d: unknown line %s" % (at + 1, shown(line)))
    raise CaseError("no values line")


def prove(n, replies):
    """What the replies prove: (least, most, unordered pair or None, values by level, by position).

    Items joined by equal replies form classes; strict replies order them. With C classes and
    L on the longest chain, the value sets that fit every reply have exactly the counts L..C.
    """
    parent = list(range(n + 1))

    def root(v):
        while parent[v] != v:
            parent[v] = parent[parent[v]]
            v = parent[v]
        return v

    for (x, y), reply in replies.items():  # each class's root is its least item, in any order
        if reply == 0:
            a, b = root(x), root(y)
            parent[max(a, b)] = min(a, b)
    class_of, first_item = [0] * (n + 1), []
    index = {}
    for item in range(1, n + 1):
        r = root(item)
        if r not in index:
            index[r] = len(first_item)
            first_item.append(item)
        class_of[item] = index[r]
    classes = len(first_item)
    up = [[] for _ in range(classes)]
    indegree = [0] * classes
    for (x, y), reply in sorted(replies.items()):
        if reply != 0:
            low, high = (class_of[x], class_of[y]) if reply < 0 else (class_of[y], class_of[x])
            up[low].append(high)
            indegree[high] += 1
    ready = [c for c in range(classes) if indegree[c] == 0]
    level, position = [1] * classes, [0] * classes
    least, unordered, head = 0, None, 0
    while head < len(ready):
        if len(ready) - head >= 2 and unordered is None:
            pair = first_item[ready[head]], first_item[ready[head + 1]]
            unordered = min(pair), max(pair)
        c = ready[head]
        position[c] = head
        head += 1
        least = max(least, level[c])
        for d in up[c]:
            level[d] = max(level[d], level[c] + 1)
            indegree[d] -= 1
            if indegree[d] == 0:
                ready.append(d)
    by_level = [level[class_of[i]] - 1 for i in range(1, n + 1)]
    by_position = [position[class_of[i]] for i in range(1, n + 1)]
    return least, classes, unordered, by_level, by_position


def ending_text(returncode):
    if returncode is None:
        return "its exit status could not be observed"
    if returncode >= 0 or os.name == "nt":
        return "exit status %d" % returncode
    sig = -returncode
    try:
        name = signal.strsignal(sig)
    except (ValueError, AttributeError):
        name = None
    return "killed by signal %d" % sig + (" (%s)" % name if name else "")


def judge_answer(answer, n, replies, queries, returncode, undelivered):
    least, most, unordered, by_level, by_position = prove(n, replies)
    tally = "%d queries" % queries
    ended = ending_text(returncode)
    if least != most:
        detail = "answered %d, but the replies allow %d to %d distinct values: no chain of replies orders " \
                 "items %d and %d" % (answer, least, most, unordered[0], unordered[1])
        if n <= 32:
            fewest = answer == most
            values = by_level if fewest else by_position
            detail += ", and the values %s fit every reply with %d distinct" % (
                " ".join(map(str, values)), least if fewest else most)
        raise Verdict("WRONG", "%s (%s, %s)" % (detail, tally, ended))
    if answer != most:
        raise Verdict("WRONG", "answered %d, expected %d (%s, %s)" % (answer, most, tally, ended))
    if undelivered:
        raise Verdict("CRASHED", "answered %d correctly, but had stopped reading its input: %d of its %s got no "
                                 "reply it could read" % (answer, undelivered, tally))
    if returncode != 0:
        raise Verdict("CRASHED", "answered %d correctly, then %s" % (answer, ended))
    return Verdict("OK", "answered %d with %s" % (answer, tally))


class Program:
    """The program under test, every wait of the judge bounded whatever it does. Its output is
    read as it comes: on POSIX by the judge itself, waiting with select; on Windows, where
    select takes no pipes, by a thread of its own. A reply is written at once when the pipe has
    room for it (POSIX); otherwise it waits its turn in a writer thread, so that a program that
    writes without reading never blocks the judge."""

    def __init__(self, command):
        # As on the judge, output is not flushed for it: a Python program that forgets to flush
        # must fail here too.
        environment = dict(os.environ)
        environment.pop("PYTHONUNBUFFERED", None)
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0,
                                        env=environment, start_new_session=not WINDOWS)
        self.output = self.process.stdout.fileno()
        self.data = b""  # what it wrote, taken up to self.taken
        self.taken = 0
        self.ended = False
        self.replies = queue.Queue()
        self.lock = threading.Lock()
        self.pending = 0  # replies handed to the writer and not yet written
        self.undelivered = 0  # replies it never got: it had stopped reading
        self.stopped_reading = False  # a write failed
        self.input_closed = False
        threading.Thread(target=self._write, daemon=True).start()
        if WINDOWS:
            self.chunks = queue.Queue()
            threading.Thread(target=self._read, daemon=True).start()
        else:
            # A reply is written straight away, or, when the pipe is full, left to the writer.
            os.set_blocking(self.process.stdin.fileno(), False)
            self.readable = select.poll()
            self.readable.register(self.output, select.POLLIN)

    @property
    def buffer(self):
        """What it wrote after the last line taken."""
        return self.data[self.taken:]

    def _read(self):
        while True:
            try:
                chunk = os.read(self.output, 1 << 16)
            except OSError:
                chunk = b""
            self.chunks.put(chunk)
            if not chunk:
                return

    def _more(self, left):
        """Its next chunk of output (empty at its end), within left seconds or TimeoutError."""
        if WINDOWS:
            try:
                return self.chunks.get(timeout=left)
            except queue.Empty:
                raise TimeoutError()
        if not self.readable.poll(max(1, int(left * 1000 + 0.999))):
            raise TimeoutError()
        try:
            return os.read(self.output, 1 << 16)
        except OSError:
            return b""

    def _write(self):
        while True:
            item = self.replies.get()
            if item is None:
                return
            data, is_reply = item
            try:
                while data:
                    if not WINDOWS:
                        select.select([], [self.process.stdin], [])  # its input is not blocking
                    try:
                        data = data[os.write(self.process.stdin.fileno(), data):]
                    except BlockingIOError:
                        pass
            except (OSError, ValueError):
                self._failed(is_reply)
            with self.lock:
                self.pending -= 1

    def _failed(self, is_reply):
        with self.lock:
            if not self.input_closed:
                self.stopped_reading = True
                self.undelivered += is_reply

    def send(self, data, is_reply=True):
        """Writes data (bytes): at once when nothing waits before it and the pipe has room for
        it (POSIX), otherwise in turn by the writer."""
        with self.lock:
            queued = self.pending > 0 or WINDOWS
            self.pending += queued
        if not queued:
            try:
                # A line is far shorter than a pipe: with room for it, it is taken whole.
                os.write(self.process.stdin.fileno(), data)
                return
            except BlockingIOError:
                with self.lock:
                    self.pending += 1
            except OSError:
                self._failed(is_reply)
                return
        self.replies.put((data, is_reply))

    def close_input(self, deadline):
        """Closes its input once every reply is written, or at the deadline: the replies
        left unwritten then were not delivered."""
        while time.monotonic() < deadline:
            with self.lock:
                if self.pending == 0:
                    break
            time.sleep(0.001)
        with self.lock:
            self.undelivered += self.pending
            self.input_closed = True
        self.replies.put(None)
        try:
            self.process.stdin.close()
        except OSError:
            pass

    def next_line(self, deadline):
        """The next line without its newline; None at the end of its output; raises
        TimeoutError at the deadline and OverflowError on a line that is too long."""
        while True:
            nl = self.data.find(b"\n", self.taken)
            if nl >= 0:
                line = self.data[self.taken:nl]
                self.taken = nl + 1
                if len(line) > MAX_LINE:
                    raise OverflowError(line)
                return line
            if len(self.data) - self.taken > MAX_LINE:
                raise OverflowError(self.buffer)
            if self.ended:
                return None
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError()
            chunk = self._more(left)
            if chunk:
                self.data = self.data[self.taken:] + chunk
                self.taken = 0
            else:
                self.ended = True

    def wait(self, deadline):
        try:
            return self.process.wait(timeout=max(0, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        kill_tree(self.process)
        self.process.wait()
        self.replies.put(None)


def kill_tree(process):
    """Kills the program and every process it started: on POSIX its session's process group, on
    Windows its tree (a program started through a shell or a script, and its children)."""
    if WINDOWS:
        subprocess.call(["taskkill", "/F", "/T", "/PID", str(process.pid)], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
    try:
        if WINDOWS:
            process.kill()
        else:
            os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass


class Transcript:
    def __init__(self, path):
        self.file = None if path is None else sys.stdout if path == "-" else open(path, "w")

    def line(self, mark, text):
        if not self.file:
            return
        try:
            self.file.write(mark + text + "\n")
            self.file.flush()
        except BrokenPipeError:
            # Whoever read the transcript has gone (| head): the run goes on without it.
            if self.file is sys.stdout:
                os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
            self.file = None


def referee(program, values, limit, timeout_s, time_limit_s, log):
    """The dialogue up to its verdict."""
    n = len(values)
    run_deadline = time.monotonic() + time_limit_s
    queries, replies, last = 0, {}, None  # last: the last query replied, (x, y, reply)
    after = lambda: " after %d queries" % queries

    def next_line(deadline):
        try:
            line = program.next_line(min(deadline, run_deadline))
        except OverflowError as e:
            raise Verdict("PROTOCOL", "line longer than %d characters: %s..." % (MAX_LINE, quoted(e.args[0][:MAX_LINE])))
        except TimeoutError:
            if time.monotonic() >= run_deadline:
                raise Verdict("TIME", "the run went past the time limit of %g s%s" % (time_limit_s, after()))
            return TimeoutError
        if line is not None:
            log.line("< ", line.decode("latin-1"))
        return line

    def ended_early():
        returncode = program.wait(min(time.monotonic() + timeout_s, run_deadline))
        partial = program.buffer
        if returncode is None:
            raise Verdict("CRASHED", "closed its output before its answer line%s, and was still running %d ms later"
                          % (after(), timeout_s * 1000))
        if returncode == 0 and partial:
            raise Verdict("PROTOCOL", "the last line has no newline: %s%s" % (quoted(partial), after()))
        unterminated = " (its last line has no newline: %s)" % quoted(partial) if partial else ""
        raise Verdict("CRASHED", "ended before its answer line%s: %s%s" % (after(), ending_text(returncode),
                                                                           unterminated))

    def after_what():
        return "the count" if last is None else "reply %d (%d to \"1 %d %d\")" % ((queries, last[2]) + last[:2])

    log.line("> ", str(n))
    program.send(b"%d\n" % n, is_reply=False)
    deadline = time.monotonic() + timeout_s
    while True:
        line = next_line(deadline)
        if line is TimeoutError:
            if program.stopped_reading:
                raise Verdict("CRASHED", "stopped reading its input%s, and wrote nothing more for %d ms"
                              % (after(), timeout_s * 1000))
            if program.buffer:
                seen, cause = "only %s, without its newline" % quoted(program.buffer), "the rest of its line"
            else:
                seen, cause = "nothing", "its output"
            raise Verdict("IDLE", "no complete line within %d ms after %s: received %s; the program is still "
                                  "computing (or waiting for input), or it did not flush %s"
                          % (timeout_s * 1000, after_what(), seen, cause))
        if line is None:
            ended_early()
        deadline = time.monotonic() + timeout_s
        query = QUERY.fullmatch(line)
        if query:
            x, y = int(query.group(1)), int(query.group(2))
        else:
            text = line[:-1] if line.endswith(b"\r") else line
            numbers = [integer(w.decode("latin-1"), -2**31, 2**31 - 1) for w in text.split(b" ")]
            if len(numbers) > 3 or None in numbers:
                raise Verdict("PROTOCOL", "malformed line %s%s" % (quoted(text), after()))
            if len(numbers) == 2 and numbers[0] == 2:
                answer = numbers[1]
                break
            if len(numbers) != 3 or numbers[0] != 1:
                raise Verdict("PROTOCOL", "malformed line %s%s" % (quoted(text), after()))
            x, y = numbers[1], numbers[2]
        if not (1 <= x <= n and 1 <= y <= n):
            raise Verdict("PROTOCOL", "item outside 1..%d in %s" % (n, quoted(line[:-1] if line.endswith(b"\r") else line)))
        queries += 1
        if queries > limit:
            raise Verdict("LIMIT", "query %d exceeds the limit of %d: %s" % (queries, limit, quoted(line[:-1] if line.endswith(b"\r") else line)))
        a, b = values[x - 1], values[y - 1]
        reply = -1 if a < b else 0 if a == b else 1
        replies[(min(x, y), max(x, y))] = reply if x < y else -reply
        last = x, y, reply
        log.line("> ", str(reply))
        program.send(REPLY[reply])

    # After the answer line: its input closed, nothing more may come, and it must end.
    program.close_input(deadline)
    extra = next_line(deadline)
    if extra is not TimeoutError and extra is not None:
        raise Verdict("PROTOCOL", "output after the answer line: %s" % quoted(extra[:MAX_LINE]))
    if program.buffer:
        raise Verdict("PROTOCOL", "output after the answer line: %s" % quoted(program.buffer[:MAX_LINE]))
    returncode = program.wait(min(deadline, run_deadline))
    if returncode is None:
        if time.monotonic() >= run_deadline:
            raise Verdict("TIME", "the run went past the time limit of %g s%s" % (time_limit_s, after()))
        raise Verdict("IDLE", "the solution did not end within %d ms after its answer line" % (timeout_s * 1000))
    return judge_answer(answer, n, replies, queries, returncode, program.undelivered)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                     usage=argparse.SUPPRESS)
    parser.add_argument("-f", dest="file", metavar="CASE", help="the test case to play (default: the example)")
    parser.add_argument("--timeout", metavar="MS", type=int, default=2000,
                        help="how long the program may take for each line, and to end after its answer "
                             "(default 2000)")
    parser.add_argument("--time-limit", metavar="S", type=float, default=10,
                        help="the whole run, in seconds (default 10)")
    parser.add_argument("--transcript", metavar="FILE",
                        help="the whole dialogue to FILE ('-' for stdout): '> ' before each line sent to the "
                             "program, '< ' before each line it wrote")
    parser.add_argument("program", metavar="PROGRAM", help="the program to run")
    # Its arguments are optional: the usage error names only PROGRAM as required.
    parser.add_argument("args", metavar="ARGS", nargs=argparse.REMAINDER, help="its arguments").required = False
    options = parser.parse_args()
    if options.timeout < 1 or not 0 < options.time_limit <= 86400:
        parser.error("--timeout takes at least 1 ms and --time-limit more than 0 and at most 86400 s")
    try:
        text = SAMPLE_CASE if options.file is None else open(options.file, encoding="latin-1", newline="").read()
        limit, values = read_case(text)
    except OSError as e:
        print("testing_tool: %s: %s" % (options.file, e.strerror), file=sys.stderr)
        return 2
    except CaseError as e:
        print("testing_tool: %s: %s" % (options.file or "the example", e), file=sys.stderr)
        return 2
    try:
        log = Transcript(options.transcript)
    except OSError as e:
        print("testing_tool: %s: %s" % (options.transcript, e.strerror), file=sys.stderr)
        return 2
    # An interruption, a closed terminal or a kill: the program is stopped, and a verdict given.
    stopping = [signal.SIGINT, signal.SIGTERM] + ([] if WINDOWS else [signal.SIGHUP])
    for sig in stopping:
        signal.signal(sig, on_signal)
    program = None
    try:
        try:
            program = Program([options.program] + options.args)
        except OSError as e:
            print("testing_tool: cannot run %s: %s" % (options.program, e.strerror or e), file=sys.stderr)
            return 2
        try:
            verdict = referee(program, values, limit, options.timeout / 1000, options.time_limit, log)
        except Verdict as v:
            verdict = v
    except (Interrupted, KeyboardInterrupt) as e:
        sig = e.args[0] if isinstance(e, Interrupted) else signal.SIGINT
        print("testing_tool: interrupted by %s; the program was stopped" % signal.Signals(sig).name, file=sys.stderr)
        return 128 + sig
    finally:
        for sig in stopping:
            signal.signal(sig, signal.SIG_IGN)  # nothing may stop the clean-up halfway
        if program:
            program.stop()
    print(verdict, file=sys.stderr)
    return 0 if verdict.kind == "OK" else 1


if __name__ == "__main__":
    sys.exit(main())
