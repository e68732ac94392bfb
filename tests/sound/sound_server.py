"""A private sound server with a null sink, as a desktop session has one (its
socket in a private XDG_RUNTIME_DIR): PulseAudio, or PipeWire with its
PulseAudio service. And a recorder of what it plays: the sink's monitor read
by parec, every read time-stamped. With the waiting and the tone files that
the tests and the benchmarks share."""
import array
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import wave

RATE = 48000
# Where an end-to-end test keeps its evidence (the programs' and servers'
# logs; scripts/virtual-display adds a screenshot when the test fails and
# removes the folder when it passes).
EVIDENCE = os.environ.get("SOLVANE_EVIDENCE")
REGISTRY = os.environ.get("GST_REGISTRY") or os.path.join(tempfile.gettempdir(),
                                                           f"solvane-gstreamer-registry-{os.getuid()}.bin")


def within(condition, timeout):
    """Polls condition() until it holds, for up to timeout seconds; its
    value then, or None."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return None


def await_(condition, what, timeout=10.0, state=None):
    """Waits for condition() to hold, polling; fails the test after timeout,
    saying what state() then reports."""
    value = within(condition, timeout)
    if not value:
        fail(f"waited {timeout} s for {what}" + (f"; {state()}" if state else ""))
    return value


def fail(message):
    """Fails the test, keeping the display as it is at this moment (before
    the test closes its programs) with its evidence."""
    if EVIDENCE and os.environ.get("DISPLAY"):
        os.makedirs(EVIDENCE, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(EVIDENCE, "screen.png")], capture_output=True)
    sys.exit("FAILED: " + message)


def evidence_log(name, elsewhere=None):
    """A log file of the test's evidence, appended to; where the test keeps
    none, the file of that name in the folder elsewhere, or else the test's
    own stderr."""
    folder = EVIDENCE or elsewhere
    if folder is None:
        return os.fdopen(os.dup(sys.stderr.fileno()), "a")
    os.makedirs(folder, exist_ok=True)
    return open(os.path.join(folder, name), "a")


def bound_to_test(command):
    """The command, killed when the test's process ends however it ends, so
    that no server outlives the test that started it."""
    return ["setpriv", "--pdeathsig", "KILL", "--", *command]


def tone(path, hz, seconds, volume=0.5, right_only=False):
    """A stereo 16-bit sine at 44.1 kHz, at half of full scale unless said,
    written by sox; right_only, with the left channel silent."""
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", str(seconds), "sine", str(hz),
                    "vol", str(volume), *(["remix", "0", "1"] if right_only else [])], check=True)


class SoundServer:
    """A server of the PulseAudio protocol with a null sink named out, in a
    private runtime folder; the servers below say which programs make it."""

    name = "sound server"

    def __init__(self, flat_volumes=False):
        """flat_volumes: the device's volume follows its loudest stream
        (PulseAudio only)."""
        self.runtime = tempfile.mkdtemp(prefix="solvane-sound-")
        self.processes = []
        self.sockets = set()
        self.flat_volumes = flat_volumes

    def env(self, base=None):
        """The environment a client of this server runs in: the server's
        session, with GStreamer's plugin registry shared by every client, as
        a private HOME would have each program scan the plugins at its start."""
        env = dict(base if base is not None else os.environ, XDG_RUNTIME_DIR=self.runtime,
                   HOME=os.path.join(self.runtime, "home"), GST_REGISTRY=REGISTRY)
        env.pop("PULSE_SERVER", None)
        return env

    def launch(self, command, **settings):
        """Starts one of the server's programs, its output in the evidence."""
        with evidence_log(os.path.basename(command[0]) + ".log", elsewhere=self.runtime) as log:
            # A group of its own, so that stopping it stops what it started.
            self.processes.append(subprocess.Popen(bound_to_test(command), env=dict(self.env(), **settings),
                                                   stdout=log, stderr=log, start_new_session=True))
        return self.processes[-1]

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env(), capture_output=True, text=True)

    def await_socket(self, name):
        """Waits for the server to make its socket, without asking it: a
        client that looks for a server makes the runtime folder's pulse entry,
        and PipeWire's pulse service then fails to make its own."""
        def made():
            if any(p.poll() is not None for p in self.processes):
                raise RuntimeError(f"the {self.name} ended before it made {name}; see {EVIDENCE or self.runtime}")
            return os.path.exists(os.path.join(self.runtime, name))
        await_(made, f"the {self.name}'s socket {name}")
        self.sockets.add(os.path.join(self.runtime, name))

    def await_answer(self):
        self.await_socket(os.path.join("pulse", "native"))
        await_(lambda: self.pactl("info").returncode == 0, f"the {self.name} to answer")

    def start(self):
        """Starts the server; one that fails to start is stopped whole."""
        os.makedirs(os.path.join(self.runtime, "home"), exist_ok=True)
        try:
            self.launch_server()
        except BaseException:
            self.close()
            raise
        return self

    def stop(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        self.processes = []
        # A killed server leaves its sockets: gone, a server started again is
        # awaited until it has made its own.
        for socket in self.sockets:
            if os.path.exists(socket):
                os.unlink(socket)
        self.sockets.clear()

    def close(self):
        self.stop()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


class PulseServer(SoundServer):
    name = "PulseAudio server"
    key = "pulseaudio"

    def launch_server(self):
        config = os.path.join(self.runtime, "home", ".config", "pulse")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "daemon.conf"), "w") as daemon:
            daemon.write(f"flat-volumes = {'yes' if self.flat_volumes else 'no'}\n")
        self.launch(["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
                     "--log-target=stderr", "--load=module-null-sink sink_name=out rate=48000 channels=2",
                     "--load=module-stream-restore",  # a desktop's server remembers streams' volumes
                     "--load=module-native-protocol-unix auth-anonymous=1"])
        self.await_answer()


