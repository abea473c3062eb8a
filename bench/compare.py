#!/usr/bin/env python3
"""Measures the program and the floor window side by side on the current X display and prints
a table. Run through bench/run.sh, which gives both a display of their own.

usage: compare.py ZELTAK FLOOR [SECONDS]

For each program: exec to first paint and VmRSS (medians over a few starts, the two programs
started in turn), then, in a fresh process per mode (stopped, running, docked), the context
switches of all its threads per second, and under strace the main thread's timer wake-ups
and X round trips per second. A round trip is a write to the X connection after which the main
thread blocks until the server answers; requests the program only sends, and replies collected
without blocking, do not count. Figures only: nothing here passes or fails.
"""

import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

STARTS = 21


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()


def wait_window(pid, timeout=15.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ids = xdotool("search", "--all", "--onlyvisible", "--pid", str(pid), "--name", " - ")
        if ids:
            return ids[0]
        time.sleep(0.05)
    raise SystemExit(f"compare: no window of process {pid} appeared")


def status_field(pid, name, task=None):
    path = f"/proc/{pid}/task/{task}/status" if task else f"/proc/{pid}/status"
    with open(path) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += status_field(pid, "voluntary_ctxt_switches", task)
            total += status_field(pid, "nonvoluntary_ctxt_switches", task)
        except FileNotFoundError:
            pass
    return total


class Program:
    def __init__(self, binary, extra_env=None):
        self.binary = binary
        self.env = dict(os.environ, **(extra_env or {}))

    def start(self, report=True):
        # A runtime folder for each start, so no start finds the previous one's socket; stop()
        # removes it.
        self.runtime = tempfile.mkdtemp(prefix="zeltak-bench-")
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        start = time.monotonic_ns()
        # Only the first-paint report is read; otherwise a full pipe could stall the program.
        self.proc = subprocess.Popen([self.binary], env=self.env, text=True,
                                     stderr=subprocess.PIPE if report else subprocess.DEVNULL)
        return start

    def first_paint(self, start):
        for line in self.proc.stderr:
            if line.startswith("first-paint "):
                return (int(line.split()[1]) - start) / 1e6
        raise SystemExit(f"compare: {self.binary} reported no first paint")

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def startups(binaries):
    """Medians of first paint and RSS for each binary, the starts taken in turn: the machine's
    load drifts, and a block of starts of one program would carry it into the ratio."""
    paints = {b: [] for b in binaries}
    rss = {b: [] for b in binaries}
    programs = {b: Program(b, {"ZELTAK_BENCH_FIRST_PAINT": "1"}) for b in binaries}
    for _ in range(STARTS):
        for binary, program in programs.items():
            t0 = program.start()
            paints[binary].append(program.first_paint(t0))
            wait_window(program.proc.pid)
            time.sleep(1.5)
            rss[binary].append(status_field(program.proc.pid, "VmRSS") / 1024)
            program.stop()
    return {b: (statistics.median(paints[b]), statistics.median(rss[b])) for b in binaries}


def trace_counts(pid, seconds):
    out = tempfile.mktemp(prefix="zeltak-strace-")
    subprocess.run(["timeout", str(seconds), "strace", "-f", "-p", str(pid), "-o", out,
                    "-e", "trace=poll,ppoll,writev,sendmsg,futex"],
                   stderr=subprocess.DEVNULL)
    wakeups = round_trips = 0
    xfd = None
    pending = False
    main = str(pid)
    with open(out) as f:
        for line in f:
            tid, _, call = line.partition(" ")
            call = call.strip()
            if tid != main:
                continue
            m = re.match(r"(writev|sendmsg)\((\d+),", call)
            if m:
                xfd = xfd or m.group(2)
                pending = m.group(2) == xfd
                continue
            if re.match(r"p?poll\(", call) and not re.match(r"poll\(\[\{fd=\d+, events=POLLIN\|POLLOUT\}\], 1", call):
                single = re.match(r"poll\(\[\{fd=(\d+), events=POLLIN\}\], 1, -1", call)
                if pending and single and single.group(1) == xfd:
                    round_trips += 1
                    pending = False
                    continue
                pending = False
                if "= 0 (Timeout)" in call:
                    wakeups += 1
                continue
            if pending and call.startswith("futex(") and "FUTEX_WAIT_BITSET" in call:
                round_trips += 1
                pending = False
    # A timed-out poll that strace split in two shows its result on a "resumed" line.
    with open(out) as f:
        for line in f:
            tid, _, call = line.partition(" ")
            if tid == main and "poll resumed>" in call and "= 0 (Timeout)" in call:
                wakeups += 1
    os.unlink(out)
    return wakeups / seconds, round_trips / seconds


def mode_figures(binary, mode, seconds, target):
    program = Program(binary)
    program.start(report=False)
    window = wait_window(program.proc.pid)
    time.sleep(1.0)
    if mode in ("running", "docked"):
        xdotool("windowactivate", "--sync", window)
        time.sleep(0.3)
        xdotool("key", "--clearmodifiers", "space" if mode == "running" else "ctrl+d")
    time.sleep(0.5)
    # The user works in another window meanwhile: the one a docked strip follows.
    xdotool("windowactivate", "--sync", target)
    time.sleep(2.0)
    pid = program.proc.pid
    before = switches(pid)
    time.sleep(seconds)
    per_second = (switches(pid) - before) / seconds
    wakeups, round_trips = trace_counts(pid, seconds)
    if program.proc.poll() is not None:
        raise SystemExit(f"compare: {binary} ended during the {mode} run "
                         f"(status {program.proc.returncode})")
    if switches(pid) < before:
        raise SystemExit(f"compare: a thread of {binary} ended during the {mode} run")
    program.stop()
    return per_second, wakeups, round_trips


def machine():
    cpu = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"],
                        capture_output=True, text=True).stdout or "?"
    return f"{os.cpu_count()} CPUs, {cpu}, Linux {platform.release()}, Qt {qt}, Xvfb + openbox"


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    zeltak, floor = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    for tool in ("xdotool", "strace"):
        if not shutil.which(tool):
            raise SystemExit(f"compare: {tool} is not installed")
    target = subprocess.Popen(["xterm", "-T", "Editor", "-geometry", "100x30+200+200"],
                              stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 10
        target_window = None
        while not target_window and time.monotonic() < deadline:
            ids = xdotool("search", "--onlyvisible", "--pid", str(target.pid))
            target_window = ids[0] if ids else None
            time.sleep(0.1)
        if not target_window:
            raise SystemExit("compare: xterm did not appear")
        rows = []
        figures = {}
        started = startups([zeltak, floor])
        for name, binary in (("zeltak", zeltak), ("floor", floor)):
            figures[name] = {}
            figures[name]["paint"], figures[name]["rss"] = started[binary]
            for mode in ("stopped", "running", "docked"):
                figures[name][mode] = mode_figures(binary, mode, seconds, target_window)
    finally:
        target.kill()

    def row(label, key, fmt, index=None):
        z = figures["zeltak"][key]
        f = figures["floor"][key]
        if index is not None:
            z, f = z[index], f[index]
        ratio = f"{z / f:.2f}x" if f else "-"
        rows.append((label, fmt.format(z), fmt.format(f), ratio))

    row("exec -> first paint (ms, median)", "paint", "{:.1f}")
    row("RSS after start (MiB, median)", "rss", "{:.1f}")
    for mode in ("stopped", "running", "docked"):
        row(f"context switches/s, {mode}", mode, "{:.1f}", 0)
    for mode in ("stopped", "running", "docked"):
        row(f"timer wake-ups/s, {mode}", mode, "{:.1f}", 1)
    for mode in ("stopped", "running", "docked"):
        row(f"X round trips/s, {mode}", mode, "{:.1f}", 2)

    print(f"machine: {machine()}")
    print(f"{STARTS} starts each; {seconds:g} s per mode")
    width = max(len(r[0]) for r in rows)
    print(f"| {'':{width}} | ZELTAK | floor | ratio |")
    print(f"|{'-' * (width + 2)}|--------|-------|-------|")
    for label, z, f, ratio in rows:
        print(f"| {label:{width}} | {z:>6} | {f:>5} | {ratio:>5} |")


if __name__ == "__main__":
    main()
