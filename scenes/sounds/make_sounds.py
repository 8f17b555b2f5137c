#!/usr/bin/env python3
"""Writes the kiosk's sound clips: short tones, 16-bit mono at 22050 Hz.

Run from this folder when a sound must change: python3 make_sounds.py
"""
import math
import struct
import wave

RATE = 22050
LEVEL = 0.6


def tone(freq, seconds, fade=0.01):
    n = int(RATE * seconds)
    f = max(1, int(RATE * fade))
    out = []
    for i in range(n):
        env = min(1.0, i / f, (n - 1 - i) / f)
        out.append(LEVEL * env * math.sin(2 * math.pi * freq * i / RATE))
    return out


def glide(f0, f1, seconds, fade=0.01):
    n = int(RATE * seconds)
    f = max(1, int(RATE * fade))
    out, phase = [], 0.0
    for i in range(n):
        freq = f0 + (f1 - f0) * i / n
        phase += 2 * math.pi * freq / RATE
        env = min(1.0, i / f, (n - 1 - i) / f)
        out.append(LEVEL * env * math.sin(phase))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def write(name, samples):
    with wave.open(name + ".wav", "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def beeps(count, freq=1000, on=0.18, off=0.12):
    out = []
    for _ in range(count):
        out += tone(freq, on) + silence(off)
    return out


write("select", tone(880, 0.05, fade=0.005))
write("start", tone(660, 0.08) + tone(990, 0.12))
write("close", tone(990, 0.08) + tone(660, 0.12))
write("paystart", tone(523.25, 0.15) + tone(659.25, 0.15) + tone(783.99, 0.3))
write("gameover0", beeps(2) + glide(1000, 700, 0.25))
write("gameover1", beeps(3, freq=1200) + glide(1200, 600, 0.35))
