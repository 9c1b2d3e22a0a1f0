#!/usr/bin/env python3
"""Synthesises the game's sound clips as 16-bit mono 44.1 kHz WAV files beside this script.

Run `python3 assets/sounds/make_sounds.py` (standard library only). The output is deterministic: the
noise comes from a fixed-seed generator, so running it again gives the same files byte for byte.

Every clip is built the same way: events (tones, partials, filtered noise) are mixed into a float
buffer, the DC is removed, the edges get short raised-cosine fades so that the clip starts and ends at
rest (no clicks), and the whole is scaled so that its peak sits at -3 dBFS.
"""
import math
import os
import struct
import wave

RATE = 44100
PEAK = 10 ** (-3 / 20)  # -3 dBFS
TWO_PI = 2 * math.pi
MAX_PARTIAL_HZ = 12000
RELEASE = 0.01  # fade at the end of an event given a length
HERE = os.path.dirname(os.path.abspath(__file__))


# ---- building blocks ----

class Noise:
    """White noise in -1..1 from a 32-bit linear congruential generator (fixed seed: repeatable)."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def buffer(seconds):
    return [0.0] * int(round(seconds * RATE))


def attack_gain(t, attack):
    """Raised-cosine rise from 0 to 1 over `attack` seconds."""
    if t >= attack:
        return 1.0
    return 0.5 - 0.5 * math.cos(math.pi * t / attack)


def add_partials(buf, start, freq, partials, attack=0.003, length=None, glide=None):
    """Adds decaying sine partials from `start` seconds.

    partials: (frequency ratio, amplitude, decay time constant in seconds).
    length: optional; the event is faded out over its last RELEASE seconds rather than cut.
    glide: optional (end frequency factor, glide time): the base frequency slides exponentially.
    Partials above MAX_PARTIAL_HZ are left out: they would be shrill, or fold back below Nyquist.
    """
    first = int(start * RATE)
    last = len(buf) if length is None else min(len(buf), first + int(length * RATE))
    top = max(1.0, glide[0]) if glide else 1.0
    partials = [p for p in partials if freq * p[0] * top <= MAX_PARTIAL_HZ]
    phases = [0.0] * len(partials)
    release_from = (last - first) / RATE - RELEASE if length is not None else None
    for i in range(first, last):
        t = (i - first) / RATE
        f = freq
        if glide:
            factor, glide_time = glide
            f = freq * factor ** min(t / glide_time, 1.0)
        a = attack_gain(t, attack)
        if release_from is not None and t > release_from:
            a *= 0.5 + 0.5 * math.cos(math.pi * (t - release_from) / RELEASE)
        s = 0.0
        for k, (ratio, amp, tau) in enumerate(partials):
            phases[k] += TWO_PI * f * ratio / RATE
            s += amp * math.exp(-t / tau) * math.sin(phases[k])
        buf[i] += a * s


class Biquad:
    """Band-pass biquad (constant peak gain), centre frequency settable per sample."""

    def __init__(self, q):
        self.q = q
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def process(self, x, centre):
        w = TWO_PI * centre / RATE
        alpha = math.sin(w) / (2 * self.q)
        b0, b2 = alpha, -alpha
        a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
        y = (b0 * x + b2 * self.x2 - a1 * self.y1 - a2 * self.y2) / a0
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


def add_noise(buf, start, seconds, seed, centre, q, envelope, gain=1.0):
    """Adds band-passed noise. centre(t) and envelope(t) are functions of time since `start`."""
    noise = Noise(seed)
    bp = Biquad(q)
    first = int(start * RATE)
    for i in range(first, min(len(buf), first + int(seconds * RATE))):
        t = (i - first) / RATE
        buf[i] += gain * envelope(t) * bp.process(noise.next(), centre(t))


def lowpass(buf, cutoff):
    """One-pole low-pass, in place."""
    k = 1 - math.exp(-TWO_PI * cutoff / RATE)
    y = 0.0
    for i, x in enumerate(buf):
        y += k * (x - y)
        buf[i] = y


def finish(buf, fade_in=0.002, fade_out=0.03):
    """Removes DC, fades both edges to silence and scales the peak to -3 dBFS."""
    mean = sum(buf) / len(buf)
    out = [x - mean for x in buf]
    n_in, n_out = int(fade_in * RATE), int(fade_out * RATE)
    for i in range(n_in):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_in)
    for i in range(n_out):
        out[len(out) - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_out)
    peak = max(abs(x) for x in out) or 1.0
    return [x * PEAK / peak for x in out]


def write(name, samples):
    path = os.path.join(HERE, name + ".wav")
    frames = b"".join(struct.pack("<h", max(-32768, min(32767, int(round(s * 32767))))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    print(f"{name}.wav  {len(samples) / RATE:.2f} s")


# Inharmonic partials of a small struck metal part (ratios of a free bar), fast decays.
METAL = [(1.0, 1.0, 0.030), (2.76, 0.6, 0.020), (5.40, 0.35, 0.012), (8.93, 0.2, 0.008)]
# A small bell: a strong fundamental, the octave and the bell's characteristic inharmonic partials.
BELL = [(1.0, 1.0, 0.40), (2.0, 0.35, 0.22), (2.76, 0.22, 0.15), (4.07, 0.10, 0.09), (5.40, 0.06, 0.06)]
# A soft, rounded tone: fundamental with a little of the second and third harmonics.
SOFT = [(1.0, 1.0, 0.30), (2.0, 0.25, 0.15), (3.0, 0.08, 0.10)]

C4, G4, C5, E5, G5, C6, D6, E6 = 261.63, 392.00, 523.25, 659.25, 783.99, 1046.50, 1174.66, 1318.51


# ---- the clips ----

def lock_open():
    """A key turning in a lock: a light click, then a heavier clack."""
    buf = buffer(0.32)
    for start, f0, seed, body in ((0.0, 1900, 11, 0.0), (0.11, 1350, 12, 0.5)):
        add_noise(buf, start, 0.006, seed, lambda t: 3500, 1.2, lambda t: attack_gain(t, 0.0008) * math.exp(-t / 0.0015), 1.5)
        add_partials(buf, start, f0, METAL, attack=0.0008, length=0.2)
        if body:
            add_partials(buf, start, 210, [(1.0, body, 0.018)], attack=0.001, length=0.12)
    lowpass(buf, 7000)
    return finish(buf, fade_out=0.04)


def lock_vanish():
    """A soft whoosh that rises and ends in a gentle pop."""
    buf = buffer(0.45)
    add_noise(buf, 0.0, 0.36, 21, lambda t: 400 * (2500 / 400) ** (t / 0.36), 2.5,
              lambda t: math.sin(math.pi * t / 0.36) ** 2, 1.0)
    add_partials(buf, 0.31, 900, [(1.0, 0.9, 0.035), (2.0, 0.15, 0.02)], attack=0.002, glide=(1 / 3, 0.04))
    lowpass(buf, 6000)
    return finish(buf, fade_out=0.05)


def strike():
    """Something hit that should not have been: a dull thud under a low, beating buzz.

    Pitched where a phone's small speaker still gives it body (a phone plays little below 200 Hz).
    """
    buf = buffer(0.40)
    add_partials(buf, 0.0, 170, [(1.0, 1.0, 0.07), (2.0, 0.3, 0.04)], attack=0.003, glide=(0.7, 0.1))
    buzz = [(n, 0.35 / n ** 1.3, 0.12) for n in (1, 2, 3, 4, 5, 6, 7)]
    add_partials(buf, 0.0, 196, buzz, attack=0.006)
    add_partials(buf, 0.0, 207.7, buzz, attack=0.006)  # a semitone up: the two beat, it sounds wrong
    lowpass(buf, 1600)
    return finish(buf, fade_out=0.06)


def spare(freq):
    """A quiet neutral blip for the list's unused places."""
    buf = buffer(0.2)
    add_partials(buf, 0.0, freq, [(1.0, 1.0, 0.05), (2.0, 0.15, 0.03)], attack=0.004)
    return finish(buf, fade_out=0.05)


