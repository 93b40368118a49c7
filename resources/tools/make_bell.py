#!/usr/bin/env python3
"""Generate the alarm sound resources/sounds/Campanel.wav.

The bell is built by additive synthesis: a handful of inharmonic partials,
each with its own exponential decay, a short attack and a gentle fade to
silence at the end.  Only the Python standard library is used and the
output is fully deterministic (no random numbers), so running the script
again produces a byte-identical file.

Usage:  python3 make_bell.py [output.wav]
"""

import math
import os
import struct
import sys
import wave

RATE = 22050          # samples per second
DURATION = 1.5        # seconds
ATTACK = 0.004        # seconds of linear attack
FADE = 0.25           # seconds of cosine fade-out at the end
PEAK_DBFS = -3.0      # loudest sample, relative to full scale
BASE = 659.25         # Hz, the "strike" note (E5)

# (frequency ratio, relative amplitude, decay time constant in seconds,
#  slow beating in Hz).  The ratios follow the typical inharmonic series of
#  a small hand bell: hum, prime, tierce, quint, nominal and upper partials.
PARTIALS = (
    (0.50, 0.35, 0.90, 0.0),
    (1.00, 1.00, 0.60, 1.3),
    (1.19, 0.45, 0.45, 0.0),
    (1.50, 0.30, 0.40, 0.9),
    (2.00, 0.55, 0.32, 0.0),
    (2.51, 0.25, 0.20, 0.0),
    (2.74, 0.20, 0.16, 0.0),
    (3.36, 0.12, 0.10, 0.0),
    (4.07, 0.08, 0.07, 0.0),
)


def envelope(t):
    """Attack at the start and a smooth fade to exact silence at the end."""
    gain = 1.0
    if t < ATTACK:
        gain = t / ATTACK
    fade_start = DURATION - FADE
    if t > fade_start:
        x = (t - fade_start) / FADE
        gain *= 0.5 * (1.0 + math.cos(math.pi * min(x, 1.0)))
    return gain


def synthesise():
    count = int(RATE * DURATION)
    samples = []
    for n in range(count):
        t = n / RATE
        value = 0.0
        for ratio, amp, tau, beat in PARTIALS:
            freq = BASE * ratio
            a = amp * math.exp(-t / tau)
            if beat:
                # a touch of beating, as in a real, slightly uneven bell
                a *= 1.0 - 0.25 * (1.0 - math.cos(2.0 * math.pi * beat * t))
            value += a * math.sin(2.0 * math.pi * freq * t)
        samples.append(value * envelope(t))
    samples[-1] = 0.0
    return samples


def write_wav(path, samples):
    peak = max(abs(s) for s in samples) or 1.0
    scale = 32767.0 * (10.0 ** (PEAK_DBFS / 20.0)) / peak
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, os.pardir, "sounds", "Campanel.wav")
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(default)
    write_wav(path, synthesise())
    print(path)


if __name__ == "__main__":
    main()
