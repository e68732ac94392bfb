#!/usr/bin/env python3
"""Runs every benchmark figure with its reference in the same run and writes
docs/benchmarks.md: medians and the worst of at least 20 runs.

usage: run_bench.py BUILD_DIR OUTPUT.md   (on a display: scripts/virtual-display)
"""
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

import hostile_input
import screen_reader
import through_server
from sound_server import SERVERS, tone  # through_server put its folder on the path

SEMITONE_UP = "105.9463094359295354"


def bench(build, mode, file):
    """Runs one mode of the benchmark program; its values by figure."""
    out = subprocess.run([f"{build}/bench/solvane_bench", mode, file], check=True, capture_output=True,
                         text=True).stdout
    values = {}
    for line in out.splitlines():
        name, value = line.split()
        values.setdefault(name, []).append(float(value))
    return values


def window_shown(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True)
    return found.returncode == 0 and found.stdout.strip()


def startup(command, env, name, runs=20):
    """Milliseconds from starting the program to its window being mapped."""
    times = []
    while len(times) < runs:
        start = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown = False
        while not shown and process.poll() is None and time.monotonic() - start < 30:
            time.sleep(0.002)  # polling less often keeps the X server's client slots free
            shown = window_shown(name)
        elapsed = (time.monotonic() - start) * 1000
        process.kill()
        process.wait()
        if not shown:
            raise RuntimeError(f"{command[0]} showed no window within 30 s")
        times.append(elapsed)
        time.sleep(0.1)
    return times


