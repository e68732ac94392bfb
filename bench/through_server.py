"""The figures taken through a private PulseAudio server, its monitor recorded:
how soon a control is heard, dropouts and underflows under load, and the CPU
of three tracks against three gst-play-1.0 of the same files."""
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sound"))
from sound_server import RATE, PulseServer, Recorder, dropouts, tone  # noqa: E402


def level(samples):
    return 10 * math.log10(max(1e-12, sum(v * v for v in samples) / len(samples)))


def heard_after(recorder, kind, moment):
    """Milliseconds from a control's move to its change in the recording:
    a level 2 dB off in either channel, or a period 2.5 % off."""
    at = recorder.frame_at(moment)
    before = 2400
    left, right = recorder.samples(at - before, at + RATE // 4)
    window = 120
    if kind in ("volume", "balance"):
        left_before, right_before = level(left[before - 1200:before]), level(right[before - 1200:before])
        for i in range(before - 600, len(left) - window, window // 2):
            if abs(level(left[i:i + window]) - left_before) > 2 or abs(level(right[i:i + window]) - right_before) > 2:
                return (i - before) / RATE * 1000
        return None
    ups = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
    period = statistics.median(ups[k + 1] - ups[k] for k in range(len(ups) - 1) if ups[k + 1] < before)
    for k in range(len(ups) - 2):
        if ups[k] > before - 600 and abs((ups[k + 2] - ups[k]) / 2 - period) > period * 0.025:
            return (ups[k] - before) / RATE * 1000
    return None


def control_latencies(build, files):
    """Each control's delays, 20 moves of each."""
    with PulseServer() as server:
        recorder = Recorder(server)
        env = server.env(dict(os.environ, SOLVANE_AUDIO=""))
        out = subprocess.run([f"{build}/bench/solvane_bench", "device-controls", f"{files}/controls.wav"], env=env,
                             capture_output=True, text=True, check=True).stdout
        time.sleep(0.5)  # the last move's sound reaches the recorder
        found = {}
        for line in out.splitlines():
            kind, moment = line.split()
            delay = heard_after(recorder, kind, float(moment))
            if delay is not None:
                found.setdefault(kind, []).append(delay)
        recorder.close()
    return found


def process_cpu(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def under_load(build, files, ours):
    """One run of three 16 s tones while stress-ng keeps the cores busy:
    underflows logged and tones lost in the recording."""
    log = tempfile.mktemp(suffix=".log")
    tones = (400, 600, 1000)
    paths = [f"{files}/{hz}-long.wav" for hz in tones]
    with PulseServer() as server:
        recorder = Recorder(server)
        env = server.env(dict(os.environ, SOLVANE_AUDIO="", GST_DEBUG="pulse:2", GST_DEBUG_FILE=log))
        start = recorder.frames()
        if ours:
            players = [subprocess.Popen([f"{build}/bench/solvane_bench", "device", "14", "100"] + paths, env=env,
                                        stdout=subprocess.DEVNULL)]
        else:
            players = [subprocess.Popen(["gst-play-1.0", "-q", "--no-interactive", path], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for path in paths]
        time.sleep(1)
        subprocess.run(["stress-ng", "--cpu", "4", "--timeout", "12", "-q"], check=True)
        stop = recorder.frames()
        for player in players:
            if not ours:
                player.kill()  # gst-play plays its file to the end; ours stops by itself
            player.wait()
        left, _ = recorder.samples(start, stop)
        recorder.close()
    text = ""
    if os.path.exists(log):
        text = open(log).read()
        os.unlink(log)
    return text.count("Got underflow"), sum(len(gaps) for gaps in dropouts(left, tones).values())


def server_cpu(build, files, rate):
    """Percent of a core for three MP3 tracks through the server, ours and
    three gst-play-1.0 (at rate 100 only: gst-play has no pitch change)."""
    mp3 = f"{files}/tone.mp3"
    with PulseServer() as server:
        env = server.env(dict(os.environ, SOLVANE_AUDIO=""))
        out = subprocess.run([f"{build}/bench/solvane_bench", "device", "5", rate, mp3, mp3, mp3], env=env,
                             capture_output=True, text=True, check=True).stdout
        ours = float(re.search(r"device_cpu_percent (\S+)", out).group(1))
        players = [subprocess.Popen(["gst-play-1.0", "-q", "--no-interactive", mp3], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(3)]
        time.sleep(1)
        before = sum(process_cpu(p.pid) for p in players)
        started = time.monotonic()
        time.sleep(5)
        reference = (sum(process_cpu(p.pid) for p in players) - before) / (time.monotonic() - started) * 100
        for player in players:
            player.kill()
            player.wait()
    return ours, reference


def prepare(files):
    tone(f"{files}/controls.wav", 400, 40)
    for hz in (400, 600, 1000):
        tone(f"{files}/{hz}-long.wav", hz, 16, volume=0.3)  # three never clip together
