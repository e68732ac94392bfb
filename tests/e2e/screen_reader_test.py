#!/usr/bin/env python3
"""The Linux panel as a screen reader meets it: on a private session bus with
the accessibility bus and its registry, the screen reader's switch on as Orca
sets it, the program's tree read and driven through AT-SPI (pyatspi) beside
the keyboard (xdotool), its sound captured. Every step waits for what it
waits for (an object, a state, an event, a capture's length), with a limit.

usage: XDG_CONFIG_HOME=DIR dbus-run-session -- python3 screen_reader_test.py SOLVANE SCENARIO   (on a display)
"""
import os
import subprocess
import sys
import tempfile

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sound"))
from play_test import RATE, Capture, Panel, check  # noqa: E402
from sound_server import tone  # noqa: E402
from at_spi import act, await_, switch  # noqa: E402
from orca import Orca  # noqa: E402

# Every control in template order: its role, its name and the states it
# starts with beyond enabled, sensitive, visible and showing (Stop is
# disabled until Play).
FOCUSABLE = {"focusable"}
FIELD = {"focusable", "editable", "single line", "selectable text"}
CONTROLS = [
    ("push button", "再生(P)", FOCUSABLE),
    ("push button", "停止(S)", {"disabled"}),
    ("check box", "Loop", FOCUSABLE | {"checkable"}),
] + [row for track in "123" for row in [
    ("label", track, set()),
    ("entry", track, FIELD | ({"focused"} if track == "1" else set())),
    ("push button", f"参照 {track}", FOCUSABLE),
]] + [
    ("label", "Delay", set()),
    ("label", "(sec)", set()),
    ("entry", "Delay (sec) 2", FIELD),
    ("entry", "Delay (sec) 3", FIELD),
] + [row for column in ("Volume", "Balance") for row in
     [("label", column, set())] + [("slider", f"{column} {track}", FOCUSABLE | {"horizontal"}) for track in "123"]
] + [("label", "Rate(%)", set())] + [
    ("entry", f"Rate(%) {track}", FIELD) for track in "123"
] + [("spin button", f"Rate(%) {track}", {"vertical"}) for track in "123"]


def states(accessible):
    names = {pyatspi.stateToString(s).replace("_", " ") for s in accessible.getState().getStates()}
    return names


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def related(accessible, relation_type):
    """The names of the objects accessible is related to by relation_type."""
    return {target.name for relation in accessible.getRelationSet() if relation.getRelationType() == relation_type
            for target in [relation.getTarget(i) for i in range(relation.getNTargets())]}


def program():
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is not None and app.name == "SOLVANE":
            return app
    return None


class Reader:
    """What a screen reader hears of the program: its objects, and the focus
    events in the order they came."""

    def __init__(self, panel):
        self.panel = panel
        self.focused = []
        self.changes = []  # (event type, source name, details)
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")
        pyatspi.Registry.registerEventListener(self._on_change, "object:text-changed", "object:text-caret-moved",
                                               "object:property-change:accessible-value")
        self.app = await_(program, "the program on the accessibility bus")
        self.dialog = await_(lambda: next((c for c in children(self.app) if c.getRoleName() == "dialog"), None),
                             "the panel in the program's tree")
        self.controls = children(self.dialog)

    def _on_focus(self, event):
        try:
            if event.detail1 == 1 and event.source is not None:
                self.focused.append((event.source.getRoleName(), event.source.name))
        except GLib.Error:
            pass  # an object gone by the time its event is read: a box closed

    def _on_change(self, event):
        self.changes.append((event.type, event.source_name, event.detail1, event.any_data))

    def control(self, role, name):
        return next(c for c in self.controls if c.getRoleName() == role and c.name == name)

    def await_focus(self, role, name, what):
        await_(lambda: (role, name) in self.focused, f"a focus event naming {role} {name!r} ({what})")
        self.focused.clear()

    def act(self, accessible, action_name):
        check(act(accessible, action_name), f"{accessible.name}: {action_name} done")

    def box(self, caption):
        return await_(lambda: next((c for c in children(self.app) if c.getRoleName() == "alert" and c.name == caption),
                                   None), f"an alert named {caption!r}")