def turn():
    """The start of a quarter turn: a short soft swish with a faint click at its front."""
    buf = buffer(0.18)
    add_noise(buf, 0.0, 0.16, 41, lambda t: 1500 + 9000 * t, 1.8,
              lambda t: attack_gain(t, 0.03) * math.exp(-max(t - 0.03, 0) / 0.035), 1.0)
    add_partials(buf, 0.0, 2400, [(1.0, 0.12, 0.004)], attack=0.0008, length=0.03)
    lowpass(buf, 8000)
    return finish(buf, fade_out=0.04)


def release():
    """A shape let go: a bright pluck that slides down as it falls."""
    buf = buffer(0.50)
    partials = [(n, 1.0 / n, 0.16 / n ** 0.7) for n in range(1, 7)]
    add_partials(buf, 0.0, 1320, partials, attack=0.002, glide=(2 / 3, 0.25))
    lowpass(buf, 9000)
    return finish(buf, fade_out=0.08)


def arpeggio():
    """Level complete, small: C-E-G-C going up, each note ringing into the next."""
    buf = buffer(0.85)
    notes = (C5, E5, G5, C6)
    for i, f in enumerate(notes):
        ring = [(1.0, 1.0, 0.28 if i < 3 else 0.4), (2.0, 0.3, 0.14), (3.0, 0.1, 0.08)]
        add_partials(buf, 0.11 * i, f, ring, attack=0.005)
    return finish(buf, fade_out=0.12)


