#!/usr/bin/env python3
"""The Linux program and the Windows program under Wine, side by side, driven
alike with xdotool, each on a virtual display of its own: on one display, a
box that takes the keyboard as it opens took the keys meant for the other
program. Wine is an independent
implementation of Win32, so the Windows program under it is a second opinion
on what our platform layer should do.

Each scenario (scenarios.py) is a list of steps. A step acts on the Linux
program, then on the Windows program, and then reads what each shows: the
field texts, the focused control, Play and Stop enabled, Loop, the bars'
positions, the boxes open (caption and text) and, once a program has ended,
its exit code. The two must agree within a few seconds of the step, but for
the differences scenarios.INTENDED lists with their reasons; any other fails
the test, naming the scenario, the step and both outcomes.

The Linux program is the program with an observer inside (observed_program),
which answers on a socket; the Windows program is read from outside by
panel_probe.exe, which Wine runs beside it.

usage: differential_test.py OBSERVED_PROGRAM SOLVANE.exe panel_probe.exe [SCENARIO...]
"""
import importlib.machinery
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "sound"))
from sound_server import EVIDENCE, await_, evidence_log, fail, tone, within  # noqa: E402
import scenarios  # noqa: E402

WINE = "/usr/lib/wine/wine64"
VERBOSE = os.environ.get("SOLVANE_DIFFERENTIAL_VERBOSE") == "1"  # print each outcome


def control_ids():
    """The control ids of res/resource.h, by name."""
    with open(os.path.join(HERE, "..", "..", "res", "resource.h")) as f:
        return {name: int(n) for name, n in re.findall(r"#define (IDC_\w+) (\d+)", f.read())}


CONTROL_IDS = control_ids()
CONTROL_NAMES = {n: name for name, n in CONTROL_IDS.items()}


class Display:
    """An X display, and what the test asks of it through xdotool."""

    def __init__(self, name):
        self.env = dict(os.environ, DISPLAY=name)

    def run(self, *args):
        return subprocess.run(args, check=True, capture_output=True, text=True, env=self.env).stdout

    def geometry(self, window):
        """An X window's place and size: X, Y, WIDTH and HEIGHT."""
        values = dict(line.split("=") for line in self.run("xdotool", "getwindowgeometry", "--shell", window).split())
        return {key: int(value) for key, value in values.items() if key != "WINDOW"}

    def focus(self):
        """The X window that has the keyboard focus, if any."""
        return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True,
                              env=self.env).stdout.strip()

    def windows_of(self, pid):
        """The visible X windows of process pid, by their _NET_WM_PID."""
        return subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", "."],
                              capture_output=True, text=True, env=self.env).stdout.split()

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], capture_output=True, env=self.env)


def display_of_its_own():
    """A second virtual display, started as scripts/virtual-display starts
    one; it ends with the test."""
    path = os.path.join(HERE, "..", "..", "scripts", "virtual-display")
    loader = importlib.machinery.SourceFileLoader("virtual_display", path)
    virtual_display = types.ModuleType(loader.name)
    loader.exec_module(virtual_display)
    _server, _pipe, name = virtual_display.start_server(tempfile.TemporaryFile())
    return Display(name)