def tree(panel, files):
    """Every control's role, name and states against the table; its labels
    related to it; the buttons' key bindings and actions; Loop's state."""
    reader = Reader(panel)
    check(reader.dialog.name == "SOLVANE", f"the panel is a dialog named SOLVANE ({reader.dialog.name!r})")
    await_(lambda: "active" in states(reader.dialog), "the panel active while it has the desktop's focus")
    shown = [(c.getRoleName(), c.name) for c in reader.controls]
    check(shown == [(role, name) for role, name, _ in CONTROLS], f"roles and names in template order: {shown}")
    always = {"visible", "showing"}
    for accessible, (role, name, extra) in zip(reader.controls, CONTROLS):
        expected = always | (extra - {"disabled"}) | (set() if "disabled" in extra else {"enabled", "sensitive"})
        got = states(accessible) - {"focused"} if "focused" not in extra else states(accessible)
        check(got == expected, f"{role} {name!r}: states {sorted(got)}, expected {sorted(expected)}")

    # A label says what it names; a control names the label that is its
    # whole name, and no labels where its name joins several (a screen
    # reader would join them in an order of its own).
    volume2 = reader.control("slider", "Volume 2")
    for label, named in (("Volume", "Volume 1"), ("Volume", "Volume 2"), ("2", "Volume 2"), ("2", "2")):
        check(named in related(reader.control("label", label), pyatspi.RELATION_LABEL_FOR),
              f"the label {label} is a label for {named}")
    for control, labels in ((volume2, set()), (reader.control("entry", "2"), {"2"}),
                            (reader.control("push button", "参照 2"), set())):
        got = related(control, pyatspi.RELATION_LABELLED_BY)
        check(got == labels, f"{control.name} is labelled by {labels or 'no label'} ({got})")
    value = volume2.queryValue()
    check((value.minimumValue, value.maximumValue, value.currentValue, value.minimumIncrement) == (-8, 0, 0, 1),
          "a volume bar's range -8 to 0, at 0, in steps of 1")

    play = reader.control("push button", "再生(P)")
    check(play.queryAction().getKeyBinding(0) == "<Alt>p", "Play's Alt key is its key binding")

    # Where things are drawn, for a magnifier to follow the focus: the panel
    # where X has its window, a control at its place in it.
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", panel.window], check=True,
                              capture_output=True, text=True).stdout
    window = dict(line.split("=") for line in geometry.split())
    panel_box = reader.dialog.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check((panel_box.x, panel_box.y, panel_box.width, panel_box.height) ==
          tuple(int(window[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")), f"the panel's extents are its window's {window}")
    stop_box = reader.control("push button", "停止(S)").queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    check((stop_box.x, stop_box.y, stop_box.width, stop_box.height) == (80, 0, 80, 20),
          f"Stop's extents in the panel, its template's place ({stop_box.x}, {stop_box.y}, {stop_box.width}, "
          f"{stop_box.height})")
    loop = reader.control("check box", "Loop")
    reader.act(loop, "toggle")
    await_(lambda: "checked" in states(loop), "Loop checked through its action")
    panel.keys("alt+l")
    await_(lambda: "checked" not in states(loop), "Loop cleared by its Alt key, read through AT-SPI")
    panel.close()


def focus(panel, files):
    """Tab, the Alt keys and a click move the focus, and each move is reported
    with the object that has it; so are a box's opening and closing."""
    reader = Reader(panel)
    moves = [
        ("Tab", "push button", "参照 1"),  # from the first file's field
        ("Tab", "entry", "2"),
        ("shift+Tab", "push button", "参照 1"),
        ("alt+v", "slider", "Volume 1"),
        ("alt+3", "entry", "3"),
        ("alt+r", "entry", "Rate(%) 1"),
    ]
    for key, role, name in moves:
        panel.keys(key)
        reader.await_focus(role, name, key)
    check(reader.control("slider", "Balance 3").queryComponent().grabFocus(), "focus asked for through AT-SPI")
    reader.await_focus("slider", "Balance 3", "grabFocus")

    # What the user types and where the caret goes are reported as they
    # happen, and so is a bar's new value.
    panel.keys("alt+d", "BackSpace")
    reader.changes.clear()
    panel.type("1.5")
    typed = [("object:text-changed:insert", "Delay (sec) 2", at, text) for at, text in enumerate("1.5")]
    await_(lambda: [c for c in reader.changes if c[0] == "object:text-changed:insert"] == typed,
           f"each character typed reported as inserted ({reader.changes})")
    check(("object:text-caret-moved", "Delay (sec) 2", 3, None) in
          [(t, n, d, None) for t, n, d, _ in reader.changes], "the caret after them reported")
    panel.keys("alt+b", "Left")
    await_(lambda: any(c[0] == "object:property-change:accessible-value" and c[1] == "Balance 1"
                       for c in reader.changes), "the balance bar's new value reported")
    panel.click(100 * 2 + 30, 21 * 2 + 10)
    reader.await_focus("push button", "参照 2", "a click (the file dialog it opens is cancelled)")
    dialog = await_(panel.find_file_dialog, "the file dialog")
    check("active" not in states(reader.dialog), "the panel is not active while the file dialog is open")
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True)
    panel.keys("Escape")
    # (No window manager here gives the panel the focus back.)
    subprocess.run(["xdotool", "windowfocus", "--sync", panel.window], check=True)
    await_(lambda: "active" in states(reader.dialog), "the panel active again after the file dialog")
    reader.await_focus("push button", "参照 2", "the panel holding the keyboard again")

    # A file that cannot be opened: the program's box takes the focus, and
    # gives it back when its button is pressed through AT-SPI.
    file1 = reader.control("entry", "1")
    file1.queryEditableText().setTextContents(os.path.join(files, "missing.wav"))
    panel.keys("alt+p")
    box = reader.box("open")
    reader.await_focus("push button", "OK", "the box opening")
    check("active" not in states(reader.dialog), "the panel is not active under the box")
    message = [c.name for c in children(box) if c.getRoleName() == "label"]
    check(len(message) == 1 and message[0], f"the box's message is readable ({message})")
    reader.act(next(c for c in children(box) if c.getRoleName() == "push button"), "click")
    reader.await_focus("push button", "再生(P)", "the box closing")
    await_(lambda: box not in children(reader.app), "the box gone from the program's tree")
    panel.close()


def heard(panel, files):
    """A file set through the editable text interface and Play pressed
    through its action are heard; a volume bar's value set through AT-SPI
    lowers the sound by its step, 6 dB; the spinner's action steps the rate."""
    reader = Reader(panel)
    path = os.path.join(files, "tone.wav")
    tone(path, 440, 3)
    file1 = reader.control("entry", "1")
    file1.queryEditableText().setTextContents(path)
    await_(lambda: file1.queryText().getText(0, -1) == path, "the field's text read back through AT-SPI")
    text = file1.queryText()
    check(text.caretOffset == len(path), f"the caret after the text set ({text.caretOffset})")
    file1.queryText().setSelection(0, 0, 4)
    await_(lambda: file1.queryText().getSelection(0) == (0, 4), "a selection set through AT-SPI read back")

    reader.act(reader.control("push button", "再生(P)"), "click")
    stop = reader.control("push button", "停止(S)")
    await_(lambda: "enabled" in states(stop), "Stop enabled by Play pressed through AT-SPI")
    await_(lambda: Capture.frames(panel.capture(0)) > 0, "the track to play")
    panel.await_growth(0, 0.5, "sound at full level")
    volume1 = reader.control("slider", "Volume 1")
    volume1.queryValue().currentValue = -1
    await_(lambda: volume1.queryValue().currentValue == -1, "the bar's value set through AT-SPI")
    panel.await_growth(0, 0.5, "sound after the bar moved")
    reader.act(reader.control("push button", "停止(S)"), "click")
    await_(lambda: panel.released(0), "Stop pressed through AT-SPI to release the track")

    c = Capture(panel.capture(0))
    first, last = c.sounding()
    window = RATE // 10
    levels = [Capture.level(c.left, i, i + window) for i in range(first, last - window, window)]
    full = levels[1]
    lowered = [level for level in levels if abs(level - (full - 6)) < 0.5]
    check(len(lowered) >= 3, f"the bar set through AT-SPI lowered the level by 6 dB (from {full:.1f} dB: {levels})")

    rate1 = reader.control("entry", "Rate(%) 1")
    reader.act(reader.control("spin button", "Rate(%) 1"), "increment")
    await_(lambda: rate1.queryText().getText(0, -1) not in ("", "100"), "the spinner's increment to step the rate")
    check(rate1.queryText().getText(0, -1).startswith("105.94"), "a semitone up")
    panel.close()


def unused(program_path, files):
    """With the switch off on a session bus, or with no session bus, the
    program stays off the accessibility bus and prints nothing; switched on
    while it runs, the program comes onto the bus."""
    switch(False)
    for what, settings in (("the switch off", {}),
                           ("no session bus", {"DBUS_SESSION_BUS_ADDRESS": "", "XDG_RUNTIME_DIR": files})):
        with tempfile.TemporaryFile() as errors:
            panel = Panel(program_path, files, errors=errors, **settings)
            check(program() is None, f"{what}: the program is not on the accessibility bus")
            if settings == {}:
                switch(True)
                app = await_(program, "the program on the bus once a screen reader is switched on")
                await_(lambda: any(c.name == "SOLVANE" for c in children(app)), "its panel in its tree")
                switch(False)
            panel.close()
            errors.seek(0)
            printed = errors.read().decode(errors="replace")
            check(printed == "", f"{what}: the program printed nothing ({printed!r})")


# A walk through the whole panel with the keyboard, as a user of Orca walks
# it, and what Orca says for each step: a field with its text, a bar's value
# in words (down to the volume's left end), a box's message and its button.
MISSING = "/nope.wav"
WALK = [
    ("Tab", ["参照 1 push button."]),
    ("shift+Tab", [f"1 entry {MISSING} selected."]),
    ("alt+2", ["2 entry."]),
    ("alt+d", ["Delay (sec) 2 entry."]),
    ("Tab", ["Delay (sec) 3 entry."]),
    ("alt+v", ["Volume 1 horizontal slider 0 dB."]),
    ("Left", ["-6 dB"]),
    ("Prior", ["-24 dB"]),
    ("Prior", ["-42 dB"]),
    ("Prior", ["-48 dB"]),
    ("alt+b", ["Balance 1 horizontal slider centre."]),
    ("Left", ["right -10 dB"]),
    ("Prior", ["right -40 dB"]),
    ("Next", ["right -10 dB"]),
    ("Next", ["left -20 dB"]),
    ("Tab", ["Balance 2 horizontal slider centre."]),
    ("alt+r", ["Rate(%) 1 entry 100 selected."]),
    ("alt+l", ["Loop check box checked."]),
    ("shift+Tab", ["再生(P) push button."]),
    ("space", ["alert オブジェクトまたは名前が見つからなかった。", "OK push button."]),
    ("Return", ["SOLVANE dialog.", "再生(P) push button."]),
    ("alt+l", ["Loop check box not checked."]),
]


def spoken(program_path, files):
    """What Orca says, step by step, for the walk: exactly the table's
    words, nothing said twice for one step."""
    switch(True)
    orca = Orca()
    panel = Panel(program_path, files)
    try:
        opening = orca.await_spoken(2, "Orca to speak the panel as it opens")
        check(opening == ["SOLVANE dialog.", "1 entry."], f"the panel and its focus spoken as it opens: {opening}")
        panel.type(MISSING)
        heard = []
        for key, expected in WALK:
            before = len(orca.spoken())
            panel.keys(key)
            heard.append((key, orca.await_spoken(before + len(expected), f"Orca to speak after {key}")[before:]))
        wrong = [(key, said, expected) for (key, said), (_, expected) in zip(heard, WALK) if said != expected]
        check(not wrong, "Orca said what the table says at each step; where it did not (key, said, expected): " +
              "; ".join(map(str, wrong)))
        panel.close()
    finally:
        if panel.process.poll() is None:
            panel.process.kill()
        orca.close()


SCENARIOS = {"tree": tree, "focus": focus, "heard": heard}


def main(program_path, scenario):
    files = tempfile.mkdtemp(prefix="solvane-reader-")
    if scenario in ("unused", "spoken"):
        {"unused": unused, "spoken": spoken}[scenario](program_path, files)
    else:
        switch(True)
        panel = Panel(program_path, files)
        try:
            SCENARIOS[scenario](panel, files)
        finally:
            if panel.process.poll() is None:
                panel.process.kill()
    print(f"passed: {scenario}")


if __name__ == "__main__":
    main(*sys.argv[1:])
