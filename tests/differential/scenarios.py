"""The scenarios the differential test plays on both programs, written once:
each step is a label and what a user does (keys, text typed, a click on a
control, a file named by its name in the test's folder), done alike on each
program. The files: tone.wav (3 s), short.wav (0.3 s), damaged.wav (text),
missing.wav (none)."""
from sound_server import await_

AGREE_SECONDS = 3


class Step:
    def __init__(self, label, *actions, seconds=AGREE_SECONDS):
        self.label = label
        self.actions = actions
        self.seconds = seconds  # how long the programs may take to agree

    def act(self, program):
        for action in self.actions:
            action(program)


def keys(*names):
    return lambda program: program.keys(*names)


def typed(text):
    return lambda program: program.type(text)


def typed_path(name):
    return lambda program: program.type(program.path(name))


def click(control, where="middle"):
    """Clicks a control, named as in res/resource.h."""
    return lambda program: program.click(control, where)


def close_boxes(program):
    program.close_boxes()


def until_shown(line, seconds=15):
    """Waits until the program shows line (as "play enabled")."""
    return lambda program: await_(lambda: line in program.state(), f"the {program.name} panel to show {line}",
                                  seconds)


def until_played(times):
    """Waits until the Linux program has started track 1's file this many
    times (its captures count them); the Windows program is given the same
    moment."""
    def wait(program):
        if program.played() is not None:
            await_(lambda: program.played() >= times, f"track 1 to play {times} times", 15)
    return wait


# Each edit field, and the keys that reach it with its text selected.
FIELDS = {"track 1's file": ["alt+1"], "track 2's file": ["alt+2"], "track 3's file": ["alt+3"],
          "track 2's delay": ["alt+d"], "track 3's delay": ["alt+d", "Tab"], "track 1's rate": ["alt+r"],
          "track 2's rate": ["alt+r", "Tab"], "track 3's rate": ["alt+r", "Tab", "Tab"]}


def editing():
    steps = []
    for field, reach in FIELDS.items():
        steps += [Step(f"{field}: reached", keys(*reach)),
                  Step(f"{field}: 45 typed", typed("45")),
                  Step(f"{field}: Left", keys("Left")),
                  Step(f"{field}: x typed", typed("x")),
                  Step(f"{field}: Right", keys("Right")),
                  Step(f"{field}: Home", keys("Home")),
                  Step(f"{field}: y typed", typed("y")),
                  Step(f"{field}: End", keys("End")),
                  Step(f"{field}: z typed", typed("z")),
                  Step(f"{field}: BackSpace", keys("BackSpace")),
                  Step(f"{field}: Left, Left, Delete", keys("Left", "Left", "Delete")),
                  Step(f"{field}: Shift+Home, w typed", keys("shift+Home"), typed("w")),
                  Step(f"{field}: Shift+Left, v typed", keys("End", "shift+Left"), typed("v"))]
    return steps


MNEMONICS = ["1", "2", "3", "d", "v", "b", "r", "l", "l", "s"]


def mnemonics():
    from_play = ["alt+1", "shift+Tab", "shift+Tab"]  # Loop, then Play (Stop is disabled)
    steps = [Step(f"Alt+{m.upper()} from track 1's file", keys("alt+1", f"alt+{m}")) for m in MNEMONICS]
    steps += [Step(f"Alt+{m.upper()} from Play", keys(*from_play, f"alt+{m}")) for m in MNEMONICS]
    # A button takes no characters: a letter alone is its mnemonic.
    steps += [Step(f"{m.upper()} alone from Play", keys(*from_play, m)) for m in MNEMONICS]
    steps += [Step("Alt+X, no one's mnemonic, from Play", keys(*from_play, "alt+x")),
              Step("Alt+P from track 1's file, with no file", keys("alt+1", "alt+p"))]
    return steps


# The rate field's text and the spinner's arrow: the rate arithmetic's cases.
SPINS = [("100", "top"), ("100", "bottom"), ("", "top"), ("0", "top"), ("0", "bottom"), ("1", "bottom"),
         ("abc", "top"), ("50.5", "top"), ("99.9", "bottom"), ("200", "top"), ("400", "top"), ("1e3", "top"),
         ("-5", "bottom"), ("-5", "top"), ("100abc", "top"), (" 100", "top"), ("0.000001", "bottom"),
         ("99999999999999999999", "top"), ("105.9463094359295354", "bottom"), ("1.5e-3", "top")]