class Program:
    """A program showing the panel, driven by xdotool and read by its
    observer. Subclasses start the process and its observer, whose requests
    and answers streams carry a line a request and the lines of each answer,
    ended by "end"."""

    def __init__(self, files, process, display):
        self.files = files
        self.process = process
        self.display = display
        self.window = await_(self.find_panel, f"the {self.name} panel", 30)

    def find_panel(self):
        if self.process.poll() is not None:
            fail(f"the {self.name} program ended ({self.process.returncode}) before it showed the panel")
        panels = [w for w in self.display.windows_of(self.process.pid)
                  if self.display.run("xdotool", "getwindowname", w).strip() == "SOLVANE"]
        return panels[0] if panels else None

    def focus(self, window=None):
        self.display.run("xdotool", "windowfocus", "--sync", window or self.window)

    def keys(self, *keys):
        self.focus()
        self.display.run("xdotool", "key", "--delay", "30", *keys)

    def type(self, text):
        self.focus()
        self.display.run("xdotool", "type", "--delay", "20", "--", text)

    def click(self, control, where):
        """Clicks a control, named as in res/resource.h, at its middle or at
        its top or bottom quarter."""
        left, top, right, bottom = self.rects()[CONTROL_IDS[control]]
        x, y = self.client_origin()
        y += {"middle": (top + bottom) // 2, "top": top + (bottom - top) // 4,
              "bottom": bottom - (bottom - top) // 4}[where]
        self.display.run("xdotool", "windowraise", self.window)
        self.focus()
        self.display.run("xdotool", "mousemove", str(x + (left + right) // 2), str(y), "click", "1")

    def close_boxes(self):
        """Presses Enter in each box the program shows, then comes back to
        the panel."""
        for box in [w for w in self.display.windows_of(self.process.pid) if w != self.window]:
            self.focus(box)
            self.display.run("xdotool", "key", "Return")
        self.focus()

    def ask(self, request):
        """The lines of the observer's answer; none once it has gone."""
        try:
            self.requests.write(request + "\n")
            self.requests.flush()
        except OSError:
            return []
        lines = []
        for line in self.answers:
            line = line.rstrip("\r\n")
            if line == "end":
                return lines
            lines.append(line)
        return []

    def rects(self):
        return {int(f[1]): tuple(int(v) for v in f[2:]) for f in
                (line.split() for line in self.ask("rects")) if f[0] == "rect"}

    def state(self):
        """What the program shows, a line a fact; its exit code once ended."""
        lines = self.ask("state") if self.process.poll() is None else []
        if not lines and self.process.poll() is not None:  # ended, perhaps while asked
            return [f"exit {self.process.returncode}"]
        return lines

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class LinuxProgram(Program):
    name = "Linux"

    def __init__(self, observed_program, files, display):
        ours, theirs = socket.socketpair()
        self.captures = tempfile.mkdtemp(prefix="solvane-differential-")
        env = dict(display.env, SOLVANE_OBSERVER=str(theirs.fileno()), SOLVANE_AUDIO="capture:" + self.captures,
                   GST_DEBUG="solvane*:4", GST_DEBUG_NO_COLOR="1")
        with evidence_log("linux-program.log") as errors:
            process = subprocess.Popen([observed_program], env=env, pass_fds=[theirs.fileno()], stderr=errors)
        theirs.close()
        self.requests = self.answers = ours.makefile("rw", encoding="utf-8")
        ours.close()  # the file holds the socket open
        super().__init__(files, process, display)

    def path(self, name):
        return os.path.join(self.files, name)

    def client_origin(self):
        place = self.display.geometry(self.window)
        return place["X"], place["Y"]

    def close(self):
        super().close()
        shutil.rmtree(self.captures)

    def played(self):
        """How many times the program has started track 1's file."""
        return len([f for f in os.listdir(self.captures) if f.endswith("-0.wav")])


class WineProgram(Program):
    name = "Windows"

    def __init__(self, exe, probe, files, env, display):
        self.clicks = 0
        with evidence_log("windows-program.log") as errors:
            process = subprocess.Popen([WINE, exe], env=env, stderr=errors)
        self.probe = subprocess.Popen([WINE, probe, "serve"], env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, encoding="cp932")
        self.requests, self.answers = self.probe.stdin, self.probe.stdout
        super().__init__(files, process, display)

    def path(self, name):
        return "Z:" + os.path.join(self.files, name).replace("/", "\\")

    def focus(self, window=None):
        """Activates the window as a user would, by a click on its caption:
        Wine leaves a window that the X focus comes back to inactive. The
        click alternates between two places, so that two clicks are never
        one double click.

        A box that Wine activated only after the X focus had gone to the
        Linux program (a slow start, on a busy machine) stays active in
        Wine's eyes, so a click on it changes nothing and asks for no X
        focus: that box is given the X focus directly."""
        window = window or self.window
        if self.display.focus() == window:
            return
        place = self.display.geometry(window)
        self.clicks += 1
        x = place["X"] + place["WIDTH"] * (1 + self.clicks % 2) // 3
        self.display.run("xdotool", "windowraise", window)
        self.display.run("xdotool", "mousemove", str(x), str(place["Y"] + 9), "click", "1")
        if not within(lambda: self.display.focus() == window, 3):
            self.display.run("xdotool", "windowfocus", "--sync", window)
        await_(lambda: self.display.focus() == window, "Wine to activate the window", 5)

    def client_origin(self):
        origin = next(line.split() for line in self.ask("rects") if line.startswith("origin"))
        return int(origin[1]), int(origin[2])

    def played(self):
        return None

    def close(self):
        super().close()
        self.probe.kill()
        self.probe.wait()


def wine_environment():
    """The environment of the Wine tests, with their prefix made ready."""
    script = os.path.join(HERE, "..", "wine", "wine_env.sh")
    out = subprocess.run(["bash", "-c", 'source "$0" && ensure_prefix && trap - EXIT && env -0', script],
                         check=True, capture_output=True).stdout
    env = dict(entry.split("=", 1) for entry in out.decode().split("\0") if "=" in entry)
    env["LC_ALL"] = "ja_JP.UTF-8"
    return env


class Comparison:
    def __init__(self, linux, windows, scenario):
        self.programs = (linux, windows)
        self.scenario = scenario
        self.unused = {key for key in scenarios.INTENDED if key[0] == scenario}

    def outcome(self, program):
        """The program's state, its paths and control numbers put in common
        words."""
        text = "\n".join(program.state()).replace(program.path(""), "<files>/")
        text = re.sub(r"^(\w+) (\d+)\b", lambda m: f"{m[1]} {CONTROL_NAMES.get(int(m[2]), m[2])}", text, flags=re.M)
        return text.split("\n")

    def step(self, number, step):
        for program in self.programs:
            step.act(program)
        facts, reason = scenarios.INTENDED.get((self.scenario, step.label), ([], None))
        end = time.monotonic() + step.seconds
        while True:
            linux, windows = (self.outcome(p) for p in self.programs)
            answered = all(o[0].startswith(("focus ", "exit ")) for o in (linux, windows))
            if answered and linux == windows:
                print(f"  {number:3}. {step.label}: same" + (f" {linux}" if VERBOSE else ""))
                return
            if time.monotonic() > end:
                differing = set(linux) ^ set(windows)
                if reason and all(any(line == f or line.startswith(f + " ") for f in facts) for line in differing):
                    print(f"  {number:3}. {step.label}: differs as intended ({reason}):\n"
                          f"       Linux {self.only(linux, windows)}, Windows {self.only(windows, linux)}")
                    self.unused.discard((self.scenario, step.label))
                    return
                self.fail(number, step, linux, windows)
            time.sleep(0.05)

    @staticmethod
    def only(outcome, other):
        return [line for line in outcome if line not in other]

    def fail(self, number, step, linux, windows):
        if EVIDENCE:
            self.programs[0].display.screenshot(os.path.join(EVIDENCE, "linux-screen.png"))
        fail(f"scenario {self.scenario!r}, step {number} ({step.label}): the programs differ\n"
                 f"  Linux:   {self.only(linux, windows)}\n  Windows: {self.only(windows, linux)}")


def main(observed_program, exe, probe, *chosen):
    files = tempfile.mkdtemp(prefix="solvane-differential-files-")
    tone(f"{files}/tone.wav", 440, 3.0)
    tone(f"{files}/short.wav", 440, 0.3)
    with open(f"{files}/damaged.wav", "w") as f:
        f.write("not a sound\n")
    env = wine_environment()
    wine_display, linux_display = Display(os.environ["DISPLAY"]), display_of_its_own()
    started = time.monotonic()
    try:
        for name, steps in scenarios.SCENARIOS.items():
            if chosen and name not in chosen:
                continue
            print(f"{name}:")
            linux = LinuxProgram(observed_program, files, linux_display)
            windows = WineProgram(exe, probe, files, env, wine_display)
            try:
                # Wine activates its window itself, taking the X focus.
                await_(lambda: wine_display.focus() == windows.window,
                       "the Windows program to take the focus at its start")
                comparison = Comparison(linux, windows, name)
                for number, step in enumerate(steps, 1):
                    comparison.step(number, step)
                if comparison.unused:
                    fail(f"the intended differences {sorted(comparison.unused)} did not show")
            finally:
                linux.close()
                windows.close()
    finally:
        subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env)
        shutil.rmtree(files)
    print(f"every scenario agreed in {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    main(*sys.argv[1:])
