#!/usr/bin/env python3
"""The Linux program end to end: on a virtual display, driven like a user with
xdotool, its sound captured (SOLVANE_AUDIO=capture:DIR) and measured. Each
scenario starts a program of its own; every step waits for what it is
waiting for (a window, a capture reaching a length, a capture closed, a button
shown enabled), with a time limit, and never for a fixed time.

usage: play_test.py SOLVANE ARTIFACT_DIR SCENARIO   (on a display: scripts/virtual-display)
"""
import array
import functools
import glob
import math
import os
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sound"))
from sound_server import await_, evidence_log, fail, tone  # noqa: E402

RATE = 48000
HEADER = 46  # bytes before a capture's samples
CAPTURE_BUFFER = 0.2  # seconds a capture holds before they are heard
# Buttons in the panel's client area, in pixels: x, y, width, height.
PLAY = (0, 0, 80, 20)
VOLUME1_LEFT_ARROW = (151 * 2 + 4, 11 * 2 + 10)
BROWSE1 = (100 * 2 + 30, 11 * 2 + 10)
FILE_DIALOG_TITLE = "再生用にファイルを開く"  # the system's own
SPINNER1_UP_ARROW = (231 * 2 + 10, 11 * 2 + 4)


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


def check(condition, message):
    if not condition:
        fail(message)
    print("ok:", message)


