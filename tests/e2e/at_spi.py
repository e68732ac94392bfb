"""The accessibility bus as the end-to-end tests use it (pyatspi, Debian's
package, for Debian's Python): the screen reader's switch, waiting while
AT-SPI's events are handled, and GTK's file chooser driven as a screen reader
user drives it."""
import os
import subprocess

import pyatspi
from gi.repository import GLib

from sound_server import await_ as await_polled, fail


def switch(on):
    """The screen reader's switch, as Orca sets it; it starts the accessibility
    bus. (The bus's launcher keeps it in the desktop's settings: a test gives
    its session a settings folder of its own.)"""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                    "<true>" if on else "<false>"], check=True, capture_output=True)


def chooser_opens_in_working_folder():
    """Has GTK's chooser open in the working folder rather than in Recent,
    for the programs the test starts after this: in Recent, GTK 3.24 takes
    the first Open after a location is set only to leave Recent (3 of 4
    tries here), as the first Enter there does. The setting is kept in a key
    file in the test session's own settings folder."""
    folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "glib-2.0", "settings")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "keyfile"), "w") as keyfile:
        keyfile.write("[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n")
    os.environ["GSETTINGS_BACKEND"] = "keyfile"


def handle_events():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def await_(condition, what, timeout=10.0, state=None):
    """Waits for condition() to hold, handling AT-SPI's events meanwhile."""
    def handled():
        handle_events()
        return condition()
    return await_polled(handled, what, timeout, state)


def descendants(accessible):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield child
            yield from descendants(child)


def act(accessible, action_name):
    action = accessible.queryAction()
    index = next(i for i in range(action.nActions) if action.getName(i) == action_name)
    return action.doAction(index)


class GtkChooser:
    """GTK's file chooser, found through the focus events of its objects
    (they are GTK's, not in the program's tree): a path is set as the
    location entry's text and taken with the Open button's action, where
    typed keys would race the entry's inline completion."""

    def __init__(self):
        self.focused = []
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        try:
            if event.detail1 == 1 and event.source is not None:
                self.focused.append(event.source)
        except GLib.Error:
            pass  # an object gone by the time its event is read

    def location_entry(self, panel):
        """Shows the location entry (Ctrl+L, as a user does) and returns it
        once it has the focus."""
        self.focused.clear()
        panel.keys("ctrl+l")

        def entry():
            return next((a for a in self.focused if a.getRoleName() == "text" and
                         a.getState().contains(pyatspi.STATE_EDITABLE)), None)
        return await_(entry, "the file chooser's location entry to take the focus", state=panel.state)

    def choose(self, panel, path):
        """Sets path as the location and presses Open; returns once the
        chooser has acted on it."""
        entry = self.location_entry(panel)
        entry.queryEditableText().setTextContents(path)
        await_(lambda: entry.queryText().getText(0, -1) == path,
               f"the location entry to hold {path!r}", state=lambda: f"it holds {entry.queryText().getText(0, -1)!r}")
        dialog = entry
        while dialog.getRoleName() != "dialog" and dialog.parent is not None:
            dialog = dialog.parent
        buttons = [a for a in descendants(dialog) if a.getRoleName() == "push button"]
        open_button = next((a for a in buttons if a.name == "Open"), None)
        if open_button is None or not act(open_button, "click"):
            fail(f"no Open button to press in {dialog.getRoleName()} {dialog.name!r} "
                 f"(its buttons: {[a.name for a in buttons]})")