def spinners():
    steps = [Step(f"rate {text!r}, spinner {arrow}", keys("alt+r", "BackSpace"), *([typed(text)] if text else []),
                  click("IDC_RATESPIN1", arrow)) for text, arrow in SPINS]
    steps += [Step("spinner 1 up twice", click("IDC_RATESPIN1", "top"), click("IDC_RATESPIN1", "top")),
              Step("track 2's spinner up", click("IDC_RATESPIN2", "top")),
              Step("track 3's spinner down", click("IDC_RATESPIN3", "bottom"))]
    return steps


BAR_KEYS = ["Right", "Right", "Left", "End", "Home", "Next", "Next", "Prior", "Down", "Up", "Left"]


def bars():
    steps = []
    for bar, reach in [("volume 1", ["alt+v"]), ("volume 3", ["alt+v", "Tab", "Tab"]), ("balance 1", ["alt+b"]),
                       ("balance 2", ["alt+b", "Tab"])]:
        steps.append(Step(f"{bar}: reached", keys(*reach)))
        steps += [Step(f"{bar}: {key}", keys(key)) for key in BAR_KEYS]
    return steps


SCENARIOS = {
    "starting state": [Step("started")],
    "Tab and Shift+Tab": [Step(f"Tab {n}", keys("Tab")) for n in range(1, 21)] +
                         [Step(f"Shift+Tab {n}", keys("shift+Tab")) for n in range(1, 21)],
    "mnemonics": mnemonics(),
    "Enter and Esc": [Step("Enter in track 1's file", keys("alt+1", "Return")),
                      Step("Enter on Loop", keys("alt+1", "shift+Tab", "Return")),
                      Step("Space on Loop", keys("space")),
                      Step("Enter on Play, with no file", keys("shift+Tab", "Return")),
                      Step("Esc", keys("Escape"))],
    "typing and editing": editing(),
    "Ctrl+A": [Step("abc typed", keys("alt+1"), typed("abc")),
               Step("Home, Ctrl+A, x typed", keys("Home", "ctrl+a"), typed("x")),
               Step("the field's text replaced", keys("alt+1"), typed("same"))],
    "spinners": spinners(),
    "bars by keyboard": bars(),
    "Play and Stop": [Step("track 2's file typed", keys("alt+2"), typed_path("tone.wav")),
                      Step("Play clicked", click("IDC_PLAY")),
                      Step("Stop clicked", click("IDC_STOP")),
                      Step("Alt+P", keys("alt+p")),
                      Step("Alt+S", keys("alt+s")),
                      Step("Alt+P in track 2's file", keys("alt+2", "alt+p")),
                      Step("the track's end", until_shown("play enabled")),
                      Step("Esc", keys("Escape"))],
    "missing file": [Step("typed", keys("alt+1"), typed_path("missing.wav")),
                     Step("Play", keys("alt+p")),
                     Step("any box closed", close_boxes, until_shown("play enabled"))],
    "damaged file": [Step("typed", keys("alt+1"), typed_path("damaged.wav")),
                     Step("Play", keys("alt+p")),
                     Step("the box closed", close_boxes, until_shown("play enabled"))],
    "Loop": [Step("a short file", keys("alt+1"), typed_path("short.wav")),
             Step("Loop ticked", keys("alt+l")),
             Step("Play", keys("alt+p")),
             Step("replayed", until_played(4)),
             Step("Loop cleared", keys("alt+l"), until_shown("play enabled"))],
}

# The differences that are meant, by scenario and step: the facts that may
# differ there, and why.
INTENDED = {
    ("missing file", "Play"): (
        ["box", "focus"],
        "Wine's DirectShow answers a missing file with a code outside the status table, so the Windows program "
        "under Wine shows no box; ours answers VFW_E_NOT_FOUND, whose text the box shows"),
    ("damaged file", "Play"): (
        ["box"],
        "a text file named .wav: GStreamer finds no media type in it (\"このファイルのメディア タイプが認識されない。\"), "
        "Wine's DirectShow finds no filters to render it (the cannot-render text); both are the status table's"),
    ("Ctrl+A", "Home, Ctrl+A, x typed"): (
        ["text IDC_FILE1"],
        "Ctrl+A selects all in a Linux field, as Linux users expect; a Windows edit of this age ignores it"),
}
