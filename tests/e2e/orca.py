"""Orca, the screen reader a Linux user runs (Debian's package), listening on
the test's session bus with speech and braille off: what it would speak is
read from its debug log, one utterance a line."""
import os
import re
import subprocess
import tempfile

from sound_server import await_, bound_to_test, evidence_log

SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\{")

# Orca writes its debug log through a block buffer; its preferences folder's
# customizations, imported as it starts, make the log flush every line.
CUSTOMIZATIONS = """\
import orca.debug
if orca.debug.debugFile is not None:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""


class Orca:
    def __init__(self):
        preferences = tempfile.mkdtemp(prefix="solvane-orca-")
        with open(os.path.join(preferences, "orca-customizations.py"), "w") as customizations:
            customizations.write(CUSTOMIZATIONS)
        with evidence_log("orca.log", elsewhere=preferences) as log:
            self.log = log.name
        # (With speech on, Orca waits for a speech service that has no sound
        # card to speak through.)
        self.process = subprocess.Popen(
            bound_to_test(["orca", "--replace", "-d", "speech", "-d", "braille", "-u", preferences,
                           "--debug-file", self.log]),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        await_(lambda: "ORCA: Starting registry" in self._text(), "Orca to listen for events", timeout=30)

    def _text(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"Orca ended ({self.process.returncode}); see {self.log}")
        try:
            with open(self.log, errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def spoken(self):
        """Every utterance so far, in order."""
        return SPOKEN.findall(self._text())

    def await_spoken(self, count, what):
        """Waits for count utterances in all, and returns them all."""
        await_(lambda: len(self.spoken()) >= count, what, state=lambda: f"Orca said {self.spoken()}")
        return self.spoken()

    def close(self):
        self.process.terminate()
        self.process.wait()
