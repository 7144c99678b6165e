#!/usr/bin/env python3
"""Writes the program's thirty graphic sounds under resources/graphic-sounds.

Each sound is 48 kHz 16-bit stereo PCM of a fixed length with its accent at a fixed frame (the
sound catalogue's table): a tone gliding between two pitches and a band of noise, shaped by an
envelope that rises to its peak at the accent and dies away after it. Noise comes from a 32-bit
linear congruential generator seeded per sound, so the bytes are the same on every run.

Usage: make_graphic_sounds.py
"""
import math
import os
import struct

RATE = 48000
# Name, frames, accent frame, start and end pitch in Hz, share of noise, decay time constant in
# seconds.
SOUNDS = [
    ("WhooshAir", 33677, 6674, 300, 120, 0.9, 0.18),
    ("TickFine", 3249, 570, 3200, 3000, 0.3, 0.01),
    ("ClickWood", 7929, 1082, 900, 700, 0.35, 0.02),
    ("ImpactSoft", 20831, 1285, 90, 50, 0.25, 0.12),
    ("RiserShort", 43487, 38833, 200, 1400, 0.5, 0.05),
    ("StingBright", 39359, 1352, 880, 880, 0.1, 0.3),
    ("BounceSpring", 20221, 3565, 220, 660, 0.1, 0.1),
    ("PopSoft", 2133, 362, 600, 300, 0.1, 0.008),
    ("BlipScan", 2160, 389, 1800, 2400, 0.05, 0.01),
    ("GlitchHit", 16175, 1400, 150, 2500, 0.7, 0.06),
    ("PlasticClick", 4130, 430, 1500, 1200, 0.4, 0.012),
    ("DeepClack", 10829, 882, 400, 200, 0.45, 0.04),
    ("DoubleClick", 9232, 774, 1300, 1100, 0.4, 0.015),
    ("CameraShutter", 15486, 3697, 700, 500, 0.8, 0.05),
    ("SoftShutter", 17099, 4089, 500, 400, 0.7, 0.06),
    ("SlideChange", 22251, 6247, 350, 250, 0.85, 0.07),
    ("SoftSlideChange", 22251, 6256, 300, 220, 0.8, 0.08),
    ("TypewriterKey", 5722, 1387, 1100, 900, 0.6, 0.02),
    ("TypewriterLine", 26438, 1387, 1000, 1000, 0.5, 0.2),
    ("TypewriterReturn", 28167, 12885, 600, 1200, 0.6, 0.08),
    ("ShortWhoosh", 20159, 4101, 400, 150, 0.9, 0.1),
    ("LowWhoosh", 46154, 20418, 160, 60, 0.9, 0.25),
    ("SilkWhoosh", 23040, 8296, 500, 250, 0.85, 0.12),
    ("PaperTurn", 25439, 3755, 800, 600, 0.9, 0.1),
    ("GlassChime", 28894, 2256, 1760, 1760, 0.02, 0.35),
    ("FilmBurn", 55200, 8081, 120, 80, 0.95, 0.4),
    ("LightSweep", 41411, 8433, 600, 2000, 0.6, 0.3),
    ("SwishBack", 32841, 6081, 250, 500, 0.85, 0.15),
    ("ButtonConfirm", 12767, 673, 660, 990, 0.05, 0.08),
    ("MutedKnock", 15733, 1444, 140, 110, 0.3, 0.07),
]


def samples(index, frames, accent, start_hz, end_hz, noise_share, decay):
    state = 0x9E3779B9 ^ (index * 7919)
    phase = 0.0
    smooth = 0.0
    for n in range(frames):
        t = n / max(frames - 1, 1)
        phase += 2.0 * math.pi * (start_hz + (end_hz - start_hz) * t) / RATE
        state = (1664525 * state + 1013904223) & 0xFFFFFFFF
        white = state / 2147483648.0 - 1.0
        smooth += 0.15 * (white - smooth)  # a softer band of noise
        if n <= accent:
            envelope = (n / accent) ** 2 if accent > 0 else 1.0
        else:
            envelope = math.exp(-(n - accent) / (decay * RATE))
        value = envelope * ((1.0 - noise_share) * math.sin(phase) + noise_share * 2.0 * smooth)
        left = max(-1.0, min(1.0, 0.7 * value))
        right = max(-1.0, min(1.0, 0.7 * value * (0.9 + 0.1 * math.cos(phase * 0.01))))
        yield int(round(left * 32767)), int(round(right * 32767))


def wave(frames, data):
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, RATE, RATE * 4, 4, 16)
    return header + b"data" + struct.pack("<I", len(data)) + data


def main():
    root = os.path.join(os.path.dirname(__file__), "..", "resources", "graphic-sounds")
    for index, (name, frames, accent, start, end, noise, decay) in enumerate(SOUNDS):
        data = b"".join(struct.pack("<hh", l, r)
                        for l, r in samples(index, frames, accent, start, end, noise, decay))
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".wav"), "wb") as out:
            out.write(wave(frames, data))


if __name__ == "__main__":
    main()
