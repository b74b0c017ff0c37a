#!/usr/bin/env python3
"""Runs the benchmarks against the reference and reports the figures.

Called by ./bench.sh once the build is done and a desktop (Xvfb, openbox, PulseAudio with a
null sink) is running: DISPLAY, XDG_RUNTIME_DIR and the rest come from the environment.
Every measurement is done by bench/benchx; this script only lays out working directories,
alternates the program and the reference run by run, computes the statistics, prints them
and (in a full run) writes them into bench/README.md between the figure markers.
"""

import argparse
import datetime
import glob
import json
import math
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BEGIN = "<!-- figures: written by ./bench.sh, everything up to the end marker is replaced -->"
END = "<!-- end of figures -->"

# The ratios are to the reference with Widgets + libpulse.
FIRST_PAINT_TARGET = 1.00
CALLGRIND_TARGET = 0.97
MEMORY_TARGET = 1.03
RESPONSE_RATIO_TARGET = 1.20
RESPONSE_MEDIAN_TARGET = 16.7
RESPONSE_P99_TARGET = 33.3
ONSET_TARGET = 3.0
START_CUE_TARGET = 15.0  # ms from the first paint to the start cue
CUE_RUN_MINUTES = 10
PROGRESS_OPEN_TARGET = 100.0
JOURNAL_ANSWERS = 40000  # a year of daily practice
# Cues in silence on a machine without a load generator: at least 1,000 of them.
QUIET_CUE_MINUTES = 8.5
QUIET_P99_TARGET = 4.0
QUIET_MAX_TARGET = 6.0
# The program left alone: it settles for this long (the sound stream rests after 10 s without
# cues or input), then its wake-ups and CPU time are counted for IDLE_SECONDS.
IDLE_SETTLE_SECONDS = 13
IDLE_SECONDS = 30
IDLE_WAKEUPS_TARGET = 8.0
# Cues asked for after a pause longer than the stream's rest, each woken by its answer's keys.
REST_GAP_MS = 12000

FONT_SETUP = "QFontconfigDatabase::populateFontDatabase("
# Inclusive instruction counts picked out of callgrind's profile: what the start-up is made of.
CALLGRIND_SHARES = [
    ("dynamic loader (_dl_start: loading and relocating the libraries)", "_dl_start"),
    ("QApplication constructor (platform plugin, X connection)", "QApplication::QApplication("),
    # Runs once, wherever the font database is first needed; the rows it runs inside show it apart.
    ("font database set-up (QFontconfigDatabase::populateFontDatabase, once a run)", FONT_SETUP),
    ("font matching (QFontDatabasePrivate::findFont)", "QFontDatabasePrivate::findFont("),
    ("the font families listed (QFontDatabase::families)", "QFontDatabase::families("),
    ("text layout (QTextLine::layout_helper)", "QTextLine::layout_helper("),
    ("Qt's translations (QTranslator::load)", "QTranslator::load("),
    ("installFontSubstitutes", "installFontSubstitutes("),
    ("main window constructor (Form3::Form3)", "Form3::Form3("),
    ("  its controls (Form3::createControls)", "Form3::createControls("),
    ("  the start cue decoded (decodeWav; the answer cues wait until after the frame)", "decodeWav("),
    ("font engines (QFontconfigDatabase::setupFontEngine, one per face and size)",
     "QFontconfigDatabase::setupFontEngine("),
    ("sound output (SoundOutput::SoundOutput)", "SoundOutput::SoundOutput("),
    ("  its stream fed at the server's requests (SoundOutput::onWritable)", "SoundOutput::onWritable("),
    ("PulseAudio client thread (pa_mainloop_run; runs on with the wall clock)", "pa_mainloop_run"),
    ("the reference's three cues decoded (decode)", "(anonymous namespace)::decode("),
    ("the reference's stream fed at the server's requests (Sound::write)", "(anonymous namespace)::Sound::write("),
    ("painting (QWidgetRepaintManager::paintAndFlush)", "QWidgetRepaintManager::paintAndFlush("),
]


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, p):
    """Nearest-rank percentile."""
    if not values:
        return float("nan")
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100.0 * len(ordered)))
    return ordered[rank - 1]


def span(values, digits=1):
    if not values:
        return "–"
    return f"{min(values):.{digits}f}–{max(values):.{digits}f}"


def fit_slope(xs, ys):
    n = len(xs)
    if n < 2:
        return 0.0
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx else 0.0


def verdict(value, limit):
    if value <= limit:
        return f"met ({value:.2f} ≤ {limit:.2f})"
    return f"MISSED by {100.0 * (value / limit - 1.0):.0f}% ({value:.2f} > {limit:.2f})"


def verdict_ms(value, limit):
    if value <= limit:
        return f"met ({value:.1f} ms ≤ {limit:.1f} ms)"
    return f"MISSED by {value - limit:.1f} ms ({value:.1f} ms > {limit:.1f} ms)"