class PipeWireServer(SoundServer):
    """PipeWire with its PulseAudio service and its session manager."""
    name = "PipeWire server"
    key = "pipewire"

    def launch_server(self):
        self.launch(["pipewire"])
        self.await_socket("pipewire-0")
        self.launch(["pipewire-pulse"])
        self.launch(["wireplumber"], DBUS_SESSION_BUS_ADDRESS=self.session_bus())
        self.await_answer()
        self.pactl("load-module", "module-null-sink", "sink_name=out", "rate=48000", "channels=2")
        await_(lambda: self.pactl("set-default-sink", "out").returncode == 0, "the null sink")

    def session_bus(self):
        """A session bus for WirePlumber, which needs one: its address. Not
        at the runtime folder's bus, where the program would find it."""
        self.launch(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                     f"--address=unix:path={self.runtime}/wireplumber-bus"])
        self.await_socket("wireplumber-bus")
        return f"unix:path={self.runtime}/wireplumber-bus"


SERVERS = {server.key: server for server in (PulseServer, PipeWireServer)}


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

    def recorded(self, start=0, end=None):
        """The 16-bit stereo frames recorded from start to end, as bytes."""
        with self.lock:
            raw = bytes(self.data[start * 4: None if end is None else end * 4])
        return raw[: len(raw) // 4 * 4]

    def samples(self, start=0, end=None):
        """Left and right, as floats in -1..1."""
        values = array.array("h")
        values.frombytes(self.recorded(start, end))
        left = [v / 32768 for v in values[0::2]]
        right = [v / 32768 for v in values[1::2]]
        return left, right

    def keep(self, path, start=0):
        """What was recorded from start, as a WAV file: a test's evidence."""
        with wave.open(path, "wb") as out:
            out.setnchannels(2)
            out.setsampwidth(2)
            out.setframerate(RATE)
            out.writeframes(self.recorded(start))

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


def spectrum(samples):
    """The power spectrum of 2^k samples under a 4-term Blackman-Harris
    window (side lobes 92 dB down), bin i at i * RATE / len(samples) Hz."""
    n = len(samples)
    window = [0.35875 - 0.48829 * math.cos(2 * math.pi * i / n) + 0.14128 * math.cos(4 * math.pi * i / n)
              - 0.01168 * math.cos(6 * math.pi * i / n) for i in range(n)]
    bits = n.bit_length() - 1
    values = [complex(samples[int(f"{i:0{bits}b}"[::-1], 2)] * window[int(f"{i:0{bits}b}"[::-1], 2)])
              for i in range(n)]
    size = 2
    while size <= n:
        step = complex(math.cos(-2 * math.pi / size), math.sin(-2 * math.pi / size))
        for start in range(0, n, size):
            turn = 1
            for k in range(size // 2):
                even, odd = values[start + k], values[start + k + size // 2] * turn
                values[start + k], values[start + k + size // 2] = even + odd, even - odd
                turn *= step
        size *= 2
    return [abs(v) ** 2 for v in values[: n // 2]]


def spurious(samples, hz):
    """A tone's frequency as heard, and how far below it, in decibels, the
    strongest other component between 20 Hz and 20 kHz lies: 8192 samples
    taken from the middle of the recording."""
    middle = len(samples) // 2
    power = spectrum(samples[middle - 4096:middle + 4096])
    width = RATE / 8192
    peak = max(range(len(power)), key=power.__getitem__)
    heard = sum(i * power[i] for i in range(peak - 3, peak + 4)) / sum(power[peak - 3:peak + 4]) * width
    others = [power[i] for i in range(int(20 / width), int(20000 / width)) if abs(i - peak) > 8]
    return heard, 10 * math.log10(max(others) / power[peak])


def dropouts(samples, tones, below=0.5):
    """The windows, by tone, where a tone that sounds steadily around them falls
    below a share of its level, half unless said: sound lost for a moment.
    The first and last 50 ms of a tone are its edges, not dropouts."""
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
        found[hz] = [i * WINDOW / RATE for i in range(first, last + 1) if levels[i] < median * below]
    return {hz: gaps for hz, gaps in found.items() if gaps}


def clicks(samples, limit=0.05):
    """Where the wave jumps: its second difference is far beyond what steady
    tones below 2 kHz at these levels can have."""
    return [i / RATE for i in range(1, len(samples) - 1)
            if abs(samples[i + 1] - 2 * samples[i] + samples[i - 1]) > limit]


# The reference clients' tones: multiples of 200 Hz on which no tone the
# program plays here (400 to 1000 Hz) nor a harmonic of one lands. Each at a
# tenth of full scale, so that they and three of the program's tones at a
# fifth stay below full scale together.
REFERENCE_HZ = (1400, 2200, 2600)
REFERENCE_VOLUME = 0.1


def reference_tones(files, seconds):
    for hz in REFERENCE_HZ:
        tone(f"{files}/reference-{hz}.wav", hz, seconds, volume=REFERENCE_VOLUME)


def reference_client(server, files, hz):
    """paplay playing the reference tone hz through server: a client of the
    server's own kind, with the server's default buffer."""
    return subprocess.Popen(["paplay", f"{files}/reference-{hz}.wav"], env=server.env(),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def losses_beside_reference(left, tones, references, span):
    """Judges a load run recorded in one monitor: the program's tones beside
    reference clients' tones on the same server. Returns the program's lost
    windows and clicks that count against it (where every reference was heard
    steadily), all its lost windows, and the moments a reference faltered,
    each within span (seconds into the recording).

    All are measured over the same span; each tone over the whole
    recording, so that the span's ends are not its edges. A gap the server
    makes (one of its periods, 5.3 ms on PipeWire here) straddles two
    windows and takes each tone down by a share that depends on its phase:
    a reference falters by a tenth or more where the program's tones fall
    below half."""
    faltered = sorted({t for times in dropouts(left, references, below=0.9).values()
                       for t in times if isinstance(t, float) and span[0] <= t < span[1]})
    lost = {hz: [t for t in times if not isinstance(t, float) or span[0] <= t < span[1]]
            for hz, times in dropouts(left, tones).items()}
    counted = {hz: [t for t in times if heard(t, faltered)] for hz, times in lost.items()}
    first, last = int(span[0] * RATE), int(span[1] * RATE)
    clicked = [span[0] + t for t in clicks(left[first:last]) if heard(span[0] + t, faltered)]
    return {hz: times for hz, times in counted.items() if times}, lost, clicked, faltered


def heard(moment, faltered):
    """Whether the references sounded steadily at a moment: none of the
    windows where one faltered is within a window of it. A loss that was no
    moment (a tone never heard) always counts."""
    window = WINDOW / RATE
    return not isinstance(moment, float) or all(not t - window <= moment < t + 2 * window for t in faltered)


def underflows_logged(log):
    """The underflows a GStreamer debug log reports: the program's server
    output's, or pulsesink's."""
    if not os.path.exists(log):
        return 0
    with open(log, errors="replace") as lines:
        return sum("underflow" in line for line in lines)