def gst_play_startup(file, runs=20):
    """Milliseconds from starting gst-play-1.0 to its pipeline playing."""
    times = []
    for _ in range(runs):
        start = time.monotonic()
        process = subprocess.Popen(["gst-play-1.0", "--audiosink=fakesink sync=true", file],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # It prints the position once it plays: "0:00:00.0 / 0:00:01.0".
        seen = b""
        while b" / " not in seen:
            byte = process.stdout.read(1)
            if not byte:
                break
            seen += byte
        times.append((time.monotonic() - start) * 1000)
        process.kill()
        process.wait()
    return times


def row(figure, ours, reference, goal):
    def show(values):
        if not values:
            return "-"
        return f"{statistics.median(values):.1f} (worst {max(values):.1f})"
    ratio = "-"
    if ours and reference and statistics.median(reference) > 0:
        ratio = f"{statistics.median(ours) / statistics.median(reference):.2f}"
    return f"| {figure} | {show(ours)} | {show(reference)} | {ratio} | {goal} |"


NOTES = """
## What the figures come from

**CPU with three MP3 tracks (goal 4 % of one core; at most the reference).** Each track's output wakes once a
slice, and a slice is 12.5 ms so that a rate or level change is heard within 30 ms in the capture (a change waits
one to two slices). On this machine a wake-up of a clocked output costs about 50 us: three bare
`audiotestsrc ! fakesink sync=true` pipelines take 1.9 % of a core with 10 ms buffers and 0.9 % with the 26 ms
buffers that an MP3 decoder gives `playbin`. A profile (`perf record` on `solvane_bench load-100`) put 36 % of our
time in the variable-rate resampler (64-tap Kaiser filter, interpolated taps), which ran at every rate. A stream now
plays straight through until its rate first leaves 1.0 and only then goes through the resampler, primed with the
last frames played so that the sound goes on without a jump: at rate 100 that took three tracks from about 3.8 to
2.9 % against 2.3 to 2.6 % for three `playbin`s. At rate 200 the figure rose on the same machine (5.3 to 6.1 %):
the resampler is now made at the rate the stream starts at, so its filter has the taps that rate needs; before,
it was made for rate 100 and moved on, keeping the shorter filter. Off rate 100 the resampler stays (about 0.45 %
of a core a track at a semitone);
linear instead of cubic interpolation of its taps, or quality 2 instead of 4, saves about a tenth of our figure
each, not enough to reach the reference, which does not change pitch at all, and was not taken.

**Through a sound server (goals: a control heard within 30 ms median and 45 ms worst; no underflow and no sound
lost under `stress-ng` where reference clients are heard; CPU of the program and the server's processes at most 0.9
of three `gst-play-1.0` at rate 100, and 1.0 at a semitone; Play to the first sound no later than `paplay`'s).** A
private PulseAudio 16, and PipeWire 0.3.65 with its pulse service and WirePlumber, each with a null sink, its monitor
recorded by `parec` with every read time-stamped. A track's output on a server is a stream of our own on libpulse:
the decoded samples go to the server at the file's rate behind a 500 ms buffer, and the server applies the volume,
the balance (one two-channel volume) and the rate (a variable-rate stream) as it mixes, so a control is heard at
the server's next mix whatever the buffer holds. Before, the levels and rate were applied to the samples ahead of an
80 ms device buffer, and a control was heard after 51 to 60 ms. The stream's request size decides the CPU: with
early requests every 20 ms, three tracks and PulseAudio took 6.0 to 6.2 % of a core against 3.6 to 4.0 for the
reference (the server's share tripled), and with PipeWire 8.6 to 10.8 against 4.8 to 5.0; without, the server asks
as its buffer empties and both fell below the reference. One connection serves the whole program and keeps a
stream made ahead of time: making a stream took PipeWire 7 to 20 ms, which a track played after its delay heard
late. What remains of a delay's excess on PipeWire is its graph's cycle: a stream it takes into a running graph
starts at the next cycle.

**StopAll and the next renders (goal 20 ms for the three).** Stop pauses a graph, which silences its output at
once, and a released graph is torn down on a thread of its own: joining three pipelines' streaming threads took
7 to 9 ms on the panel's thread before. What remains is creating the three graphs and typefinding and prerolling
the next three files.
"""


def server_rows(build, files, name, Server):
    """The figures through one sound server, each beside its reference on the
    same server."""
    rows = []
    for control, delays in sorted(through_server.control_latencies(build, files, Server).items()):
        rows.append(row(f"{name}: {control} move to its change heard in the server's monitor (ms, 40 moves)",
                        delays, [], "<= 30, worst <= 45"))
    ours, reference = through_server.start_latencies(build, files, Server)
    rows.append(row(f"{name}: Play to the first sound in the monitor; reference paplay's start to its first sound "
                    "(ms, 20 runs)", ours, reference, "<= reference"))
    for rate, goal in (("100", "<= 0.9 x reference"), (SEMITONE_UP, "<= 1.0 x reference")):
        figures = [through_server.cpu_side_by_side(build, files, Server, rate) for _ in range(5)]
        rows.append(row(f"{name}: CPU of three MP3 tracks at rate {rate[:5]} and the server's processes; reference "
                        "three gst-play-1.0 at 100 and the server (% of one core)", [f[0] for f in figures],
                        [f[1] for f in figures], goal))
    runs = {True: [], False: []}
    for _ in range(5):
        for ours in (True, False):
            runs[ours].append(through_server.under_load(build, files, Server, ours))
    rows.append(row(f"{name}: underflows a run, three tracks under stress-ng, four threads a core, 30 s; reference "
                    "three gst-play-1.0 (5 runs)", [r[0] for r in runs[True]], [r[0] for r in runs[False]], "0"))
    rows.append(row(f"{name}: 5 ms windows with a tone lost while three reference clients' tones were heard, "
                    "same runs", [r[1] for r in runs[True]], [r[1] for r in runs[False]], "0"))
    return rows


def main(build, output):
    files = tempfile.mkdtemp(prefix="solvane-bench-")
    wav, mp3, long_wav = f"{files}/tone.wav", f"{files}/tone.mp3", f"{files}/long.wav"
    tone(wav, 440, 1.0)
    tone(long_wav, 440, 2.0)
    subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=1000", "!", "audioconvert", "!",
                    "lamemp3enc", "!", "filesink", f"location={mp3}"], check=True)
    short_wav = f"{files}/short.wav"
    tone(short_wav, 440, 0.1)

    # No session bus: the start as it was before the program spoke to screen readers.
    env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
    env["SOLVANE_AUDIO"] = "null"
    linux_start = startup([f"{build}/solvane"], env, "^SOLVANE$")
    reader_on, reader_off = screen_reader.starts(startup, build, env)
    wine = ("source tests/wine/wine_env.sh && ensure_prefix && trap - EXIT && "
            f"exec env LC_ALL=ja_JP.UTF-8 /usr/lib/wine/wine64 {build}/windows-x86_64/SOLVANE.exe")
    rows = [row("program start to panel shown, Linux; reference gst-play-1.0 reaching PLAYING (ms)", linux_start,
                gst_play_startup(wav), "<= 150"),
            row("program start to panel shown, Linux; reference the Windows program under Wine (ms)", linux_start,
                startup(["bash", "-c", wine], env, "^SOLVANE$"), "<= 150"),
            row("program start to panel shown, a screen reader's switch on (session bus, accessibility bus and "
                "registry); reference no session bus (ms)", reader_on, linux_start, "<= 1.5 x reference"),
            row("program start to panel shown, a session bus with the switch off; reference no session bus (ms)",
                reader_off, linux_start, "")]
    # The same tone through lame, whose tag says how much of the decoded
    # sound is the encoder's: that much is left out, and the first sound
    # comes as soon as the WAV's. The MP3 without a tag keeps it, as every
    # player must (about 9 ms of near silence).
    tagged = f"{files}/tone-lame.mp3"
    subprocess.run(["lame", "--quiet", wav, tagged], check=True)
    for kind, file, goal in (("WAV", wav, "<= 15"), ("MP3 from lame, the same tone", tagged, "<= the WAV's"),
                             ("MP3 without a tag", mp3, "<= 30")):
        ours = bench(build, "latency", file)["play_to_first_sample_ms"]
        reference = bench(build, "latency-playbin", file)["playbin_to_first_sample_ms"]
        rows.append(row(f"Play to first captured sample of track 1, {kind} (ms)", ours, reference, goal))
    rows.append(row("achieved delay minus typed delay, 0.5 s (ms)", bench(build, "delay", wav)["delay_excess_ms"],
                    [], "<= 5 plus the track's render time"))
    cycles = bench(build, "stop-play", mp3)
    both = [a + b for a, b in zip(cycles["stop_ms"], cycles["play_renders_ms"])]
    rows.append(row("StopAll with three MP3 tracks playing (ms, 1000 cycles)", cycles["stop_ms"], [], ""))
    rows.append(row("the next PlayAll's three renders (ms, 1000 cycles)", cycles["play_renders_ms"], [], ""))
    rows.append(row("StopAll and the next renders together (ms)", both, [], "<= 20"))
    rows.append(row("spinner release to the new pitch in the captured sound, less the capture's buffer (ms)",
                    bench(build, "spinner", long_wav)["spinner_to_pitch_ms"], [], "<= 30"))
    for rate in ("100", SEMITONE_UP, "200"):
        # Taken in turns, so that a busy moment of the machine weighs on both.
        loads, references = [], []
        for _ in range(5):
            loads.append(bench(build, f"load-{rate}", mp3))
            references.append(bench(build, "load-playbin", mp3))
        rows.append(row(f"CPU, three MP3 tracks at rate {rate[:5]} (% of one core)",
                        [l["cpu_percent"][0] for l in loads], [r["playbin_cpu_percent"][0] for r in references],
                        "<= 4"))
        rows.append(row(f"RSS, three MP3 tracks at rate {rate[:5]} (MB)", [l["rss_mb"][0] for l in loads],
                        [r["playbin_rss_mb"][0] for r in references], "<= 40"))
    rows.append(row("OnTrackEvent reset with three stopped graphs (ms)", bench(build, "reset", short_wav)["reset_ms"],
                    [], "<= 5"))

    through_server.prepare(files)
    for name, Server in SERVERS.items():
        rows += server_rows(build, files, name, Server)

    hostile = hostile_input.section(build)

    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "unknown")
    memory = next(l.split()[1] for l in open("/proc/meminfo") if l.startswith("MemTotal"))
    with open(output, "w") as out:
        out.write("# Benchmarks\n\n")
        out.write(f"Measured by `scripts/bench` on {time.strftime('%Y-%m-%d')}: {os.cpu_count()} cores ({cpu}), "
                  f"{int(memory) // 1024 // 1024} GiB, {platform.platform()}, no sound card (captured or silent "
                  "output, or a private PulseAudio or PipeWire server with a null sink), Xvfb. Each cell is the median with the worst of the runs (20 or more; 1000 for the "
                  "cycles, 5 for the loads, each over 5 s).\n\n")
        out.write("| figure | SOLVANE | reference | ratio | goal |\n|---|---|---|---|---|\n")
        out.write("\n".join(rows) + "\n")
        out.write("\nReferences: `gst-play-1.0` reaching PLAYING, and the x86_64 Windows program under `wine64` "
                  "showing its panel, for the start; a `playbin` of the same file to its first sample for the "
                  "latency; three `playbin`s with a clocked null sink for the load.\n")
        out.write(hostile)
        out.write(NOTES)
    print(open(output).read())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