def chain_break():
    """A chain snapping: a short crack and a scatter of small metal links."""
    buf = buffer(0.40)
    add_noise(buf, 0.0, 0.03, 51, lambda t: 2500, 0.8,
              lambda t: attack_gain(t, 0.0008) * math.exp(-t / 0.006), 1.8)
    for start, f0 in ((0.0, 2600), (0.045, 3150), (0.09, 2250), (0.15, 2900)):
        add_partials(buf, start, f0, [(r, a * (0.7 if start else 1.0), tau * 1.4) for r, a, tau in METAL],
                     attack=0.0008, length=0.25)
    add_partials(buf, 0.0, 180, [(1.0, 0.4, 0.03)], attack=0.001, length=0.15)
    lowpass(buf, 9000)
    return finish(buf, fade_out=0.07)


def pillar_lit():
    """A pillar lighting: one clear bell-like ping."""
    buf = buffer(0.70)
    add_partials(buf, 0.0, E6, BELL, attack=0.002)
    lowpass(buf, 10000)
    return finish(buf, fade_out=0.12)


def end_point_reached():
    """A line home at its end point: a warm two-note chime, a fifth apart."""
    buf = buffer(0.90)
    chime = [(1.0, 1.0, 0.45), (2.0, 0.3, 0.25), (3.0, 0.06, 0.12), (4.2, 0.05, 0.08)]
    add_partials(buf, 0.0, G5, chime, attack=0.003)
    add_partials(buf, 0.09, D6, [(r, a * 0.8, tau) for r, a, tau in chime], attack=0.003)
    lowpass(buf, 9000)
    return finish(buf, fade_out=0.15)


def level_complete():
    """The level done: a short brassy fanfare, three pick-up notes into a full C major chord."""
    buf = buffer(1.15)
    brass = [(n, 1.0 / n, 0.5 / n ** 0.5) for n in range(1, 9)]
    for i, f in enumerate((G4, C5, E5)):
        add_partials(buf, 0.12 * i, f, [(r, a * 0.8, min(tau, 0.09)) for r, a, tau in brass],
                     attack=0.012, length=0.16)
    chord_start = 0.36
    for f, amp in ((C5, 0.8), (E5, 0.6), (G5, 0.6), (C6, 0.5)):
        add_partials(buf, chord_start, f, [(r, a * amp, tau) for r, a, tau in brass], attack=0.015)
    add_partials(buf, chord_start, C4, [(1.0, 0.6, 0.5), (2.0, 0.2, 0.3)], attack=0.02)
    lowpass(buf, 3500)
    return finish(buf, fade_out=0.2)


CLIPS = [
    ("general_0_lock_open", lock_open),
    ("general_1_lock_vanish", lock_vanish),
    ("general_2_strike", strike),
    ("general_3_spare", lambda: spare(660)),
    ("general_4_turn", turn),
    ("general_5_release", release),
    ("general_6_spare", lambda: spare(880)),
    ("general_7_level_complete", arpeggio),
    ("chain_break", chain_break),
    ("pillar_lit", pillar_lit),
    ("end_point_reached", end_point_reached),
    ("level_complete", level_complete),
]


def main():
    for name, make in CLIPS:
        write(name, make())


if __name__ == "__main__":
    main()
