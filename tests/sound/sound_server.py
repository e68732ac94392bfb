"""A private PulseAudio server with a null sink, as a desktop session has one
(its socket in a private XDG_RUNTIME_DIR), and a recorder of what it plays:
the sink's monitor read by parec, every read time-stamped."""
import array
import math
import os
import shutil
import subprocess
import tempfile
import threading
import time

RATE = 48000


def await_(condition, what, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise TimeoutError(f"waited {timeout} s for {what}")


class PulseServer:
    def __init__(self):
        self.runtime = tempfile.mkdtemp(prefix="solvane-pulse-")
        self.socket = os.path.join(self.runtime, "pulse", "native")
        self.process = None

    def env(self, base=None):
        """The environment a client of this server runs in."""
        env = dict(base if base is not None else os.environ, XDG_RUNTIME_DIR=self.runtime,
                   HOME=os.path.join(self.runtime, "home"))
        env.pop("PULSE_SERVER", None)
        return env

    def start(self):
        os.makedirs(os.path.join(self.runtime, "home"), exist_ok=True)
        self.log = open(os.path.join(self.runtime, "server.log"), "w")
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no", "--log-target=stderr",
             "--load=module-null-sink sink_name=out rate=48000 channels=2",
             "--load=module-native-protocol-unix auth-anonymous=1"],
            env=self.env(), stdout=self.log, stderr=self.log)
        await_(lambda: self.process.poll() is not None or subprocess.run(
            ["pactl", "info"], env=self.env(), capture_output=True).returncode == 0, "the sound server")
        if self.process.poll() is not None:
            raise RuntimeError("the sound server did not start: " + open(self.log.name).read())
        return self

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process = None

    def close(self):
        self.stop()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


class Recorder:
    """Records the null sink's monitor as 16-bit stereo. reads holds
    (monotonic time, frames recorded so far) after every read."""

    def __init__(self, server):
        self.process = subprocess.Popen(
            ["parec", "--raw", "-d", "out.monitor", "--format=s16le", f"--rate={RATE}", "--channels=2",
             "--latency-msec=10"], env=server.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.data = bytearray()
        self.reads = []
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        # An idle null sink renders ahead of time; its monitor is steady once
        # data comes in at the real rate.
        await_(lambda: self.frames() > RATE * 0.4, "steady data from the monitor")

    def _read(self):
        while True:
            chunk = self.process.stdout.read1(65536)
            if not chunk:
                return
            now = time.monotonic()
            with self.lock:
                self.data += chunk
                self.reads.append((now, len(self.data) // 4))

    def frames(self):
        with self.lock:
            return len(self.data) // 4

    def frame_at(self, moment):
        """The frame recorded at a monotonic moment: the first read after it,
        less the time that passed since."""
        with self.lock:
            for when, count in self.reads:
                if when >= moment:
                    return max(0, count - int((when - moment) * RATE))
            return len(self.data) // 4

    def samples(self, start=0, end=None):
        """Left and right, as floats in -1..1."""
        with self.lock:
            raw = bytes(self.data[start * 4: None if end is None else end * 4])
        values = array.array("h")
        values.frombytes(raw[: len(raw) // 4 * 4])
        left = [v / 32768 for v in values[0::2]]
        right = [v / 32768 for v in values[1::2]]
        return left, right

    def close(self):
        self.process.kill()
        self.process.wait()


WINDOW = 240  # 5 ms: tones on multiples of 200 Hz fill it with whole periods


def tone_levels(samples, hz):
    """A tone's amplitude in each 5 ms window (Goertzel)."""
    coefficient = 2 * math.cos(2 * math.pi * hz / RATE)
    levels = []
    for start in range(0, len(samples) - WINDOW + 1, WINDOW):
        s1 = s2 = 0.0
        for x in samples[start:start + WINDOW]:
            s1, s2 = x + coefficient * s1 - s2, s1
        power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
        levels.append(2 * math.sqrt(max(power, 0.0)) / WINDOW)
    return levels


def dropouts(samples, tones):
    """The windows, by tone, where a tone that sounds steadily around them falls
    below half its level: sound lost for a moment. The first and last 50 ms
    of a tone are its edges, not dropouts."""
    found = {}
    for hz in tones:
        levels = tone_levels(samples, hz)
        loud = [i for i, level in enumerate(levels) if level > 0.05]
        if not loud:
            found[hz] = ["never heard"]
            continue
        first, last = loud[0] + 10, loud[-1] - 10
        steady = sorted(levels[first:last + 1])
        median = steady[len(steady) // 2] if steady else 0
        found[hz] = [i * WINDOW / RATE for i in range(first, last + 1) if levels[i] < median / 2]
    return {hz: gaps for hz, gaps in found.items() if gaps}


def clicks(samples, limit=0.05):
    """Where the wave jumps: its second difference is far beyond what steady
    tones below 2 kHz at these levels can have."""
    return [i / RATE for i in range(1, len(samples) - 1)
            if abs(samples[i + 1] - 2 * samples[i] + samples[i - 1]) > limit]
