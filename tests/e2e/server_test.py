#!/usr/bin/env python3
"""The Linux program playing through a real sound server: a private
PulseAudio, or PipeWire with its PulseAudio service, with a null sink, its
monitor recorded. Each scenario starts its own server and program and waits
for what it waits for, with a time limit.

usage: server_test.py SOLVANE SCENARIO [pulseaudio|pipewire]   (on a display: scripts/virtual-display)
"""
import contextlib
import math
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sound"))
from play_test import PLAY, SPINNER1_UP_ARROW, VOLUME1_LEFT_ARROW, Panel, check  # noqa: E402
from sound_server import (EVIDENCE, RATE, REFERENCE_HZ, REFERENCE_VOLUME, SERVERS, WINDOW, Recorder,  # noqa: E402
                          await_, dropouts, losses_beside_reference, reference_client, reference_tones, spurious,
                          tone, tone_levels, underflows_logged)


def decibels(amplitude):
    return 20 * math.log10(amplitude) if amplitude > 0 else -200.0


def heard_span(levels, threshold=0.05, steady=4):
    """The first and one past the last 5 ms window where a tone sounds, in
    seconds: at least `steady` windows in a row above the threshold, as
    another tone starting mid-window leaks into every tone's level for a
    window."""
    loud = [i for i in range(len(levels) - steady + 1) if min(levels[i:i + steady]) > threshold]
    return (loud[0] * 0.005, (loud[-1] + steady) * 0.005) if loud else (None, None)


def onset(samples, hz, span):
    """The moment a tone starts, in seconds, to a millisecond: where a 5 ms
    window sliding by 1 ms around the first window it sounds in first holds
    it at half its steady level, that is, half filled with it."""
    level = steady_level(tone_levels(samples, hz), span)
    step = RATE // 1000
    first = max(0, int((span[0] - 0.01) * RATE))
    for start in range(first, first + 4 * WINDOW, step):
        if tone_levels(samples[start:start + WINDOW], hz)[0] >= level / 2:
            return (start + WINDOW / 2) / RATE
    return span[0]


