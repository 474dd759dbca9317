#!/usr/bin/env python3
"""Synthesises the client's music and sound effects into resources/sound/:

    bgm.mp3          the background music: a calm loop of soft chords under a slow plucked arpeggio, four bars
                     of a I - vi - IV - V progression whose tails wrap round to its start, so it loops without a
                     seam
    buy_succeed.mp3  a bright two-note chime when a purchase goes through
    lvlUp.mp3        a rising arpeggio with a shimmering chord for a level-up

Each is drawn as 16-bit mono PCM with the standard library, written as WAV and encoded to MP3 by `lame` (Debian's
package of the same name; only this generator needs it, the build and the tests read the committed files).
Deterministic: the same lame gives the same bytes.

    tools/gen_sounds.py            write the sounds
    tools/gen_sounds.py --check    exit 1 when the committed files differ from what the script makes
"""
import importlib.util
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
_found = importlib.util.spec_from_file_location("gen_frame_art", os.path.join(HERE, "gen_frame_art.py"))
art = importlib.util.module_from_spec(_found)  # for its writing and checking of generated files
_found.loader.exec_module(art)

ROOT = os.path.join(HERE, "..", "resources", "sound")
RATE = 22050


def hz(note):
    """Frequency of a MIDI note number (69 = A4)."""
    return 440.0 * 2 ** ((note - 69) / 12)


class Track:
    def __init__(self, seconds, wrap=False):
        self.samples = [0.0] * int(seconds * RATE)
        self.wrap = wrap  # a loop: what runs past the end sounds at the start

    def add(self, start, tone, seconds):
        n = len(self.samples)
        first = int(start * RATE)
        for i in range(int(seconds * RATE)):
            k = first + i
            if k >= n:
                if not self.wrap:
                    break
                k -= n
            self.samples[k] += tone(i / RATE)

    def pcm(self, peak=0.8):
        top = max(abs(s) for s in self.samples) or 1.0
        scale = peak * 32767 / top
        return b"".join(struct.pack("<h", int(round(s * scale))) for s in self.samples)


def pad(freq, seconds, level):
    """A soft chord voice: slow swell and release, a little second harmonic and a slow shimmer."""
    def tone(t):
        env = min(1.0, t / 0.8) * min(1.0, max(0.0, seconds - t) / 1.2)
        shimmer = 1 + 0.003 * math.sin(2 * math.pi * 0.3 * t)
        w = 2 * math.pi * freq * shimmer * t
        return level * env * (math.sin(w) + 0.25 * math.sin(2 * w) + 0.08 * math.sin(3 * w))
    return tone


def pluck(freq, level, decay=2.2):
    """A plucked or struck voice: a quick attack and an exponential fall, upper partials falling faster."""
    def tone(t):
        env = min(1.0, t / 0.005) * math.exp(-decay * t)
        w = 2 * math.pi * freq * t
        return level * env * (math.sin(w) + 0.35 * math.exp(-3 * t) * math.sin(2 * w) +
                              0.12 * math.exp(-6 * t) * math.sin(3 * w))
    return tone


def bell(freq, level, decay=4.0):
    """A bright chime: inharmonic partials as a small bell has them."""
    def tone(t):
        env = min(1.0, t / 0.002) * math.exp(-decay * t)
        return level * env * sum(a * math.sin(2 * math.pi * freq * r * t) * math.exp(-k * t)
                                 for r, a, k in ((1, 1.0, 0), (2.76, 0.45, 3), (5.4, 0.2, 6), (8.9, 0.08, 9)))
    return tone


def background_music():
    bar = 4.0  # seconds: 60 beats a minute, four to the bar
    chords = [(60, 64, 67), (57, 60, 64), (53, 57, 60), (55, 59, 62)]  # C, Am, F, G
    track = Track(bar * len(chords), wrap=True)
    for k, chord in enumerate(chords):
        start = k * bar
        for note in chord:
            track.add(start, pad(hz(note - 12), bar + 1.2, 0.16), bar + 1.2)
        track.add(start, pad(hz(chord[0] - 24), bar + 1.2, 0.20), bar + 1.2)
        # The arpeggio: up the chord and an octave over it, one note a beat and a half note between.
        for j, note in enumerate((chord[0], chord[1], chord[2], chord[0] + 12, chord[2], chord[1], chord[2], chord[0])):
            track.add(start + j * 0.5, pluck(hz(note + 12), 0.22 if j % 2 == 0 else 0.14), 2.5)
    return track


def buy_chime():
    track = Track(0.9)
    track.add(0.0, bell(hz(88), 0.6, 6.0), 0.9)   # E6
    track.add(0.09, bell(hz(95), 0.7, 4.5), 0.81)  # B6
    return track


def level_up():
    track = Track(1.6)
    for j, note in enumerate((72, 76, 79, 84)):  # C5 E5 G5 C6
        track.add(j * 0.09, pluck(hz(note), 0.5, 3.5), 1.2)
    for note in (84, 88, 91):
        track.add(0.36, bell(hz(note), 0.28, 2.6), 1.24)
    track.add(0.36, pad(hz(60), 1.24, 0.25), 1.24)
    return track


SOUNDS = [("bgm", background_music, 64), ("buy_succeed", buy_chime, 96), ("lvlUp", level_up, 96)]


def encode(track, bitrate, folder, name):
    wav_path = os.path.join(folder, name + ".wav")
    mp3_path = os.path.join(folder, name + ".mp3")
    with wave.open(wav_path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(track.pcm())
    subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", str(bitrate), wav_path, mp3_path],
                   check=True)
    with open(mp3_path, "rb") as f:
        return f.read()


def main():
    if not shutil.which("lame"):
        print("gen_sounds.py needs lame (apt-get install lame)")
        return 2
    with tempfile.TemporaryDirectory() as folder:
        made = [(os.path.join(ROOT, name + ".mp3"), encode(make(), bitrate, folder, name))
                for name, make, bitrate in SOUNDS]
    return art.write_or_check(made)


if __name__ == "__main__":
    sys.exit(main())
