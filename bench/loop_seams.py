"""The seams of Loop: a 1.000 s tone on track 1 with Loop ticked, beside
`mpv --loop-file=inf` on the same file, each through the same private sound
server in turn, its monitor recorded; the silence between one pass and the
next, for a WAV and for MP3s from LAME, from FFmpeg's LAME and untagged; and
the timeline of a looped set of three tracks with delays.

usage: loop_seams.py BUILD OUTPUT.md   (writes the table; scripts/bench loop runs it)
"""
import array
import os
import statistics
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sound"))
from sound_server import RATE, SERVERS, Recorder, tone  # noqa: E402

SECONDS = 21  # 20 seams
QUIET = 0.01  # 40 dB below the tone: reached only at its zero crossings, for a sample or two


PASS = RATE  # each file's sound lasts 1.000 s
NEAR = RATE // 50  # a seam's silence starts within 20 ms of where the pass's sound ends


def near_a_pass_end(frames):
    """Whether a moment, frames after a pass started, is near where a pass's sound ends."""
    into = frames % PASS
    return min(into, PASS - into) <= NEAR


def gaps(left):
    """The stretches of silence between the first sound and the last, in ms:
    runs of 5 or more quiet samples, where runs closer than 5 ms (a lossy
    file's noise at the edges of its silence) count as one. Those where a
    pass's sound ends are seams; the others fall within a pass (dropouts: the
    server fell behind, which mpv meets too). A dropout may delay the sound
    after it or take its place, and a seam's end is where the next pass
    starts."""
    loud = [i for i, value in enumerate(left) if abs(value) > QUIET]
    if not loud:
        return [], []
    stretches = []  # [first, end) of each quiet run
    for before, after in zip(loud, loud[1:]):
        if after - before > 5:
            if stretches and before + 1 - stretches[-1][1] < RATE // 200:
                stretches[-1][1] = after
            else:
                stretches.append([before + 1, after])
    seams, dropouts = [], []
    pass_start, delayed = loud[0], 0
    for first, end in stretches:
        if near_a_pass_end(first - pass_start - delayed) or near_a_pass_end(first - pass_start):
            seams.append((end - first) / RATE * 1000)
            pass_start, delayed = end, 0
        else:
            dropouts.append((end - first) / RATE * 1000)
            delayed += end - first
    return seams, dropouts


