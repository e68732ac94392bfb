"""The seams of Loop: a 1.000 s tone on track 1 with Loop ticked, beside
`mpv --loop-file=inf` on the same file, each through the same private sound
server in turn, its monitor recorded; the silence between one pass and the
next, for a WAV and for MP3s from LAME, from FFmpeg's LAME and untagged.

usage: loop_seams.py BUILD OUTPUT.md   (writes the table; scripts/bench loop runs it)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sound"))
from sound_server import RATE, SERVERS, Recorder, tone  # noqa: E402

SECONDS = 21  # 20 seams
QUIET = 0.01  # 40 dB below the tone: reached only at its zero crossings, for a sample or two


def gaps(left):
    """Each stretch of silence between the first sound and the last, in ms:
    runs of 5 or more quiet samples, where runs closer than 5 ms (a lossy
    file's noise at the edges of its silence) count as one."""
    loud = [i for i, value in enumerate(left) if abs(value) > QUIET]
    if not loud:
        return []
    stretches = []  # [first, end) of each quiet run
    for before, after in zip(loud, loud[1:]):
        if after - before > 5:
            if stretches and before + 1 - stretches[-1][1] < RATE // 200:
                stretches[-1][1] = after
            else:
                stretches.append([before + 1, after])
    return [(end - first) / RATE * 1000 for first, end in stretches]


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


def show(values):
    if not values:
        return "no gap"
    return f"{len(values)} gaps, {statistics.median(values):.1f} ms median, worst {max(values):.1f}"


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
    with open(output, "w") as out:
        out.write("# Loop seams\n\n")
        out.write(f"Measured by `scripts/bench loop` on {time.strftime('%Y-%m-%d')}: a 1.000 s 440 Hz stereo tone "
                  f"on track 1 with Loop ticked, and `mpv --loop-file=inf` on the same file, each for {SECONDS} s "
                  "through a private server with a null sink, its monitor recorded with `parec` at 48 kHz. A gap is "
                  "a run of 5 or more samples 40 dB below the tone between the first sound and the last (runs closer "
                  "than 5 ms are one gap). A run holds 20 seams; each cell gives how many had a gap, and those gaps' "
                  "median and worst.\n\n")
        out.write("| file | server | SOLVANE | mpv |\n|---|---|---|---|\n")
        out.write("\n".join(rows) + "\n")
    print(open(output).read())


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