class Bench:
    def __init__(self, build, quick):
        self.build = os.path.abspath(build)
        self.quick = quick
        self.benchx = os.path.join(self.build, "bench", "benchx")
        self.programs = {
            "P": ("tsifrokhod", os.path.join(self.build, "tsifrokhod")),
            # The fair reference: decodes the cues and opens a libpulse stream with the program's
            # settings. Every target is against it; "B" is the floor.
            "R": ("reference, Widgets + libpulse", os.path.join(self.build, "bench", "reference_pulse")),
            "B": ("reference, Widgets only", os.path.join(self.build, "bench", "reference_bare")),
            # The same program with the benchmark hooks (bench/reportunderruns.cpp): it writes
            # its sound stream's underruns into $TSIFROKHOD_BENCH_UNDERRUNS when benchx ends it.
            "H": ("tsifrokhod", os.path.join(self.build, "bench", "tsifrokhod_firstpaint")),
        }
        self.firstpaint_build = self.programs["H"][1]
        self.progressopen = os.path.join(self.build, "bench", "progressopen")
        self.sounds = os.path.join(self.build, "run", "sound")
        self.work = tempfile.mkdtemp(prefix="tsifrokhod-bench.")
        self.results = {}
        self.log_lines = []

    def say(self, text=""):
        print(text, flush=True)
        self.log_lines.append(text)

    def workdir(self, name, options="255,1,1,1,99"):
        """A fresh working directory with sound/ and option.dat, as the program expects."""
        path = os.path.join(self.work, name)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        shutil.copytree(self.sounds, os.path.join(path, "sound"))
        with open(os.path.join(path, "option.dat"), "wb") as f:
            f.write(options.encode() + b"\r\n")
        return path

    def benchx_run(self, mode, key, cwd, extra=(), env=None, lines=False):
        program = self.programs[key][1]
        command = [self.benchx, mode, "--cwd", cwd, *extra, "--", program]
        done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=900)
        out = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
        if done.returncode != 0 or not out or "error" in out[-1]:
            raise RuntimeError(f"{' '.join(command)} failed: {done.stdout[-500:]} {done.stderr[-1000:]}")
        time.sleep(0.2)  # let the window manager and the sound server see the program go
        return out if lines else out[-1]

    def rounds(self):
        return (1, 3) if self.quick else (1, 10)

    @staticmethod
    def rotated(order, round_number):
        """The programs of one round, started one place further on each round, so that none
        always runs first, or always right after the same other one."""
        shift = round_number % len(order)
        return order[shift:] + order[:shift]

    # First paint and peak memory, in the same runs.
    def startup(self):
        warm, counted = self.rounds()
        order = ["P", "R", "B"]
        runs = {k: [] for k in order}
        dirs = {k: self.workdir("startup-" + k) for k in order}
        for r in range(warm + counted):
            for k in self.rotated(order, r):
                result = self.benchx_run("startup", k, dirs[k], ["--hold-ms", "1000", "--late-ms", "3000"])
                if r >= warm:
                    runs[k].append(result)
        self.results["startup"] = runs

    # Instructions to the first paint.
    def callgrind(self):
        repeats = 1 if self.quick else 2
        jobs = []
        binaries = {"P": self.firstpaint_build, "R": self.programs["R"][1], "B": self.programs["B"][1]}
        env = dict(os.environ, TSIFROKHOD_BENCH_EXIT_AFTER_PAINT="1")
        for i in range(repeats):
            for k, binary in binaries.items():
                cwd = self.workdir(f"callgrind-{k}-{i}")
                out = os.path.join(cwd, "callgrind.out")
                # A profile per thread (out-01 is the main thread's), so that the main thread is
                # counted on its own too.
                command = ["valgrind", "--tool=callgrind", "--separate-threads=yes", f"--callgrind-out-file={out}",
                           binary]
                jobs.append((k, i, out, subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                                                        stderr=subprocess.DEVNULL)))
        counts = {k: [] for k in binaries}
        main_counts = {k: [] for k in binaries}
        shares = {}
        for k, i, out, process in jobs:
            process.wait(timeout=900)
            threads = sorted(glob.glob(glob.escape(out) + "-[0-9]*"))
            totals = [self.callgrind_total(t) for t in threads]
            if not totals or None in totals:
                raise RuntimeError(f"no instruction count in {out}-*")
            counts[k].append(sum(totals))
            main_counts[k].append(totals[0])
            if i == 0:
                shares[k] = {}
                for thread in threads:
                    for key, count in self.callgrind_shares(thread).items():
                        shares[k][key] = shares[k].get(key, 0) + count
                shares[k]["holding the font set-up"] = self.callers_holding(threads[0], FONT_SETUP)
        self.results["callgrind"] = {"counts": counts, "main_counts": main_counts, "shares": shares}

    @staticmethod
    def callgrind_total(out):
        with open(out) as f:
            for line in f:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
        return None

    @staticmethod
    def callgrind_shares(out):
        annotate = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                                  capture_output=True, text=True).stdout
        found = {}
        pattern = re.compile(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)$")
        for line in annotate.splitlines():
            m = pattern.match(line)
            if not m:
                continue
            count = int(m.group(1).replace(",", ""))
            text = m.group(2)
            function = text.split(":", 1)[1] if ":" in text else text
            for _, name in CALLGRIND_SHARES:
                if function.startswith(name):
                    found[name] = max(found.get(name, 0), count)
        return found

    @staticmethod
    def callers_holding(out, name):
        """The rows of CALLGRIND_SHARES that the function `name` runs inside (it runs once): its
        callers up the call tree, through the calls that carry its whole cost."""
        annotate = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller", "--threshold=100", out],
                                  capture_output=True, text=True).stdout
        pattern = re.compile(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+([<*])\s+(.*)$")
        callers = {}  # function -> [(caller, cost of its calls to it)]
        pending = []
        for line in annotate.splitlines():
            m = pattern.match(line)
            if not m:
                pending = []
                continue
            text = re.sub(r"(\s+\(\d+x\))?(\s+\[[^]]*\])?$", "", m.group(3))
            function = text.split(":", 1)[1] if ":" in text else text
            if m.group(2) == "<":
                pending.append((function, int(m.group(1).replace(",", ""))))
            else:
                # One function may have a block per source file its code comes from.
                callers.setdefault(function, []).extend(pending)
                pending = []
        start = next((f for f in callers if f.startswith(name)), None)
        if start is None:
            return []
        own = dict(callers.get(start, []))
        cost = sum(own.values())
        holding, todo = set(), [start]
        while todo:
            function = todo.pop()
            for caller, carried in callers.get(function, []):
                if carried >= 0.99 * cost and caller not in holding:
                    holding.add(caller)
                    todo.append(caller)
        return [key for _, key in CALLGRIND_SHARES
                if key != name and any(f.startswith(key) for f in holding)]

    # Enter to the verdict painted.
    def response(self):
        warm, counted = self.rounds()
        answers = 30 if self.quick else 100
        order = ["P", "R"]
        runs = {k: [] for k in order}
        dirs = {k: self.workdir("response-" + k) for k in order}
        # Every check adds a line to the journal (on by default): a year's journal is there already.
        self.make_journal(dirs["P"])
        for r in range(warm + counted):
            for k in self.rotated(order, r):
                result = self.benchx_run("response", k, dirs[k], ["--answers", str(answers)])
                if r >= warm:
                    runs[k].append(result)
        self.results["response"] = {"answers": answers, "runs": runs}

    def make_journal(self, cwd):
        subprocess.run([self.progressopen, "--make-journal", cwd, "--answers", str(JOURNAL_ANSWERS)], check=True,
                       timeout=120)

    # The progress window over a year of journal, and the cost of one journal line.
    def progress_window(self):
        cwd = self.workdir("progress")
        done = subprocess.run([self.progressopen, "--cwd", cwd, "--answers", str(JOURNAL_ANSWERS),
                               "--runs", "5" if self.quick else "20"], capture_output=True, text=True, timeout=600)
        if done.returncode != 0 or not done.stdout.strip():
            raise RuntimeError(f"progressopen failed: {done.stdout[-500:]} {done.stderr[-1000:]}")
        self.results["progress"] = json.loads(done.stdout.splitlines()[-1])

    # Enter to the cue in the recording.
    def onset(self):
        warm, counted = self.rounds()
        cues = 5 if self.quick else 10
        calibrations = [self.calibrate()]
        order = ["P", "R"]
        runs = {k: [] for k in order}
        dirs = {k: self.workdir("onset-" + k) for k in order}
        extra = ["--cues", str(cues), "--gap-ms", "450"]
        for r in range(warm + counted):
            for k in self.rotated(order, r):
                result = self.benchx_run("onset", k, dirs[k], extra)
                if r >= warm:
                    runs[k].append(result)
        calibrations.append(self.calibrate())
        self.results["onset"] = {"cues": cues, "runs": runs, "calibrations": calibrations}

    # The start cue: the first paint to the start cue's first sample, one start a run.
    def start_cue(self):
        warm, counted = self.rounds()
        order = ["P", "R"]
        runs = {k: [] for k in order}
        dirs = {k: self.workdir("startcue-" + k) for k in order}
        for r in range(warm + counted):
            for k in self.rotated(order, r):
                result = self.benchx_run("startcue", k, dirs[k])
                if r >= warm:
                    runs[k].append(result)
        self.results["start_cue"] = runs

    def calibrate(self):
        done = subprocess.run([self.benchx, "calibrate", "--clicks", "10" if self.quick else "20"],
                              capture_output=True, text=True, timeout=120)
        result = json.loads(done.stdout.splitlines()[-1]) if done.stdout.strip() else {"error": done.stderr}
        if "error" in result:
            raise RuntimeError("calibration failed: " + result["error"])
        time.sleep(0.2)
        return result

    def with_underruns(self, mode, cwd, extra, lines=False):
        """A run of the program's benchmark build; its result and its stream's underruns."""
        report = os.path.join(cwd, "underruns.txt")
        env = dict(os.environ, TSIFROKHOD_BENCH_UNDERRUNS=report)
        result = self.benchx_run(mode, "H", cwd, extra, env=env, lines=lines)
        with open(report) as f:
            underruns = int(f.read().strip() or -1)
        return result, underruns

    # Ten thousand checks in one run.
    def drill(self):
        checks = 2000 if self.quick else 10000
        block = checks // 10
        blocks = {}
        underruns = {}
        for k in ("P", "R"):
            cwd = self.workdir("drill-" + k, "255,1,1,1,0")
            extra = ["--checks", str(checks), "--block", str(block)]
            if k == "P":
                blocks[k], underruns[k] = self.with_underruns("drill", cwd, extra, lines=True)
            else:
                blocks[k] = self.benchx_run("drill", k, cwd, extra, lines=True)
        self.results["drill"] = {"checks": checks, "block": block, "blocks": blocks, "underruns": underruns}

    # Minutes of cues, each in silence, while stress-ng keeps every core busy.
    def cue_run(self):
        minutes = 1 if self.quick else CUE_RUN_MINUTES
        workers = os.cpu_count() or 1
        cwd = self.workdir("cues", "255,1,1,1,0")
        base = {"workers": workers, "minutes": minutes}
        try:
            stress = subprocess.Popen(["stress-ng", "--cpu", str(workers), "--quiet"], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        except OSError as error:
            self.results["cue_run"] = dict(base, no_load=f"stress-ng could not be started: {error.strerror}")
            return
        try:
            time.sleep(2)  # every worker running
            running = self.load_workers(stress)
            if not running:
                status = stress.poll()
                why = f"stress-ng ended with status {status}" if status is not None else "stress-ng runs no worker"
                self.results["cue_run"] = dict(base, no_load=why)
                return
            result, underruns = self.with_underruns("cues", cwd, ["--minutes", str(minutes), "--gap-ms", "450"])
            left = self.load_workers(stress)
        finally:
            stress.terminate()
            stress.wait(timeout=60)
        result.update(base, underruns=underruns, load_at_start=running, load_at_end=left)
        self.results["cue_run"] = result

    @staticmethod
    def load_workers(stress):
        """How many worker processes the load generator runs (0 once it has ended)."""
        if stress.poll() is not None:
            return 0
        count = 0
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    # pid (comm) state ppid ...: the name may hold blanks, the fields after it do not
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == stress.pid:
                count += 1
        return count

    # Minutes of cues, each in silence, with no load generator running.
    def quiet_cue_run(self):
        minutes = 1 if self.quick else QUIET_CUE_MINUTES
        cwd = self.workdir("quiet-cues", "255,1,1,1,0")
        result, underruns = self.with_underruns("cues", cwd, ["--minutes", str(minutes), "--gap-ms", "450"])
        result["underruns"] = underruns
        result["minutes"] = minutes
        self.results["quiet_cue_run"] = result

    # Cues after pauses longer than the sound stream's rest: the answer's first key wakes it.
    def rest_onset(self):
        cues = 3 if self.quick else 6
        cwd = self.workdir("rest-onset", "255,1,1,1,0")
        result = self.benchx_run("onset", "P", cwd, ["--cues", str(cues), "--gap-ms", str(REST_GAP_MS)])
        self.results["rest_onset"] = {"cues": cues, "result": result}

    # The program left alone: wake-ups (context switches of all its threads) and CPU time.
    def idle(self):
        cwd = self.workdir("idle")
        process = subprocess.Popen([self.programs["P"][1]], cwd=cwd, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            time.sleep(IDLE_SETTLE_SECONDS)
            if process.poll() is not None:
                raise RuntimeError("the program ended while it was left alone")
            ticks = os.sysconf("SC_CLK_TCK")
            before, cpu_before, started = self.thread_switches(process.pid), self.cpu_ticks(process.pid), time.monotonic()
            time.sleep(IDLE_SECONDS)
            after, cpu_after, seconds = self.thread_switches(process.pid), self.cpu_ticks(process.pid), time.monotonic() - started
            sinks = subprocess.run(["pactl", "list", "short", "sinks"], capture_output=True, text=True).stdout
            inputs = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True).stdout
        finally:
            process.terminate()
            process.wait(timeout=30)
        threads = {}
        for tid, (name, count) in after.items():
            if tid in before:
                threads.setdefault(name, 0)
                threads[name] += count - before[tid][1]
        total = sum(threads.values())
        sink_state = next((line.split("\t")[4] for line in sinks.splitlines() if "nullsink" in line and len(line.split("\t")) > 4), "?")
        corked = re.findall(r"Corked: (\w+)", inputs)
        self.results["idle"] = {
            "seconds": seconds,
            "wakeups_per_s": total / seconds,
            "threads": {name: count / seconds for name, count in threads.items()},
            "cpu_percent": 100.0 * (cpu_after - cpu_before) / ticks / seconds,
            "sink_state": sink_state,
            "corked": corked,
        }

    @staticmethod
    def thread_switches(pid):
        """Voluntary + involuntary context switches of each thread: {tid: (name, count)}."""
        found = {}
        base = f"/proc/{pid}/task"
        for tid in os.listdir(base):
            try:
                with open(f"{base}/{tid}/status") as f:
                    fields = dict(line.split(":", 1) for line in f if ":" in line)
            except OSError:
                continue
            count = int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
            found[tid] = (fields["Name"].strip(), count)
        return found

    @staticmethod
    def cpu_ticks(pid):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime + stime of the whole process

    # The report.
    def report(self, command):
        lines = []
        add = lines.append
        name = {k: v[0] for k, v in self.programs.items()}
        cpu = "unknown"
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
        qt = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "qt6-base-dev"], capture_output=True,
                            text=True).stdout.strip()
        warm, counted = self.rounds()
        add(f"Machine: {os.cpu_count()} CPUs (`nproc` {subprocess.run(['nproc'], capture_output=True, text=True).stdout.strip()}), "
            f"{cpu}; {platform.system()} {platform.release()}; Qt {qt}.  ")
        add(f"Date: {datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}.  ")
        add(f"Command: `{command}`" + (" (quick: fewer runs)" if self.quick else "") + ".  ")
        add(f"Each round runs every program once, starting one program further on than the round before; "
            f"{warm} warm-up round, {counted} counted rounds. "
            "Figures are medians with the min–max of the counted runs; a ratio is the program's figure "
            "over the reference's in the same round, pair by pair.")
        add("")

        runs = self.results["startup"]
        paint = {k: [r["first_paint_ms"] for r in v] for k, v in runs.items()}
        hwm = {k: [r["hwm_kb"] / 1024.0 for r in v] for k, v in runs.items()}
        paint_ratio = [p / m for p, m in zip(paint["P"], paint["R"])]
        hwm_ratio = [p / m for p, m in zip(hwm["P"], hwm["R"])]
        add("### Time to first paint (exec → first damage of the window after it is mapped)")
        add("")
        add("| program | median ms | min–max ms | ratio to libpulse reference, median (min–max) |")
        add("|---|---|---|---|")
        for k in ("P", "R", "B"):
            ratios = [p / m for p, m in zip(paint[k], paint["R"])]
            add(f"| {name[k]} | {median(paint[k]):.1f} | {span(paint[k])} | "
                f"{median(ratios):.2f} ({span(ratios, 2)}) |")
        add("")
        add("Pair by pair (tsifrokhod / libpulse reference): " + ", ".join(f"{x:.2f}" for x in paint_ratio) + ".")
        add("")
        add(f"Target ≤ {FIRST_PAINT_TARGET:.2f} × the libpulse reference: **{verdict(median(paint_ratio), FIRST_PAINT_TARGET)}**.")
        add("")

        cg = self.results["callgrind"]
        counts = cg["counts"]
        ratio = median(counts["P"]) / median(counts["R"])
        add("### Instructions from exec to first paint (callgrind, builds that end after the first paint)")
        add("")
        mains = cg["main_counts"]
        main_ratio = median(mains["P"]) / median(mains["R"])
        add("| program | instructions (Ir), all threads, each run | ratio to libpulse reference | "
            "main thread only, each run | ratio to libpulse reference |")
        add("|---|---|---|---|---|")
        for k in ("P", "R", "B"):
            each = ", ".join(f"{c / 1e6:.1f} M" for c in counts[k])
            each_main = ", ".join(f"{c / 1e6:.1f} M" for c in mains[k])
            add(f"| {name[k]} | {each} | {median(counts[k]) / median(counts['R']):.2f} | "
                f"{each_main} | {median(mains[k]) / median(mains['R']):.2f} |")
        add("")
        add(f"Target ≤ {CALLGRIND_TARGET:.2f} × the libpulse reference: all threads **{verdict(ratio, CALLGRIND_TARGET)}**; "
            f"main thread **{verdict(main_ratio, CALLGRIND_TARGET)}**.")
        add("")
        self.report_shares(add, cg["shares"])

        def memory_table(mib):
            add("| program | median MiB | min–max MiB | ratio to libpulse reference, median (min–max) |")
            add("|---|---|---|---|")
            for k in ("P", "R", "B"):
                ratios = [p / m for p, m in zip(mib[k], mib["R"])]
                add(f"| {name[k]} | {median(mib[k]):.1f} | {span(mib[k])} | {median(ratios):.3f} ({span(ratios, 3)}) |")
            add("")

        add("### Peak memory (VmHWM one second after the first paint)")
        add("")
        memory_table(hwm)
        add("Pair by pair (tsifrokhod / libpulse reference): " + ", ".join(f"{x:.3f}" for x in hwm_ratio) + ".")
        add("")
        add(f"Target ≤ {MEMORY_TARGET:.2f} × the libpulse reference: **{verdict(median(hwm_ratio), MEMORY_TARGET)}**.")
        add("")
        late = {k: [r["late_hwm_kb"] / 1024.0 for r in v] for k, v in runs.items()}
        add("### Peak memory three seconds after the first paint (same runs)")
        add("")
        add("Each write to the sound stream holds a block of libpulse's shared memory pool (the "
            "`memfd:pulseaudio` mapping) until the server has played it. The reference writes at every "
            "request, so once its stream goes over to writes of 2–4 ms its pool grows from about 32 KB to "
            "400–600 KB in a step of some 0.3 s. When that happens varies from run to run, between about 0.6 "
            "and 2 s after the start, so a reading one second after the first paint can fall on either side "
            "of the step; this one is after it. The program gathers the requests into writes of 20 ms or "
            "more, and its pool stays at about 120 KB.")
        add("")
        memory_table(late)

        resp = self.results["response"]
        add(f"### Response: Enter → the verdict painted (first damage in the verdict box), "
            f"{resp['answers']} answers a run (9, 9, Enter: always wrong)")
        add("")
        add("| program | median ms | p99 ms | max ms | run medians min–max ms | ratio of run medians, median (min–max) | timeouts |")
        add("|---|---|---|---|---|---|---|")
        pooled = {}
        run_medians = {}
        for k in ("P", "R"):
            pooled[k] = [x for r in resp["runs"][k] for x in r["latency_ms"]]
            run_medians[k] = [median(r["latency_ms"]) for r in resp["runs"][k]]
        for k in ("P", "R"):
            ratios = [p / m for p, m in zip(run_medians[k], run_medians["R"])]
            timeouts = sum(r["timeouts"] for r in resp["runs"][k])
            add(f"| {name[k]} | {median(pooled[k]):.2f} | {percentile(pooled[k], 99):.2f} | {max(pooled[k]):.2f} | "
                f"{span(run_medians[k], 2)} | {median(ratios):.2f} ({span(ratios, 2)}) | {timeouts} |")
        add("")
        add(f"Targets: median < {RESPONSE_MEDIAN_TARGET} ms: **{verdict_ms(median(pooled['P']), RESPONSE_MEDIAN_TARGET)}**; "
            f"p99 < {RESPONSE_P99_TARGET} ms: **{verdict_ms(percentile(pooled['P'], 99), RESPONSE_P99_TARGET)}**; "
            f"median ≤ {RESPONSE_RATIO_TARGET:.2f} × the libpulse reference's: "
            f"**{verdict(median(pooled['P']) / median(pooled['R']), RESPONSE_RATIO_TARGET)}**.")
        add("")

        self.report_onset(add)
        self.report_start_cue(add)
        self.report_cue_run(add)

        ahead = self.playback_offset()
        qr = self.results["quiet_cue_run"]
        onsets_q = qr["onset_ms"]
        clock = [x + ahead for x in onsets_q]
        p99, top = percentile(clock, 99), (max(clock) if clock else float("nan"))
        add(f"### {qr['minutes']:g} minute{'s' if qr['minutes'] != 1 else ''} of cues with no load generator "
            f"(9, 9, Enter every 450–500 ms, each wrong-answer cue in silence; option.dat `255,1,1,1,0`)")
        add("")
        add("| cues | underruns | missed | cues not recorded whole | onset median ms | p99 ms | max ms | "
            "on the playback clock: median ms | p99 ms | max ms |")
        add("|---|---|---|---|---|---|---|---|---|---|")
        add(f"| {qr['cues']} | {qr['underruns']} | {qr['missed']} | {qr['damaged']} | {median(onsets_q):.2f} | "
            f"{percentile(onsets_q, 99):.2f} | {max(onsets_q) if onsets_q else float('nan'):.2f} | "
            f"{median(clock):.2f} | {p99:.2f} | {top:.2f} |")
        add("")
        met = p99 <= QUIET_P99_TARGET and top <= QUIET_MAX_TARGET
        add(f"Target on the playback clock p99 ≤ {QUIET_P99_TARGET:.0f} ms and max ≤ {QUIET_MAX_TARGET:.0f} ms "
            f"over at least 1,000 cues: **{'met' if met else 'MISSED'}** (p99 {p99:.2f} ms, max {top:.2f} ms, "
            f"{qr['cues']} cues{'' if qr['cues'] >= 1000 else ': fewer than 1,000 in this run'}).")
        add("")

        ro = self.results["rest_onset"]
        rest = ro["result"]["onset_ms"]
        add(f"### Cues after a rest ({ro['cues']} answers {REST_GAP_MS / 1000:.0f} s apart, longer than the "
            f"sound stream's 10 s rest; the answer's first key wakes the stream)")
        add("")
        add("| cues | missed | onset median ms | min–max ms | on the playback clock, median ms |")
        add("|---|---|---|---|---|")
        add(f"| {len(rest)} | {ro['result']['missed']} | {median(rest):.2f} | {span(rest, 2)} | {median(rest) + ahead:.2f} |")
        add("")
        add(f"Target median ≤ {ONSET_TARGET:.0f} ms on the playback clock: "
            f"**{verdict_ms(median(rest) + ahead, ONSET_TARGET)}**.")
        add("")

        idle = self.results["idle"]
        add(f"### Left alone ({IDLE_SETTLE_SECONDS} s after the start, then {idle['seconds']:.0f} s counted; "
            f"no input, no cue after the start cue)")
        add("")
        add("| wake-ups per second (all threads) | CPU % of one core | by thread, wake-ups per second | sink | stream |")
        add("|---|---|---|---|---|")
        by_thread = ", ".join(f"{name} {rate:.1f}" for name, rate in sorted(idle["threads"].items(), key=lambda x: -x[1])
                              if rate >= 0.05)
        add(f"| {idle['wakeups_per_s']:.1f} | {idle['cpu_percent']:.2f} | {by_thread} | {idle['sink_state']} | "
            f"{'corked' if idle['corked'] and all(c == 'yes' for c in idle['corked']) else 'playing'} |")
        add("")
        add(f"Target ≤ {IDLE_WAKEUPS_TARGET:.0f} wake-ups per second for the whole program: "
            f"**{'met' if idle['wakeups_per_s'] <= IDLE_WAKEUPS_TARGET else 'MISSED'} "
            f"({idle['wakeups_per_s']:.1f})**. Wake-ups are the voluntary and involuntary context switches "
            f"of every thread, from `/proc/PID/task/*/status`; CPU is utime + stime from `/proc/PID/stat`.")
        add("")

        dr = self.results["drill"]
        add(f"### {dr['checks']:,} checks in one run (keypad 9, keypad 9, Enter; option.dat `255,1,1,1,0`, "
            f"so no series ends and no results window opens; the cues stay on)")
        add("")
        summary = {}
        for k in ("P", "R"):
            blocks = dr["blocks"][k]
            add(f"{name[k]}:")
            add("")
            add("| checks | VmRSS MiB | VmHWM MiB | Enter → verdict median ms | p99 ms | max ms | seconds | timeouts |")
            add("|---|---|---|---|---|---|---|---|")
            for b in blocks:
                if b["checks"] == 0:
                    add(f"| 0 | {b['rss_kb'] / 1024:.2f} | {b['hwm_kb'] / 1024:.2f} | | | | | |")
                    continue
                lat = b["latency_ms"]
                add(f"| {b['checks']:,} | {b['rss_kb'] / 1024:.2f} | {b['hwm_kb'] / 1024:.2f} | {median(lat):.2f} | "
                    f"{percentile(lat, 99):.2f} | {max(lat):.2f} | {b['seconds']:.1f} | {b['timeouts']} |")
            add("")
            counted_blocks = [b for b in blocks if b["checks"] > 0]
            xs = [b["checks"] / 1000.0 for b in counted_blocks]
            rss = [b["rss_kb"] for b in counted_blocks]
            med = [median(b["latency_ms"]) for b in counted_blocks]
            summary[k] = (rss[-1] - rss[0], fit_slope(xs, rss), med[0], med[-1], fit_slope(xs, med))
        add(f"- tsifrokhod's sound stream ran dry {dr['underruns']['P']} times during the {dr['checks']:,} checks "
            f"(underruns).")
        for k in ("P", "R"):
            grow, slope, first, last, mslope = summary[k]
            add(f"- {name[k]}: VmRSS from the first block to the last {grow:+d} KiB "
                f"(fitted {slope:+.1f} KiB per 1,000 checks); block median response {first:.2f} → {last:.2f} ms "
                f"(fitted {mslope:+.3f} ms per 1,000 checks).")
        add("")
        lines += self.progress_report()
        return lines

    def report_shares(self, add, shares):
        name = {k: v[0] for k, v in self.programs.items()}
        add("Where the instructions go (inclusive counts, millions; the rows nest, so they do not add up):")
        add("")
        add(f"| where | {name['P']} | {name['R']} | {name['B']} |")
        add("|---|---|---|---|")

        def cell(k, key):
            value = shares.get(k, {}).get(key)
            if not value:
                return "–"
            setup = shares[k].get(FONT_SETUP, 0)
            if key in shares[k].get("holding the font set-up", []):
                return f"{(value - setup) / 1e6:.1f} + set-up"
            return f"{value / 1e6:.1f}"

        for label, key in CALLGRIND_SHARES:
            if not any(shares.get(k, {}).get(key) for k in ("P", "R", "B")):
                continue
            add(f"| {label} | " + " | ".join(cell(k, key) for k in ("P", "R", "B")) + " |")
        add("")
        add("The font database is set up once a run, inside whatever first needs it: "
            + "; ".join(f"{name[k]} inside " + (", ".join(f"`{key.rstrip('(')}`" for key in shares[k]
                                                           .get("holding the font set-up", [])) or "none of the rows")
                        for k in ("P", "R", "B") if k in shares)
            + ". A row marked \"+ set-up\" holds it: its figure is the row's count without it, so that the "
            "rows compare across the programs.")
        add("")

    def playback_offset(self):
        """From the monitor's recording to the server's playback clock, in ms (the onset run's calibrations)."""
        return -median([x for c in self.results["onset"]["calibrations"] for x in c["due_to_monitor_ms"]])

    def report_onset(self, add):
        on = self.results["onset"]
        cals = on["calibrations"]
        ahead = self.playback_offset()
        add(f"### Cue onset: Enter → the first sample of the wrong-answer cue on the server's playback clock, "
            f"{on['cues']} cues a run")
        add("")
        add("| program | on the server's playback clock, median ms | min–max ms | run medians min–max ms | "
            "at the monitor, median ms | missed / noisy |")
        add("|---|---|---|---|---|---|")
        name = {k: v[0] for k, v in self.programs.items()}
        played = {}
        for k in ("P", "R"):
            monitor = [x for r in on["runs"][k] for x in r["onset_ms"]]
            played[k] = [x + ahead for x in monitor]
            run_medians = [median(r["onset_ms"]) + ahead for r in on["runs"][k]]
            missed = sum(r["missed"] for r in on["runs"][k])
            noisy = sum(r["noisy"] for r in on["runs"][k])
            add(f"| {name[k]} | {onset_headline(median(played[k]))} | {span(played[k], 2)} | {span(run_medians, 2)} | "
                f"{median(monitor):.2f} | {missed} / {noisy} |")
        add("")
        writes = [median(c["write_to_monitor_ms"]) for c in cals]
        aheads = [-median(c["due_to_monitor_ms"]) for c in cals]
        first = cals[0]
        sinks = " and ".join(f"{c['sink_latency_ms']:.1f}" for c in cals)
        add(f"Calibration, before and after the runs above: clicks of benchx's own, appended at known times to a "
            f"stream with the program's settings ({first['queue_ms']} ms queued, requests of {first['request_ms']} "
            f"ms, early requests), which runs the sink at "
            f"{sinks} ms as the program's stream does, show in "
            f"the recording {' and '.join(f'{w:.2f}' for w in writes)} ms (medians) after they were written, and "
            f"{' and '.join(f'{a:.2f}' for a in aheads)} ms before the server's playback clock has them due "
            f"(write time + the latency the stream reports). The playback clock is the recording's time plus the "
            f"median of all those, {ahead:.2f} ms: when a device behind a sink with this latency would sound the "
            f"cue. The cue's own lead-in (its first sample above −40 dBFS in the file, "
            f"{on['runs']['P'][0]['cue_lead_ms']:.3f} ms) is subtracted throughout. A median below zero on that "
            f"clock would mean a calibration that does not hold, and is not given as a figure.")
        add("")
        add(f"Target median ≤ {ONSET_TARGET:.0f} ms on the server's playback clock: "
            f"**{onset_verdict(median(played['P']), ONSET_TARGET)}**.")
        add("")

    def report_start_cue(self, add):
        runs = self.results["start_cue"]
        ahead = self.playback_offset()
        name = {k: v[0] for k, v in self.programs.items()}
        add("### Start cue: the first paint → the first sample of the start cue on the server's playback clock, "
            "one start a run")
        add("")
        add("The program loads its sound layer only after its first frame; the reference opens its stream before. "
            "The same calibration as above; the cue's own lead-in is subtracted.")
        add("")
        add("| program | first paint → start cue, median ms | min–max ms | exec → first paint, median ms | missed |")
        add("|---|---|---|---|---|")
        played = {}
        for k in ("P", "R"):
            played[k] = [x + ahead for r in runs[k] for x in r["onset_ms"]]
            missed = sum(r["missed"] for r in runs[k])
            paints = [r["first_paint_ms"] for r in runs[k]]
            # Below zero is no fault here: a cue may start before the window is painted.
            headline = (f"{median(played[k]):.2f}" + (" (before the first paint)" if median(played[k]) < 0 else "")
                        if played[k] else "–")
            add(f"| {name[k]} | {headline} | {span(played[k], 2) if played[k] else '–'} | {median(paints):.1f} | "
                f"{missed} |")
        add("")
        if played["P"]:
            add(f"Target: the start cue begins within {START_CUE_TARGET:.0f} ms of the first frame: "
                f"**{verdict_ms(median(played['P']), START_CUE_TARGET)}** (median; the slowest start "
                f"{max(played['P']):.2f} ms).")
        else:
            add("Target: the start cue begins within 15 ms of the first frame: **not judged, no start cue was heard**.")
        add("")

    def report_cue_run(self, add):
        cr = self.results["cue_run"]
        add(f"### {cr['minutes']} minute{'s' if cr['minutes'] != 1 else ''} of cues under load (`stress-ng --cpu {cr['workers']}`; 9, 9, Enter every "
            f"450–500 ms, each wrong-answer cue in silence; option.dat `255,1,1,1,0`)")
        add("")
        if "no_load" in cr:
            add(f"**Not measured: no load generator was running** ({cr['no_load']}). Cues on an idle machine "
                f"say nothing of this target, so none were played.")
            add("")
            return
        add("| cues | underruns | missed | cues not recorded whole | samples off | longest run off, ms | "
            "onset median ms | onset p99 ms | onset max ms |")
        add("|---|---|---|---|---|---|---|---|---|")
        add(f"| {cr['cues']} | {cr['underruns']} | {cr['missed']} | {cr['damaged']} | {cr['differing_samples']} | "
            f"{cr['longest_run_ms']:.2f} | {median(cr['onset_ms']):.2f} | {percentile(cr['onset_ms'], 99):.2f} | "
            f"{max(cr['onset_ms']) if cr['onset_ms'] else float('nan'):.2f} |")
        add("")
        add(f"The onsets here are at the monitor. stress-ng ran {cr['load_at_start']} workers when the cues began "
            f"and {cr['load_at_end']} when they ended.")
        add("")
        if not cr["load_at_end"]:
            add("**Not judged: the load generator had stopped before the cues ended.**")
        else:
            held = cr["underruns"] == 0 and cr["damaged"] == 0 and cr["missed"] == 0
            add(f"Target no underrun and no gap: **{'met' if held else 'MISSED'}** "
                f"({cr['underruns']} underruns, {cr['damaged']} of {cr['cues']} cues not recorded whole, {cr['missed']} missed).")
        add("")
    def progress_report(self):
        pr = self.results["progress"]
        return [
            f"### The progress window «Успехи» over a year of journal ({pr['answers']:,} answers, "
            f"{pr['bytes'] / 1e6:.1f} MB)",
            "",
            f"Opening (made, journal read and summed up, first paint handed to X), {pr['runs']} runs: median "
            f"{pr['open_ms_median']:.1f} ms ({pr['open_ms_min']:.1f}–{pr['open_ms_max']:.1f} ms); of it reading the "
            f"journal {pr['read_ms']:.1f} ms and summing it up {pr['summarize_ms']:.1f} ms (medians). "
            f"Target ≤ {PROGRESS_OPEN_TARGET:.0f} ms: **{verdict_ms(pr['open_ms_median'], PROGRESS_OPEN_TARGET)}**.",
            "",
            f"One journal line added to it (open, one write, close), 1,000 times: median "
            f"{pr['append_us_median']:.1f} µs, max {pr['append_us_max']:.1f} µs. The response run above adds a line "
            f"at every Enter to a journal of the same size, once the verdict's frame has gone to the X server.",
            "",
        ]

    def print_summary(self, lines):
        self.say("")
        for line in lines:
            self.say(line)


