"""The program's start with a screen reader's switch on (its session bus, the
accessibility bus and registry answering, the program putting its panel on
it), beside the same start with the switch off on the same bus, and with no
session bus at all."""
import os
import signal
import subprocess
import tempfile
import time


class SessionBus:
    """A private session bus; services it starts (the accessibility bus and
    its registry) end with it, and keep their settings in a folder of its own."""

    def __enter__(self):
        settings = dict(os.environ, XDG_CONFIG_HOME=tempfile.mkdtemp(prefix="solvane-bench-settings-"))
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=settings,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                       start_new_session=True)
        self.address = self.daemon.stdout.readline().strip()
        return self

    def env(self, base):
        return dict(base, DBUS_SESSION_BUS_ADDRESS=self.address)

    def switch(self, on):
        """The screen reader's switch, as Orca sets it."""
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                        "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                        "<true>" if on else "<false>"], env=self.env(os.environ), check=True, capture_output=True)

    def __exit__(self, *exc):
        os.killpg(self.daemon.pid, signal.SIGTERM)
        self.daemon.wait()
        time.sleep(0.2)  # its activated services notice the bus gone


def starts(startup, build, env):
    """Start-to-panel times: with the switch on; off on the same bus."""
    with SessionBus() as bus:
        bus.switch(True)
        on = startup([f"{build}/solvane"], bus.env(env), "^SOLVANE$")
        bus.switch(False)
        off = startup([f"{build}/solvane"], bus.env(env), "^SOLVANE$")
    return on, off