def recorded(Server, command, env_base):
    """The seams of one player's loop through a fresh server."""
    with Server() as server:
        recorder = Recorder(server)
        start = recorder.frames()
        player = subprocess.Popen(command, env=server.env(env_base), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            player.wait(timeout=SECONDS)
        except subprocess.TimeoutExpired:
            player.kill()
            player.wait()
        time.sleep(0.2)  # the last sound reaches the recorder
        left, _ = recorder.samples(start)
        recorder.close()
    # The first and last passes are cut by the start and end of the recording.
    return gaps(left)


# A set of three: its tracks' lengths, and the level each holds from its
# first frame to its last (a step that the servers' resamplers keep where it
# is), so that the sum heard says which tracks sound.
SET_SECONDS = (1.3, 0.8, 0.6)
SET_RUN = 29  # a pass lasts 1.35 s (track 3's delays and length): 20 whole passes and their seams
LEVELS = (0.4, 0.2, 0.1)
STEADY = RATE // 1000  # frames a sum must hold to be one


def level_file(path, seconds, level):
    frames = int(seconds * RATE)
    value = round(level * 32767)
    samples = array.array("h", [value]) * (2 * frames)
    with wave.open(path, "wb") as f:
        f.setnchannels(2)
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes(samples.tobytes())


def edges(left):
    """(frame, tracks starting, tracks ending) at each change of the tracks
    that sound, each at the frame where the sum crosses halfway from the one
    set's level to the next's."""
    sets = [min(7, max(0, round(value / LEVELS[2]))) for value in left]
    runs = []  # [first, end, set] of each set held steadily
    first = 0
    for i in range(1, len(sets) + 1):
        if i == len(sets) or sets[i] != sets[first]:
            if i - first >= STEADY:
                runs.append((first, i, sets[first]))
            first = i
    found = []
    for (_, end, before), (start, _, after) in zip(runs, runs[1:]):
        if before == after:
            continue
        middle = (before + after) / 2 * LEVELS[2]
        rising = after > before
        frame = next((i for i in range(end, start + 1) if (left[i] >= middle) == rising), start)
        on = {t for t in range(3) if after >> (2 - t) & 1 and not before >> (2 - t) & 1}
        off = {t for t in range(3) if before >> (2 - t) & 1 and not after >> (2 - t) & 1}
        found.append((frame, on, off))
    return found


def without_dropouts(found):
    """The edges less each moment every track fell silent and came back within
    20 ms (a server's dropout, which mpv meets too), and how many there were."""
    kept, dropouts, i = [], 0, 0
    while i < len(found):
        frame, on, off = found[i]
        if (i + 1 < len(found) and not on and found[i + 1][1] == off and not found[i + 1][2]
                and found[i + 1][0] - frame < RATE // 50):
            dropouts += 1
            i += 2
            continue
        kept.append(found[i])
        i += 1
    return kept, dropouts


def set_timeline(Server, build, folder):
    """Each whole pass's onsets of tracks 2 and 3 after track 1's, in ms, and
    the seams: frames from the end of a pass's last-ending track to the next
    pass's first."""
    paths = [os.path.join(folder, f"set{i}.wav") for i in range(3)]
    for path, seconds, level in zip(paths, SET_SECONDS, LEVELS):
        level_file(path, seconds, level)
    with Server() as server:
        recorder = Recorder(server)
        start = recorder.frames()
        subprocess.run([f"{build}/bench/solvane_bench", "device-set-loop", *paths, str(SET_RUN)],
                       env=server.env(dict(os.environ, SOLVANE_AUDIO="")), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=SET_RUN + 30)
        time.sleep(0.2)  # the last sound reaches the recorder
        left, _ = recorder.samples(start)
        recorder.close()
    passes, current = [], None  # each pass: {(track, ends): frame}
    found, dropouts = without_dropouts(edges(left))
    for frame, on, off in found:
        for track in sorted(off):
            if current is not None:
                current[(track, True)] = frame
        if 0 in on:
            current = {}
            passes.append(current)
        for track in sorted(on):
            if current is not None:
                current[(track, False)] = frame
    whole = [p for p in passes if len(p) == 6]
    onsets = [tuple((p[(t, False)] - p[(0, False)]) / RATE * 1000 for t in (1, 2)) for p in whole]
    seams = [after[(0, False)] - max(before[(t, True)] for t in range(3))
             for before, after in zip(passes, passes[1:]) if len(before) == 6]
    return onsets, seams, dropouts


def show_set(onsets, seams, dropouts):
    if not onsets:
        return "| no whole pass heard | | | |"
    cells = []
    for t in (0, 1):
        first = onsets[0][t]
        spread = max(abs(o[t] - first) for o in onsets)
        # Beside pass 1: the passes that keep the timeline most keep.
        middle = statistics.median(o[t] for o in onsets)
        near = sum(abs(o[t] - middle) <= 1 for o in onsets)
        cells.append(f"{first:.1f} ms in pass 1, others within {spread:.2f} ms; median {middle:.1f} ms, "
                     f"{near} passes within 1 ms of it")
    if seams:
        cells.append(f"{statistics.median(seams)} frames median, from {min(seams)} to {max(seams)}")
    else:
        cells.append("-")
    cells.append(str(dropouts))
    return f"| {len(onsets)} | " + " | ".join(cells) + " |"


def files(folder):
    wav = os.path.join(folder, "tone.wav")
    tone(wav, 440, 1.0)
    made = {"WAV": wav}
    for name, command in (("MP3 from lame (tag signed LAME)", ["lame", "--quiet", wav]),
                          ("MP3 from FFmpeg's LAME (tag signed Lavc)",
                           ["ffmpeg", "-loglevel", "error", "-i", wav, "-c:a", "libmp3lame"]),
                          ("MP3 without a tag (lame -t)", ["lame", "--quiet", "-t", wav])):
        path = os.path.join(folder, f"tone{len(made)}.mp3")
        subprocess.run(command + [path], check=True)
        made[name] = path
    return made


def show(found):
    seams, dropouts = found
    shown = "no gap" if not seams else \
        f"{len(seams)} gaps, {statistics.median(seams):.1f} ms median, worst {max(seams):.1f}"
    if dropouts:
        shown += f"; {len(dropouts)} dropouts within a pass, worst {max(dropouts):.1f} ms"
    return shown


def main(build, output):
    folder = tempfile.mkdtemp(prefix="solvane-loop-")
    rows = []
    for kind, path in files(folder).items():
        for name, Server in SERVERS.items():
            ours = recorded(Server, [f"{build}/bench/solvane_bench", "device-loop", path, str(SECONDS)],
                            dict(os.environ, SOLVANE_AUDIO=""))
            mpv = recorded(Server, ["mpv", "--no-video", "--really-quiet", "--ao=pulse", "--loop-file=inf", path],
                           os.environ)
            rows.append(f"| {kind} | {name} | {show(ours)} | {show(mpv)} |")
    set_rows = [f"| {name} " + show_set(*set_timeline(Server, build, folder)) for name, Server in SERVERS.items()]
    with open(output, "w") as out:
        out.write("# Loop seams\n\n")
        out.write(f"Measured by `scripts/bench loop` on {time.strftime('%Y-%m-%d')}: a 1.000 s 440 Hz stereo tone "
                  f"on track 1 with Loop ticked, and `mpv --loop-file=inf` on the same file, each for {SECONDS} s "
                  "through a private server with a null sink, its monitor recorded with `parec` at 48 kHz. A gap is "
                  "a run of 5 or more samples 40 dB below the tone between the first sound and the last (runs closer "
                  "than 5 ms are one gap). A gap that starts within 20 ms of where a pass's sound ends is a seam's; "
                  "the others, within a pass, are dropouts (the server falling behind on this shared machine). A run "
                  "holds 20 seams; each cell gives how many had a gap, and those gaps' median and worst, then the "
                  "dropouts.\n\n")
        out.write("| file | server | SOLVANE | mpv |\n|---|---|---|---|\n")
        out.write("\n".join(rows) + "\n")
        out.write("\n## A set of three\n\n")
        out.write(f"Tracks of {SET_SECONDS[0]}, {SET_SECONDS[1]} and {SET_SECONDS[2]} s, delays 0.5 and 0.25 s, Loop "
                  f"ticked, for {SET_RUN} s through the same servers: each file holds one level from its first frame "
                  "to its last (0.4, 0.2 and 0.1), so that the sum recorded says which tracks sound; a track starts "
                  "or ends where the sum crosses halfway to its next level. Onsets are measured from track 1's "
                  "start; the seam, from the end of the pass's last-ending track to the next pass's start, in frames "
                  "(negative: they overlap). A dropout is a moment every track fell silent and came back within 20 ms.\n\n")
        out.write("| server | whole passes | track 2's onset | track 3's onset | seam | dropouts |\n"
                  "|---|---|---|---|---|---|\n")
        out.write("\n".join(set_rows) + "\n")
    print(open(output).read())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