def onset_headline(value):
    """An onset on the playback clock as a table's headline: never one below zero."""
    return f"{value:.2f}" if value >= 0 else "below zero: the calibration does not hold"


def onset_verdict(value, limit):
    if value < 0:
        return "not judged: below zero, the calibration does not hold"
    return verdict_ms(value, limit)


def write_readme(lines):
    path = os.path.join(HERE, "README.md")
    with open(path) as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        raise RuntimeError("bench/README.md has lost its figure markers")
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w") as f:
        f.write(head + BEGIN + "\n\n" + "\n".join(lines) + "\n" + END + tail)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--command", default="./bench.sh")
    args = parser.parse_args()

    bench = Bench(args.build, args.quick)
    started = time.monotonic()
    try:
        for title, step in (("first paint and peak memory", bench.startup), ("callgrind", bench.callgrind),
                            ("response", bench.response), ("cue onset", bench.onset),
                            ("start cue", bench.start_cue),
                            ("checks in one run", bench.drill), ("cues under load", bench.cue_run),
                            ("cues with no load", bench.quiet_cue_run), ("cues after a rest", bench.rest_onset),
                            ("left alone", bench.idle), ("progress window", bench.progress_window)):
            print(f"[{time.monotonic() - started:5.0f} s] {title} …", flush=True)
            step()
        lines = bench.report(args.command)
        bench.print_summary(lines)
        if args.quick:
            print("\n(--quick: bench/README.md left as it was)")
        else:
            write_readme(lines)
            print("\nbench/README.md updated.")
        print(f"Took {time.monotonic() - started:.0f} s.")
    finally:
        shutil.rmtree(bench.work, ignore_errors=True)


if __name__ == "__main__":
    main()