def steady_level(levels, span):
    """A tone's amplitude in the middle of where it sounds."""
    first, last = int(span[0] / 0.005) + 20, int(span[1] / 0.005) - 20
    middle = sorted(levels[first:last])
    return middle[len(middle) // 2]


def sounding(recorder, start, hz, channel=0):
    """Whether a tone sounds at least at half a reference client's level in
    the last 50 ms recorded since start: a condition to await."""
    return lambda: max(tone_levels(recorder.samples(start)[channel][-2400:], hz) or [0]) > REFERENCE_VOLUME / 2


def start_program(program, files, server, **settings):
    """The program as a client of the server, on the device it chooses."""
    session = {name: server.env()[name] for name in ("XDG_RUNTIME_DIR", "HOME", "GST_REGISTRY")}
    return Panel(program, files, SOLVANE_AUDIO="", **session, **settings)


@contextlib.contextmanager
def beside_reference(program, files, Server):
    """A fresh server, its monitor recorded from now, with a reference
    client's tone (the first reference tone) heard through it, and then the
    program as its client: the server, the recorder, where the recording
    starts, and the panel. The reference, the recorder and the panel go when
    the block ends; the recording is kept with the test's evidence."""
    with Server() as server:
        recorder = Recorder(server)
        start = recorder.frames()
        reference = reference_client(server, files, REFERENCE_HZ[0])
        await_(sounding(recorder, start, REFERENCE_HZ[0]), "the reference heard")
        panel = start_program(program, files, server)
        try:
            yield server, recorder, start, panel
        finally:
            if EVIDENCE:
                recorder.keep(os.path.join(EVIDENCE, "monitor.wav"), start)
        reference.terminate()
        reference.wait()
        recorder.close()
        panel.close()


def play_until_reset(panel, what):
    """Presses Play and waits for the panel to reset; the seconds it played."""
    pressed = time.monotonic()
    panel.keys("alt+p")
    panel.await_(lambda: not panel.shown_enabled(PLAY), "Play to show disabled")
    panel.await_(lambda: panel.shown_enabled(PLAY), what, 15)
    return time.monotonic() - pressed


# A delayed track is heard its delay after the one before it: the server
# places its first frame against the set's playing stream, whichever cycle
# PipeWire starts it on. What it may be off by: the onset's measure, a
# millisecond either way, and a millisecond more. Built with the sanitizers,
# the program runs slower, and a render may outlast what its Sleep left it.
SANITIZED = os.environ.get("SOLVANE_SANITIZED") == "1"
DELAY_EXCESS = 0.002 + (0.006 if SANITIZED else 0)
DELAY_SHORTFALL = 0.002


def check_delay(gap, delay, track, where=""):
    """That a track was heard its delay after the one before it, gap seconds."""
    check(delay - DELAY_SHORTFALL <= gap < delay + DELAY_EXCESS,
          f"{where}track {track} starts {delay} s after track {track - 1} ({gap:.4f})")


def levels_and_delays(program, files, Server):
    """Three tracks: track 1 a step quieter and at its right end of balance,
    tracks 2 and 3 half a second apart, track 3 at rate 150."""
    with Server() as server:
        recorder = Recorder(server)
        panel = start_program(program, files, server)
        panel.tracks([f"{files}/{hz}.wav" for hz in (400, 600, 800)], ["0.5", "0.5"])
        panel.field(["alt+r"], "100")
        panel.keys("Tab", "Tab", "BackSpace")
        panel.type("150")
        panel.click(*VOLUME1_LEFT_ARROW)  # -6 dB
        panel.keys("alt+b", "Next", "Next", "Next", "Next")  # balance to its right end
        start = recorder.frames()
        play_until_reset(panel, "the tracks to end and the panel to reset")
        left, right = recorder.samples(start)
        recorder.close()
        panel.close()

    right400, right600, right1200 = (tone_levels(right, hz) for hz in (400, 600, 1200))
    span400, span600, span1200 = (heard_span(levels) for levels in (right400, right600, right1200))
    check(None not in span400 + span600 + span1200, "all three tracks were heard through the server")
    step = decibels(steady_level(right400, span400)) - decibels(steady_level(right600, span600))
    check(abs(step + 6) < 0.5, f"track 1 plays 6 dB below track 2 ({step:.2f} dB)")
    left400 = decibels(steady_level(tone_levels(left, 400), span400))
    check(left400 < -60, f"track 1's balance at its right end silences its left channel ({left400:.1f} dBFS)")
    start400, start600, start1200 = onset(right, 400, span400), onset(right, 600, span600), onset(right, 1200, span1200)
    print(f"delays heard: {start600 - start400:.4f} s and {start1200 - start600:.4f} s")
    check_delay(start600 - start400, 0.5, 2)
    check_delay(start1200 - start600, 0.5, 3)
    length = span1200[1] - span1200[0]
    check(abs(length - 2 / 1.5) < 0.05, f"track 3 at rate 150 plays 800 Hz at 1200 Hz for {length:.2f} s")
    stray = steady_level(tone_levels(right, 800), span1200)
    check(stray < 0.01, f"no 800 Hz: track 3 is heard only at its rate ({decibels(stray):.1f} dBFS)")


def loop(program, files, Server):
    """Loop plays a short track again and again through the server, each
    pass going on in the stream of the pass before: the server is asked for
    no stream after the first pass's, and no sound is lost between passes
    while a reference client beside it is heard steadily."""
    with beside_reference(program, files, Server) as (server, recorder, start, panel):
        panel.field(["alt+1"], f"{files}/short.wav")
        with tempfile.TemporaryFile("w+") as events:
            watcher = subprocess.Popen(["pactl", "subscribe"], env=server.env(), stdout=events, text=True)
            panel.keys("alt+l", "alt+p")
            # 0.3 s a pass: the first and six replays are 2.1 s of sound.
            await_(lambda: len([level for level in tone_levels(recorder.samples(start)[0], 400)
                                if level > 0.1]) > 420, "six replays heard")
            watcher.terminate()
            watcher.wait()
            events.seek(0)
            made = re.findall(r"Event 'new' on sink-input #(\d+)", events.read())
        panel.keys("alt+l")
        panel.await_(lambda: panel.shown_enabled(PLAY), "the loop to end once Loop is cleared")
        left, _ = recorder.samples(start)
    # The first pass takes the stream made ahead and has the next one made.
    check(len(made) <= 2, f"the replays went on in the first pass's stream (streams made: {made})")
    # A gap of about 3 ms or more takes a 5 ms window of the tone below half.
    counted, lost, _, faltered = losses_beside_reference(left, [400], [REFERENCE_HZ[0]], (0, len(left) / RATE))
    first = heard_span(tone_levels(left, 400))[0]
    print(f"the track first heard at {first:.3f} s; lost 5 ms windows: {lost}; the reference faltered at {faltered}")
    check(not counted, f"no sound lost between passes while the reference was heard ({counted})")


# A looped set: track 1 is heard first and ends first, track 3 last, so
# that each tone starts anew in every pass: (Hz, seconds, delay after the
# track before).
SET_TRACKS = ((400, 0.3, None), (600, 0.3, 0.2), (1000, 0.5, 0.1))
SET_PASSES = 5


def spans(levels):
    """Where a tone sounds, in seconds: each run of 5 ms windows holding at
    least half its loudest, where a dropout of up to 20 ms (PipeWire's graph
    falling behind on a busy machine) does not end a run."""
    loud = max(levels, default=0) / 2
    found = []
    for index, level in enumerate(levels):
        if level < loud or loud == 0:
            continue
        moment = index * WINDOW / RATE
        if found and moment - found[-1][1] <= 0.02:
            found[-1][1] = moment + WINDOW / RATE
        else:
            found.append([moment, moment + WINDOW / RATE])
    return found


def set_passes(left):
    """A looped set's onsets, in seconds, pass by pass: where track 1 starts,
    and tracks 2 and 3 after it within the pass, each heard whole (a dropout
    longer than 20 ms splits a tone); and where any of its tones starts or
    ends."""
    heard = [spans(tone_levels(left, hz)) for hz, _, _ in SET_TRACKS]
    whole = [[span for span in found if span[1] - span[0] > seconds - 0.05]
             for found, (_, seconds, _) in zip(heard, SET_TRACKS)]
    passes = []
    for first in whole[0]:
        later = [next((span for span in found if first[0] < span[0] < first[0] + 0.5), None) for found in whole[1:]]
        if None not in later:
            passes.append([onset(left, hz, span) for (hz, _, _), span in zip(SET_TRACKS, [first] + later)])
    return passes, [edge for found in heard for span in found for edge in span]


def set_loop(program, files, Server):
    """A looped set of three keeps its delays in every pass through the
    server: the first pass's fresh streams, and the later passes', where
    track 1 goes on in the stream of the pass before. A pass is judged where
    a reference client beside it was heard steadily from the pass's first
    onset to its last: a moment PipeWire's graph falls behind may drop the
    recording's sound, and with it the time between two onsets."""
    paths = []
    for hz, seconds, _ in SET_TRACKS:
        paths.append(f"{files}/set-{hz}.wav")
        tone(paths[-1], hz, seconds, volume=0.3)
    with beside_reference(program, files, Server) as (_, recorder, start, panel):
        panel.tracks(paths, [str(delay) for _, _, delay in SET_TRACKS[1:]])
        panel.keys("alt+l", "alt+p")
        last_hz = SET_TRACKS[-1][0]
        await_(lambda: len(spans(tone_levels(recorder.samples(start)[0], last_hz))) >= SET_PASSES,
               f"{SET_PASSES} passes heard", timeout=15)
        panel.keys("alt+l")
        panel.await_(lambda: panel.shown_enabled(PLAY), "the loop to end once Loop is cleared")
        left, _ = recorder.samples(start)
    passes, edges = set_passes(left)
    # A window a track's tone starts or ends in holds part of it, which leaks
    # into the reference's measure: the reference seems to falter there.
    faltered = [t for t in dropouts(left, [REFERENCE_HZ[0]], below=0.9).get(REFERENCE_HZ[0], [])
                if all(abs(t - edge) > 0.01 for edge in edges)]
    judged = [heard for heard in passes if all(heard[0] - 0.01 > t or t > heard[-1] + 0.01 for t in faltered)]
    print("onsets after track 1:", [[f"{t - heard[0]:.4f}" for t in heard[1:]] for heard in passes])
    print(f"the reference faltered at {faltered}")
    check(len(judged) >= SET_PASSES - 2, f"{SET_PASSES - 2} whole passes heard beside a steady reference "
          f"({len(judged)} of {len(passes)})")
    for heard in judged:
        for track in (1, 2):
            check_delay(heard[track] - heard[track - 1], SET_TRACKS[track][2], track + 1,
                        f"pass {passes.index(heard) + 1}: ")


def pitch(program, files, Server):
    """A 1 kHz tone a semitone up, where the server's resampler plays the
    stream faster: heard at 1059.5 Hz, with every other component at least
    60 dB below it. A moment the server loses (PipeWire's graph on a busy
    machine) is broadband and not the resampler's: the spectrum is taken
    where a reference client, playing a tone of its own in the right channel
    alone, was heard steadily (the track's balance at its left end leaves
    that channel to the reference)."""
    reference_hz = REFERENCE_HZ[0]
    right = os.path.join(files, "right")
    os.makedirs(right, exist_ok=True)
    tone(f"{right}/reference-{reference_hz}.wav", reference_hz, 10, volume=REFERENCE_VOLUME, right_only=True)
    with Server() as server:
        recorder = Recorder(server)
        start = recorder.frames()
        reference = reference_client(server, right, reference_hz)
        await_(sounding(recorder, start, reference_hz, channel=1), "the reference heard")
        panel = start_program(program, files, server)
        panel.field(["alt+1"], f"{files}/1000.wav")
        panel.keys("alt+b", "Prior", "Prior", "Prior", "Prior")  # balance to its left end: the right is the reference's
        panel.click(*SPINNER1_UP_ARROW)
        play_until_reset(panel, "the track to end and the panel to reset")
        left, right = recorder.samples(start)
        reference.kill()
        reference.wait()
        recorder.close()
        panel.close()
    span = heard_span(tone_levels(left, SEMITONE_UP_HZ))
    check(span[0] is not None, "the tone heard a semitone up")
    faltered = dropouts(right, [reference_hz], below=0.9).get(reference_hz, [])
    window = 8192 / RATE
    steady = [t for t in (span[0] + 0.1 + k * 0.05 for k in range(int((span[1] - span[0]) / 0.05)))
              if t + window < span[1] - 0.1 and not any(t - 0.01 <= f < t + window + 0.01 for f in faltered)]
    check(steady, f"the reference was heard steadily for {window:.2f} s while the tone played (it faltered at "
          f"{faltered})")
    middle = steady[len(steady) // 2]
    heard, strongest = spurious(left[int(middle * RATE):int(middle * RATE) + 8192], SEMITONE_UP_HZ)
    print(f"a semitone up: heard at {heard:.2f} Hz, the strongest other component {strongest:.1f} dB below it"
          f" (the reference faltered at {faltered})")
    check(abs(heard - SEMITONE_UP_HZ) < 1, f"1 kHz a semitone up is heard at {SEMITONE_UP_HZ:.2f} Hz ({heard:.2f})")
    check(strongest <= -60, f"nothing else within 60 dB of the tone ({strongest:.1f} dB)")


def levels_belong_to_the_panel(program, files, Server):
    """A track played quiet is remembered by the server under the program's
    name (PulseAudio's stream-restore, WirePlumber's restore-stream), which
    gives that volume to new streams of that name. The next program's first
    Play at full volume is heard at full from its first sound, and so is a
    Play at full after a quiet one."""
    with Server() as server:
        recorder = Recorder(server)
        panel = start_program(program, files, server)
        play_quiet(panel)
        panel.close()
        check_volume_remembered(server, files)
        panel = start_program(program, files, server)
        panel.field(["alt+1"], f"{files}/400.wav")
        check_full_from_first_sound(recorder, panel, "the next program's first Play")
        play_quiet(panel)
        panel.keys("alt+v", "Right", "Right", "Right")  # back to full
        check_full_from_first_sound(recorder, panel, "a Play after a quiet one")
        recorder.close()
        panel.close()


def play_quiet(panel):
    """Plays track 1 to its end three volume steps down: -18 dB."""
    panel.field(["alt+1"], f"{panel.files}/400.wav")
    for _ in range(3):
        panel.click(*VOLUME1_LEFT_ARROW)
    play_until_reset(panel, "the quiet track to end")


def check_full_from_first_sound(recorder, panel, what):
    """Plays track 1, a 400 Hz tone at 0.3 of full scale, at full volume:
    heard at the file's own level from its first 5 ms window on."""
    start = recorder.frames()
    play_until_reset(panel, f"{what} to end")
    levels = tone_levels(recorder.samples(start)[0], 400)
    span = heard_span(levels)
    check(span[0] is not None, f"{what} heard at its own level, not the one remembered")
    full = steady_level(levels, span)
    first = int(span[0] / 0.005) + 1  # the window after the one it starts in
    opening = [round(decibels(level / full), 1) for level in levels[first:first + 4]]
    check(all(abs(step) < 1 for step in opening), f"{what} at full volume from the first sound ({opening} dB "
          "of its level)")
    check(abs(decibels(full / 0.3)) < 1, f"{what} at the file's own level ({decibels(full / 0.3):.1f} dB)")


def flat_volumes(program, files, Server):
    """A device with flat volumes, where a stream's volume would raise the
    device's: the device stays at the user's volume, and the track is heard
    a step below it."""
    with Server(flat_volumes=True) as server:
        server.pactl("set-sink-volume", "out", "50%")  # -18 dB
        recorder = Recorder(server)
        panel = start_program(program, files, server)
        panel.field(["alt+1"], f"{files}/400.wav")
        panel.click(*VOLUME1_LEFT_ARROW)  # -6 dB
        start = recorder.frames()
        play_until_reset(panel, "the track to end and the panel to reset")
        device = server.pactl("get-sink-volume", "out").stdout
        levels = tone_levels(recorder.samples(start)[0], 400)
        recorder.close()
        panel.close()
    check(re.search(r"front-left: \d+ / +50%", device), f"the device's volume stays at 50 % ({device.strip()})")
    span = heard_span(levels, threshold=0.005)
    check(span[0] is not None, "the track heard")
    heard = decibels(steady_level(levels, span) / 0.3)
    check(abs(heard + 24) < 1, f"the track heard 6 dB below the device's -18 dB ({heard:.1f} dB)")


def check_volume_remembered(server, files):
    """Waits for the server to give the quiet volume (-18 dB, 50 % on its
    cubic scale) to a new stream of the program's application id whose
    client asks for none (paplay)."""
    reference = subprocess.Popen(["paplay", "--property=application.id=solvane", f"{files}/long.wav"],
                                 env=server.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def given():
        volumes = re.findall(r"Volume: front-left: \d+ / +(\d+)%", server.pactl("list", "sink-inputs").stdout)
        return volumes and 45 <= int(volumes[0]) <= 55
    try:
        await_(given, "the server to give a stream of the program's name the quiet volume")
    finally:
        reference.kill()
        reference.wait()


def server_goes_and_comes_back(program, files, Server):
    """The server goes away while a track plays, is away at the next Play,
    and comes back for the one after."""
    server = Server().start()
    try:
        recorder = Recorder(server)
        panel = start_program(program, files, server)
        panel.field(["alt+1"], f"{files}/long.wav")
        start = recorder.frames()
        pressed = time.monotonic()
        panel.keys("alt+p")
        await_(lambda: max(tone_levels(recorder.samples(start)[0][-2400:], 400) or [0]) > 0.1, "the track heard")
        recorder.close()
        server.stop()
        panel.await_(lambda: panel.shown_enabled(PLAY), "the panel to reset at the track's end", 15)
        played = time.monotonic() - pressed
        check(played > 3.8, f"the track went on silently to its end ({played:.1f} s of 4)")
        check(panel.find_window(".") is None, "no box when the server went away")

        played = play_until_reset(panel, "the panel to reset after a silent play")
        check(played > 3.8, f"with no server the track played silently to its end ({played:.1f} s)")
        check(panel.find_window(".") is None, "no box saying the file is bad when the server is away")

        server.start()
        recorder = Recorder(server)
        start = recorder.frames()
        panel.keys("alt+p")
        await_(lambda: max(tone_levels(recorder.samples(start)[0][-2400:], 400) or [0]) > 0.1,
               "the next Play heard once the server is back")
        panel.keys("alt+s")
        recorder.close()
        panel.close()
    finally:
        server.close()


SEMITONE_UP_HZ = 1000 * 2 ** (1 / 12)


def under_load(program, files, Server):
    """Three tracks play while stress-ng keeps every core busy, beside three
    reference clients of the same server (paplay, with the server's long
    default buffer), each playing a tone of its own, recorded in the same
    monitor. No stream of the program may run dry; a moment where one of its
    tones is lost, or a click, counts against it only where every reference
    was heard steadily: where one faltered, the server lost what its clients
    had given it.

    PipeWire's pulse service runs its streams one after another in a cycle,
    and a cycle it finishes late loses the streams it had not reached: one
    reference started before the program's streams and two after bracket
    them in that order."""
    log = os.path.join(EVIDENCE, "program-gst.log") if EVIDENCE else tempfile.mktemp(prefix="solvane-", suffix=".log")
    tones = (400, 600, 1000)
    first, *later = REFERENCE_HZ
    with Server() as server:
        recorder = Recorder(server)
        start = recorder.frames()
        references = [reference_client(server, files, first)]
        await_(sounding(recorder, start, first), "the first reference heard")
        panel = start_program(program, files, server, GST_DEBUG="solvane*:2", GST_DEBUG_FILE=log,
                              GST_DEBUG_NO_COLOR="1")
        for key, hz in zip(("alt+1", "alt+2", "alt+3"), tones):
            panel.field([key], f"{files}/{hz}-long.wav")
        panel.keys("alt+p")
        await_(sounding(recorder, start, 1000), "all three heard")
        references += [reference_client(server, files, hz) for hz in later]
        for hz in later:
            await_(sounding(recorder, start, hz), f"the reference at {hz} Hz heard")
        loaded = recorder.frames() - start
        subprocess.run(["stress-ng", "--cpu", "4", "--timeout", "12", "-q"], check=True)
        unloaded = recorder.frames() - start
        panel.keys("alt+s")  # before the files' end, where a stream runs dry by design
        panel.await_(lambda: panel.shown_enabled(PLAY), "Stop to take effect")
        left, _ = recorder.samples(start)
        for reference in references:
            reference.kill()
            reference.wait()
        recorder.close()
        panel.close()
    underflows = underflows_logged(log)
    check(underflows == 0, f"no underflow under load ({underflows})")
    counted, lost, clicked, faltered = losses_beside_reference(left, tones, REFERENCE_HZ,
                                                               (loaded / RATE, unloaded / RATE))
    print(f"lost 5 ms windows under load: the program's {sum(map(len, counted.values()))} "
          f"(of {sum(map(len, lost.values()))} in all), the server's (where a reference faltered) {len(faltered)}")
    check(not counted, f"no tone lost under load while the references were heard "
          f"({ {hz: times[:3] for hz, times in counted.items()} })")
    check(not clicked, f"no click under load while the references were heard ({clicked[:3]})")


# A virtual machine's host may take CPU time from it (steal): a load the test
# did not ask for, under which its timings and its load tell nothing. A run
# that fails while more than this share was taken is skipped.
STOLEN_LIMIT = 0.02
SKIPPED = 77


def cpu_times():
    """The machine's CPU time counters: user, nice, system, idle, iowait,
    irq, softirq, steal."""
    with open("/proc/stat") as f:
        return [int(v) for v in f.readline().split()[1:9]]


def stolen_share(before, after):
    spent = [b - a for a, b in zip(before, after)]
    return spent[7] / max(1, sum(spent))


SCENARIOS = {"levels_and_delays": levels_and_delays, "loop": loop, "set_loop": set_loop, "pitch": pitch,
             "levels_belong_to_the_panel": levels_belong_to_the_panel, "flat_volumes": flat_volumes,
             "server_goes_and_comes_back": server_goes_and_comes_back, "under_load": under_load}


def main(program, scenario, server="pulseaudio"):
    files = tempfile.mkdtemp(prefix="solvane-server-")
    # At 0.3 of full scale three tones together never clip in the server's
    # mix, where clipping would add harmonics.
    for hz in (400, 600, 800):
        tone(f"{files}/{hz}.wav", hz, 2.0, volume=0.3)
    for hz in (400, 600, 1000):
        tone(f"{files}/{hz}-long.wav", hz, 16.0, volume=0.2)
    reference_tones(files, 40.0)
    tone(f"{files}/long.wav", 400, 4.0)
    tone(f"{files}/1000.wav", 1000, 2.0)
    tone(f"{files}/short.wav", 400, 0.3)
    before = cpu_times()
    try:
        SCENARIOS[scenario](program, files, SERVERS[server])
    except SystemExit as failure:
        stolen = stolen_share(before, cpu_times())
        if failure.code not in (None, 0, SKIPPED) and stolen > STOLEN_LIMIT:
            print(failure.code)
            print(f"inconclusive: the host took {stolen:.0%} of this machine's CPU meanwhile")
            sys.exit(SKIPPED)
        raise


if __name__ == "__main__":
    main(*sys.argv[1:4])
