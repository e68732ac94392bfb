"""The figures taken through a private sound server (PulseAudio, or PipeWire
with its pulse service), its monitor recorded: how soon a control is heard,
Play to the first sound, underflows and lost sound under load beside a
reference client, and the CPU of three tracks with the server's own against
three gst-play-1.0 of the same files."""
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sound"))
from sound_server import (RATE, REFERENCE_HZ, WINDOW, Recorder, losses_beside_reference,  # noqa: E402
                          reference_client, reference_tones, tone, tone_levels, underflows_logged)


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


def control_latencies(build, files, Server):
    """Each control's delays, 20 moves of each."""
    with Server() as server:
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


def first_sounds(recorder, moments, hz):
    """Milliseconds from each moment to the first 5 ms window where the tone
    sounds in the recording."""
    delays = []
    for moment in moments:
        at = recorder.frame_at(moment)
        left, _ = recorder.samples(at, at + RATE)
        levels = tone_levels(left, hz)
        loud = next((i for i, level in enumerate(levels) if level > 0.05), None)
        if loud is not None:
            delays.append(loud * WINDOW / RATE * 1000)
    return delays


def start_latencies(build, files, Server):
    """Play to the first sound in the monitor, 20 Plays of a short file;
    and the reference: paplay of the same file, from its start."""
    short = f"{files}/short.wav"
    with Server() as server:
        recorder = Recorder(server)
        env = server.env(dict(os.environ, SOLVANE_AUDIO=""))
        out = subprocess.run([f"{build}/bench/solvane_bench", "device-starts", short], env=env,
                             capture_output=True, text=True, check=True).stdout
        moments = [float(line.split()[1]) for line in out.splitlines()]
        started = []
        for _ in range(20):
            started.append(time.monotonic())
            subprocess.run(["paplay", short], env=env, check=True)
            time.sleep(0.5)
        time.sleep(0.5)
        ours, reference = first_sounds(recorder, moments, 400), first_sounds(recorder, started, 400)
        recorder.close()
    return ours, reference


def stat_fields(pid):
    """The fields of /proc/PID/stat after the command's name: the state
    first, so the process group is [2] and the user and system times [11]
    and [12]."""
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()


def cpu_seconds(fields):
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def process_cpu(pid):
    return cpu_seconds(stat_fields(pid))


def server_cpu(server):
    """CPU seconds of every process of the server (PulseAudio; or PipeWire,
    its pulse service and its session manager): the process groups it
    started."""
    groups = {process.pid for process in server.processes}
    total = 0.0
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            fields = stat_fields(entry)
        except OSError:  # ended meanwhile
            continue
        if int(fields[2]) in groups:
            total += cpu_seconds(fields)
    return total


def cpu_of(players, server, seconds=5):
    """Percent of one core that players and the server take together, after
    a second to start."""
    time.sleep(1)
    before = sum(process_cpu(p.pid) for p in players) + server_cpu(server)
    started = time.monotonic()
    time.sleep(seconds)
    spent = sum(process_cpu(p.pid) for p in players) + server_cpu(server) - before
    return spent / (time.monotonic() - started) * 100


def cpu_side_by_side(build, files, Server, rate):
    """Percent of a core for three MP3 tracks through the server, the
    server's own processes included: ours at a rate, and three gst-play-1.0
    (which have no pitch change) at 100, on the same server."""
    mp3 = f"{files}/tone.mp3"
    with Server() as server:
        env = server.env(dict(os.environ, SOLVANE_AUDIO=""))
        ours = subprocess.Popen([f"{build}/bench/solvane_bench", "device", "7", rate, mp3, mp3, mp3], env=env,
                                stdout=subprocess.DEVNULL)
        our_cpu = cpu_of([ours], server)
        ours.wait()
        players = [subprocess.Popen(["gst-play-1.0", "-q", "--no-interactive", mp3], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(3)]
        reference = cpu_of(players, server)
        for player in players:
            player.kill()
            player.wait()
    return our_cpu, reference


def under_load(build, files, Server, ours):
    """One run of three tones while stress-ng keeps four threads a core busy
    for 30 s, beside reference clients (paplay) of the same server, one
    started before the players and two after them: the underflows logged,
    and the 5 ms windows where one of the tones is lost while every
    reference was heard steadily (losses_beside_reference)."""
    log = tempfile.mktemp(suffix=".log")
    tones = (400, 600, 1000)
    paths = [f"{files}/{hz}-long.wav" for hz in tones]
    with Server() as server:
        recorder = Recorder(server)
        env = server.env(dict(os.environ, SOLVANE_AUDIO="", GST_DEBUG="solvane*:2,pulse:2", GST_DEBUG_FILE=log))
        start = recorder.frames()
        first, *later = REFERENCE_HZ
        references = [reference_client(server, files, first)]
        time.sleep(0.5)  # its stream made before the players'
        if ours:
            players = [subprocess.Popen([f"{build}/bench/solvane_bench", "device", "36", "100"] + paths, env=env,
                                        stdout=subprocess.DEVNULL)]
        else:
            players = [subprocess.Popen(["gst-play-1.0", "-q", "--no-interactive", path], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for path in paths]
        time.sleep(1.5)
        references += [reference_client(server, files, hz) for hz in later]
        time.sleep(1.5)
        loaded = recorder.frames() - start
        subprocess.run(["stress-ng", "--cpu", str(4 * os.cpu_count()), "--timeout", "30", "-q"], check=True)
        unloaded = recorder.frames() - start
        for player in players + references:
            if player.poll() is None:
                player.kill()
            player.wait()
        left, _ = recorder.samples(start)
        recorder.close()
    underflows = underflows_logged(log)
    if os.path.exists(log):
        os.unlink(log)
    counted, _, _, _ = losses_beside_reference(left, tones, REFERENCE_HZ, (loaded / RATE, unloaded / RATE))
    return underflows, sum(len(times) for times in counted.values())


def prepare(files):
    tone(f"{files}/controls.wav", 400, 40)
    tone(f"{files}/short.wav", 400, 0.3)
    for hz in (400, 600, 1000):
        tone(f"{files}/{hz}-long.wav", hz, 40, volume=0.2)
    reference_tones(files, 40)