def visible_windows(name):
    """The visible windows whose name matches the pattern."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True,
                          text=True).stdout.split()


def x_focus():
    """The window that holds the X input focus."""
    return subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()


def set_clipboard(text):
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode(errors="surrogateescape"), check=True)


@functools.cache
def spare_keys():
    """The keys the display's keyboard map leaves without a symbol, as it was
    before keyboard_with took them."""
    return [line.split()[1] for line in run("xmodmap", "-pke").splitlines() if line.rstrip().endswith("=")]


def keyboard_with(text):
    """Puts each letter of text that the keyboard lacks on a spare key of its
    own, as a user's layout holds the letters of their script. Otherwise
    xdotool maps such a letter onto a spare key for the moment of its press,
    and a program that reads the press after the map has moved on gets no
    letter: under load one typed name in six lost one."""
    letters = sorted({c for c in text if ord(c) > 0x7E})
    keys = spare_keys()
    assert len(letters) <= len(keys), "more letters to type than spare keys"
    if letters:
        bindings = (f"keycode {key} = U{ord(letter):04X}" for key, letter in zip(keys, letters))
        run("xmodmap", *(arg for binding in bindings for arg in ("-e", binding)))


class Capture:
    """A captured float WAV, stereo at 48 kHz."""

    def __init__(self, path, last_seconds=None):
        """The whole capture, or only its last seconds (a capture holds the
        silence from the program's start on)."""
        with open(path, "rb") as f:
            data = f.read()[HEADER:]
        if last_seconds is not None:
            data = data[-int(last_seconds * RATE) * 8:]
        samples = array.array("f")
        samples.frombytes(data[: len(data) // 8 * 8])
        self.left, self.right = samples[0::2], samples[1::2]

    @staticmethod
    def frames(path):
        return max(0, os.path.getsize(path) - HEADER) // 8 if os.path.exists(path) else 0

    def sounding(self):
        """The first and one past the last frame above -60 dBFS."""
        loud = [i for i in range(len(self.left)) if abs(self.left[i]) > 0.001 or abs(self.right[i]) > 0.001]
        return (loud[0], loud[-1] + 1) if loud else (None, None)

    @staticmethod
    def level(samples, start, end):
        part = samples[start:end]
        power = sum(x * x for x in part) / max(1, len(part))
        return 10 * math.log10(power) if power > 0 else -200.0

    @staticmethod
    def frequency(samples, start, end):
        ups = [i for i in range(start + 1, end) if samples[i - 1] < 0 <= samples[i]]
        return (len(ups) - 1) * RATE / (ups[-1] - ups[0]) if len(ups) > 2 else 0.0


class Panel:
    def __init__(self, program, files, without_gtk=False, errors=None, **settings):
        """Starts the program with these environment settings; without_gtk, in
        a mount namespace where GTK's library cannot be loaded; its stderr to
        errors when given, else to the test's evidence, saying why a file
        failed to play."""
        self.files = files
        self.captures = tempfile.mkdtemp(prefix="solvane-capture-")
        # The file chooser's recent files go to a folder of the test's own.
        env = dict(os.environ, SOLVANE_AUDIO="capture:" + self.captures,
                   XDG_DATA_HOME=tempfile.mkdtemp(prefix="solvane-data-"))
        if errors is None:
            errors = evidence_log("program.log")
            env.update(GST_DEBUG="solvane*:4", GST_DEBUG_NO_COLOR="1")
            print(f"--- {program} {settings or ''}", file=errors, flush=True)
        env.update(settings)
        command = [program]
        if without_gtk:
            libraries = glob.glob("/usr/lib/*/libgtk-3.so.0")
            hide = " && ".join(f"mount --bind /dev/null {library}" for library in libraries)
            command = ["unshare", "--mount", "sh", "-c", f'{hide} && exec "$0"', program]
        self.process = subprocess.Popen(command, env=env, stderr=errors)
        self.window = None
        self.window = self.await_(self.find, "the panel")
        run("xdotool", "windowfocus", "--sync", self.window)

    def await_(self, condition, what, timeout=10.0):
        """Waits for condition() to hold; when the wait runs out, says what
        the display and the program showed."""
        return await_(condition, what, timeout, state=self.state)

    def state(self):
        """The X focus, the visible windows, the program and its captures."""
        focus = x_focus()
        names = {w: subprocess.run(["xdotool", "getwindowname", w], capture_output=True, text=True).stdout.strip()
                 for w in visible_windows(".")}
        code = self.process.poll()
        program = "running" if code is None else f"ended ({code})"
        held = sorted(self.open_captures()) if code is None else []
        return (f"the X focus on {focus}, the panel {self.window}, windows shown {names}; the program {program}; "
                f"captures {sorted(os.listdir(self.captures))}, held open {held}")

    def find(self):
        if self.process.poll() is not None:
            fail(f"the program ended ({self.process.returncode}) before it showed the panel")
        return next(iter(visible_windows("^SOLVANE$")), None)

    def keys(self, *keys):
        run("xdotool", "key", "--delay", "30", *keys)

    def tracks(self, paths, delays):
        """Types the three tracks' files and the delays of tracks 2 and 3."""
        for number, path in enumerate(paths, 1):
            self.field([f"alt+{number}"], path)
        self.field(["alt+d"], delays[0])
        self.keys("Tab", "BackSpace")
        self.type(delays[1])

    def type(self, text):
        keyboard_with(text)
        run("xdotool", "type", "--delay", "5", text)

    def field(self, mnemonic_keys, text):
        """Puts text into the field a mnemonic reaches (its old text selected)."""
        self.keys(*mnemonic_keys)
        self.keys("BackSpace")
        if text:
            self.type(text)

    def click(self, x, y):
        # (No --sync: it waits for the pointer to move, for ever when it is there already.)
        run("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1")

    def clipboard_of_focused_field(self):
        self.keys("ctrl+a", "ctrl+c")
        return run("xclip", "-o", "-selection", "clipboard")

    def shown_enabled(self, button):
        """Whether the button's label is drawn dark, as an enabled one is (a
        disabled one's is grey). The panel draws a change after the event
        that made it, and a part uncovered by a closed window on its Expose:
        await a change rather than check it once."""
        x, y, w, h = button
        pixels = subprocess.run(["import", "-window", self.window, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8",
                                 "gray:-"], check=True, capture_output=True).stdout
        return sum(1 for p in pixels if p < 64) > 10

    def type_into_file1(self, path):
        """Types path into track 1's field."""
        self.field(["alt+1"], path)
        typed = self.clipboard_of_focused_field()
        if typed != path:
            fail(f"{path!r} typed into track 1's field reads {typed!r}")

    def paste_into_file1(self, path):
        set_clipboard(path)
        self.keys("alt+1", "BackSpace", "ctrl+v")

    def browse_into_file1(self, path):
        """Chooses path in the file chooser that track 1's Browse opens and
        waits for it to close."""
        self.open_file_dialog()
        self.gtk_chooser.choose(self, path)
        self.await_(lambda: self.find_window(".") is None, "the file dialog to close")
        # (No window manager here gives the panel the focus back.)
        run("xdotool", "windowfocus", "--sync", self.window)

    @functools.cached_property
    def gtk_chooser(self):
        """GTK's chooser, driven through the accessibility bus (the test runs
        on a session bus of its own, the screen reader's switch on)."""
        from at_spi import GtkChooser
        return GtkChooser()

    def browse_in_fltk_chooser(self, start):
        """Chooses a file in FLTK's chooser (where GTK is missing) by pasting
        the start of its name into the name field (the chooser acts on each
        typed '/') and typing the last letter, for the chooser to complete
        the name."""
        self.open_file_dialog()
        set_clipboard(start[:-1])
        self.keys("ctrl+a", "ctrl+v")
        self.type(start[-1])
        self.keys("Return")
        self.await_(lambda: self.find_window(".") is None, "the file dialog to close")

    def open_file_dialog(self):
        """Clicks track 1's Browse and returns the dialog's window once shown."""
        self.click(*BROWSE1)
        dialog = self.await_(self.find_file_dialog, "the file dialog")
        run("xdotool", "windowfocus", "--sync", dialog)
        return dialog

    def find_file_dialog(self):
        """The file dialog's window once shown, found by the system's title
        (xdotool's name search does not match its Japanese)."""
        for window in visible_windows("."):
            name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout
            if window != self.window and name.strip() == FILE_DIALOG_TITLE:
                return window
        return None

    def find_window(self, name):
        """A visible window other than the panel whose name matches."""
        return next((w for w in visible_windows(name) if w != self.window), None)

    def await_box(self, caption):
        return self.await_(lambda: self.find_window(f"^{caption}$"), f"a box captioned {caption}")

    def close_box(self, box):
        run("xdotool", "windowfocus", "--sync", box)
        self.keys("Return")
        self.await_(lambda: box not in visible_windows("."), "the box to close")
        run("xdotool", "windowfocus", "--sync", self.window)

    def play_track1(self):
        """Plays track 1 to its end and returns the pitch heard."""
        before = set(os.listdir(self.captures))
        self.keys("alt+p")
        path = self.await_(lambda: next((os.path.join(self.captures, f) for f in os.listdir(self.captures)
                                    if f not in before), None), "the track to play")
        serial = int(os.path.basename(path)[5:].split("-")[0])
        self.await_(lambda: self.released(serial), "the track to end")
        c = Capture(path, last_seconds=2)
        first, last = c.sounding()
        return Capture.frequency(c.left, first, last) if first is not None else 0.0

    def capture(self, serial):
        return os.path.join(self.captures, f"graph{serial}-0.wav")

    def open_captures(self):
        """The captures the program holds open: those of graphs not yet released."""
        fds = f"/proc/{self.process.pid}/fd"
        paths = set()
        for fd in os.listdir(fds):
            try:
                paths.add(os.readlink(os.path.join(fds, fd)))
            except OSError:
                pass
        return {p for p in paths if p.startswith(self.captures)}

    def released(self, *serials):
        """True once each graph has played and been released (its capture closed)."""
        paths = [self.capture(s) for s in serials]
        return all(os.path.exists(p) for p in paths) and not (set(paths) & self.open_captures())

    def await_growth(self, serial, seconds, what):
        """Waits until graph serial's capture holds `seconds` more sound time
        that a Stop leaves: beyond its buffer, which a Stop takes away."""
        target = Capture.frames(self.capture(serial)) + int((seconds + CAPTURE_BUFFER) * RATE)
        self.await_(lambda: Capture.frames(self.capture(serial)) >= target, what)

    def close(self):
        # Focus is the panel's again: a dialog that closed before may have
        # left it to no window, and the key would go nowhere.
        run("xdotool", "windowfocus", "--sync", self.window)
        self.keys("Escape")
        code = self.process.wait(10)
        check(code == 0, "Esc closed the panel with exit code 0")


def delays(start, artifacts):
    """Three tracks, with delays of 1.5 and 2 seconds before tracks 2 and 3."""
    panel = start()
    files = panel.files
    panel.tracks([f"{files}/a.wav", f"{files}/b.wav", f"{files}/c.wav"], ["1.5", "2"])
    run("import", "-window", panel.window, f"{artifacts}/linux-panel.png")
    panel.keys("alt+p")
    panel.await_(lambda: panel.released(0, 1, 2), "the end of the last track to reset the panel", 15)
    panel.await_(lambda: panel.shown_enabled(PLAY), "the reset enabled Play")
    starts = [Capture(panel.capture(i)).sounding()[0] / RATE for i in range(3)]
    check(abs(starts[1] - starts[0] - 1.5) < 0.03 + 0.05, f"track 2 starts 1.5 s after track 1 ({starts[1] - starts[0]:.3f})")
    check(abs(starts[2] - starts[0] - 3.5) < 0.03 + 0.1, f"track 3 starts 3.5 s after track 1 ({starts[2] - starts[0]:.3f})")
    panel.close()


def controls(start, artifacts):
    """One long track, with the bars and the spinner used while it plays, each
    change given half a second of sound before the next."""
    panel = start()
    panel.field(["alt+1"], f"{panel.files}/long.wav")
    panel.keys("alt+p")
    panel.await_(lambda: os.path.exists(panel.capture(0)), "the track to play")
    panel.await_growth(0, 0.5, "sound at full level")
    check(not panel.shown_enabled(PLAY), "Play shows disabled while the track plays")
    panel.click(*VOLUME1_LEFT_ARROW)  # -6 dB
    panel.await_growth(0, 0.5, "sound after the volume click")
    panel.keys("alt+b", "Next", "Next", "Next", "Next")  # balance to its right end
    panel.await_growth(0, 0.5, "sound after the balance keys")
    panel.click(*SPINNER1_UP_ARROW)  # a semitone up
    panel.await_growth(0, 0.5, "sound after the spinner click")
    panel.keys("alt+s")
    panel.await_(lambda: panel.released(0), "Stop to release the track")
    panel.await_(lambda: panel.shown_enabled(PLAY), "Stop enabled Play")
    panel.keys("alt+r")
    rate_text = panel.clipboard_of_focused_field()
    check(rate_text == "105.9463094359295354", f"the rate field reads {rate_text}")

    c = Capture(panel.capture(0))
    first, last = c.sounding()
    length = (last - first) / RATE
    check(length < 7, f"Stop silenced the track before its end ({length:.2f} s of 8)")
    window = RATE // 10
    levels = [(Capture.level(c.left, i, i + window), Capture.level(c.right, i, i + window))
              for i in range(first, last - window, window)]
    full = levels[1][0]
    after_volume = [l for l in levels if abs(l[0] - (full - 6)) < 0.5 and abs(l[1] - (full - 6)) < 0.5]
    check(len(after_volume) >= 3, f"the volume click lowered the level by 6 dB (from {full:.1f} dB)")
    silent_left = [i for i, l in enumerate(levels) if l[0] < -80]
    check(len(silent_left) >= 3, "the balance bar at its right end silenced the left channel")
    tail = Capture.frequency(c.right, last - 2 * window, last - window // 2)
    check(abs(tail - 466.16) < 3, f"the spinner raised 440 Hz to {tail:.1f} Hz")
    check(abs(Capture.level(c.right, last - 2 * window, last - window) - (full - 6)) < 0.7,
          "the right channel kept its level")
    panel.close()


def peak_tone(path, seconds):
    """132 whole waves of 440 Hz a 0.3 s, at the capture's rate, from peak to
    peak: the first and last frame of a pass are loud, and passes that meet
    run on unbroken."""
    frames = int(seconds * RATE)
    with wave.open(path, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(2)
        f.setframerate(RATE)
        samples = array.array("h")
        for i in range(frames):
            value = round(16383 * math.cos(2 * math.pi * 440 * i / RATE))
            samples.extend((value, value))
        f.writeframes(samples.tobytes())
    return frames


def loop(start, artifacts):
    """A short track plays again and again, each pass on the frame after the
    last one's, until Loop is cleared; then the pass playing ends whole."""
    panel = start()
    frames = peak_tone(f"{panel.files}/peaks.wav", 0.3)
    panel.field(["alt+1"], f"{panel.files}/peaks.wav")
    panel.keys("alt+l", "alt+p")
    panel.await_(lambda: os.path.exists(panel.capture(6)), "two replays")
    panel.keys("alt+l")
    # Once Loop is cleared no graph plays a file again: when none is open
    # and Play shows enabled, the loop has ended.
    panel.await_(lambda: not panel.open_captures() and panel.shown_enabled(PLAY), "the loop to end once Loop is cleared")
    replays = [s for s in range(0, 300, 3) if os.path.exists(panel.capture(s))]
    check(len(replays) >= 3, f"Loop played the track {len(replays)} times")
    check(len(os.listdir(panel.captures)) == len(replays), "every replay played the one track")
    passes = [Capture(panel.capture(s)).sounding() for s in replays]
    lengths = [end - first for first, end in passes]
    check(all(length == frames for length in lengths), f"every pass whole ({frames} frames): {lengths}")
    seams = [after[0] - before[1] for before, after in zip(passes, passes[1:])]
    check(all(seam == 0 for seam in seams), f"each pass on the frame after the last: frames between, {seams}")
    panel.close()


def names(start, artifacts):
    """Names in every script, typed, pasted and chosen in the file dialog, each
    heard at its own pitch; an old Latin-1 name chosen in the dialog; paths of
    259 and 260 bytes."""
    panel = start()
    folder = os.path.join(panel.files, "names")
    os.makedirs(folder)
    readable = ["Björk café.wav", "Ελληνικά.wav", "Кириллица.wav", "한국어 노래.wav", "简体中文.wav", "🎵 emoji.wav",
                "ｿｰｽ ﾃｽﾄ 日本語.wav", "it's \"quoted\".wav"]
    # The longest path that fits the 260-byte buffers, é taking two bytes.
    deep = os.path.join(folder, "d" * 100, "e" * 100)
    os.makedirs(deep)
    longest = os.path.join(deep, "f" * (259 - len(deep.encode()) - 7) + "é.wav")
    assert len(longest.encode()) == 259
    rows = [(os.path.join(folder, name), 300 + 40 * k) for k, name in enumerate(readable + [longest])]
    for path, hz in rows:
        tone(path, hz, 0.3)

    ways = {"typed": panel.type_into_file1, "pasted": panel.paste_into_file1, "browsed": panel.browse_into_file1}
    for way, put in ways.items():
        for path, hz in rows:
            put(path)
            heard = panel.play_track1()
            check(abs(heard - hz) < 3, f"{way} {os.path.basename(path)[:40]!r}: heard {heard:.1f} Hz of {hz}")

    over = longest[:-len("é.wav")] + "éx.wav"  # one byte more: 260
    assert len(over.encode()) == 260
    tone(over, 300, 0.3)
    panel.type_into_file1(over)
    panel.keys("alt+p")
    box = panel.await_box("open")
    check(box, "260 bytes typed are cut to 259, as any text: that file is not found")
    panel.close_box(box)
    panel.open_file_dialog()
    panel.gtk_chooser.choose(panel, over)
    box = panel.await_box("SOLVANE")
    check(box, "the file dialog says a 260-byte path is too long instead of handing it back cut")
    panel.close_box(box)
    dialog = panel.await_(lambda: panel.find_file_dialog(), "the file dialog to open again")
    run("xdotool", "windowfocus", "--sync", dialog)
    panel.keys("Escape")
    panel.await_(lambda: panel.find_window(".") is None, "the file dialog to close")
    panel.close()

    # An old name whose bytes are not UTF-8, which GTK's chooser shows as of an
    # invalid encoding: chosen in FLTK's, whose name field completes it.
    latin1 = os.path.join(folder.encode(), b"old", b"caf\xe9.wav")
    os.makedirs(os.path.dirname(latin1))
    tone(latin1.decode(errors="surrogateescape"), 700, 0.3)
    panel = start(without_gtk=True)
    panel.browse_in_fltk_chooser(os.path.join(folder, "old", "caf"))
    heard = panel.play_track1()
    check(abs(heard - 700) < 3, f"browsed the Latin-1 name caf\\xe9.wav: heard {heard:.1f} Hz of 700")

    panel.close()


def scale(start, artifacts):
    """The panel follows the desktop's scale: GDK_SCALE, else Xft.dpi from the
    X resources, with SOLVANE_SCALE above both."""
    def size(**settings):
        panel = start(**settings)
        geometry = run("xdotool", "getwindowgeometry", "--shell", panel.window)
        sizes = dict(line.split("=") for line in geometry.split())
        if settings.get("SOLVANE_SCALE") == "2":
            run("import", "-window", panel.window, f"{artifacts}/linux-panel-2x.png")
        panel.close()
        return int(sizes["WIDTH"]), int(sizes["HEIGHT"])

    check(size() == (482, 82), "at 1x the panel is 482 x 82")
    check(size(GDK_SCALE="2") == (964, 164), "GDK_SCALE=2 doubles it")
    run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", "Xft.dpi:\t192\n")
    check(size() == (964, 164), "Xft.dpi 192 doubles it")
    check(size(SOLVANE_SCALE="1") == (482, 82), "SOLVANE_SCALE=1 keeps it at 1x whatever the desktop says")
    run("xprop", "-root", "-remove", "RESOURCE_MANAGER")
    check(size(SOLVANE_SCALE="2") == (964, 164), "SOLVANE_SCALE=2 doubles it")


def box(start, artifacts):
    """A box takes the keyboard when it opens and gives it back to the panel
    when it closes, with no window manager: the first Enter closes it."""
    panel = start()
    panel.type_into_file1(f"{panel.files}/missing.wav")
    panel.keys("alt+p")
    box = panel.await_box("open")
    panel.await_(lambda: x_focus() == box, "the box to take the keyboard")
    panel.keys("Return")
    panel.await_(lambda: box not in visible_windows("."), "the first Enter to close the box")
    panel.await_(lambda: x_focus() == panel.window, "the keyboard back on the panel")
    check(panel.find_window(".") is None, "the box took the keyboard, and its Enter closed it and opened nothing")
    panel.close()


def role(window):
    found = subprocess.run(["xprop", "-id", window, "WM_WINDOW_ROLE"], capture_output=True, text=True).stdout
    return found.split("=", 1)[1].strip().strip('"') if "=" in found else None


def file_dialog(start, artifacts):
    """Browse opens the desktop's file dialog, GTK's here: a path typed in it
    is chosen, Cancel leaves the field as it was, and a track that ends while
    it is open resets the panel. Without GTK, FLTK's chooser opens."""
    panel = start()
    files = panel.files
    tone(f"{files}/a.wav", 440, 0.3)
    tone(f"{files}/short.wav", 550, 0.3)

    panel.type_into_file1("unchanged")
    dialog = panel.open_file_dialog()
    check(role(dialog) == "GtkFileChooserDialog", "Browse opens GTK's file chooser")
    check(run("xdotool", "getwindowname", dialog).strip() == FILE_DIALOG_TITLE, "with the system's title")
    panel.keys("Escape")
    panel.await_(lambda: panel.find_window(".") is None, "Cancel to close the dialog")
    panel.keys("alt+1")
    check(panel.clipboard_of_focused_field() == "unchanged", "Cancel leaves the field as it was")

    panel.browse_into_file1(f"{files}/a.wav")
    panel.keys("alt+1")
    check(panel.clipboard_of_focused_field() == f"{files}/a.wav", "the typed path is the field's text")
    heard = panel.play_track1()
    check(abs(heard - 440) < 3, f"and it plays ({heard:.1f} Hz)")

    panel.type_into_file1(f"{files}/short.wav")
    panel.keys("alt+p")
    playing = panel.await_(lambda: next((f for f in os.listdir(panel.captures) if f.endswith("-0.wav") and
                                   os.path.join(panel.captures, f) in panel.open_captures()), None), "the track to play")
    panel.open_file_dialog()
    serial = int(playing[5:].split("-")[0])
    panel.await_(lambda: panel.released(serial), "the track's end to reset the panel while the dialog is open")
    check(panel.find_window(".") is not None, "the dialog stayed open meanwhile")
    panel.keys("Escape")
    panel.await_(lambda: panel.find_window(".") is None, "the dialog to close")
    panel.await_(lambda: panel.shown_enabled(PLAY), "the panel shows the reset: Play is enabled")
    panel.close()

    panel = start(without_gtk=True)
    dialog = panel.open_file_dialog()
    check(role(dialog) is None and run("xdotool", "getwindowname", dialog).strip() == FILE_DIALOG_TITLE,
          "without GTK, Browse opens FLTK's chooser with the system's title")
    panel.keys("Escape")
    panel.await_(lambda: panel.find_window(".") is None, "the chooser to close")
    panel.close()


SCENARIOS = {"delays": delays, "controls": controls, "loop": loop, "names": names, "scale": scale,
             "file_dialog": file_dialog, "box": box}
# The scenarios that use GTK's file chooser, through the accessibility bus.
ACCESSIBLE = {"names", "file_dialog"}


def main(program, artifacts, scenario):
    os.makedirs(artifacts, exist_ok=True)
    files = tempfile.mkdtemp(prefix="solvane-e2e-")
    tone(f"{files}/a.wav", 440, 1.0)
    tone(f"{files}/b.wav", 660, 1.0)
    tone(f"{files}/c.wav", 880, 1.0)
    tone(f"{files}/long.wav", 440, 8.0)
    tone(f"{files}/short.wav", 440, 0.3)
    if scenario in ACCESSIBLE:
        from at_spi import chooser_opens_in_working_folder, switch
        switch(True)
        chooser_opens_in_working_folder()
    SCENARIOS[scenario](lambda **settings: Panel(program, files, **settings), artifacts)


if __name__ == "__main__":
    main(*sys.argv[1:4])
