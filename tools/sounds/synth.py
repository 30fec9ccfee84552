#!/usr/bin/python3
"""Synthesised sound effects of ヘビ鍵: over, piko, ken and mokugyo.

Everything is computed from sine/square oscillators, envelopes and a small
resonator; no recording is used. Writes RIFF WAVE (PCM) files with the
standard library's wave module.

usage: synth.py OUTPUT_DIR
"""
import math
import random
import struct
import sys
import wave

RATE = 22050


def write_wav(path, samples, rate=RATE, bits=16, peak=0.89):
    """Normalise to `peak` of full scale and write mono PCM."""
    top = max(1e-9, max(abs(s) for s in samples))
    gain = peak / top
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setframerate(rate)
        if bits == 16:
            w.setsampwidth(2)
            data = b"".join(struct.pack("<h", int(round(s * gain * 32767))) for s in samples)
        else:  # 8-bit unsigned
            w.setsampwidth(1)
            data = bytes(max(0, min(255, int(round(128 + s * gain * 127)))) for s in samples)
        w.writeframes(data)


def adsr(t, attack, decay_tau, length, release=0.02):
    """Fast attack, exponential decay, short release at the end."""
    if t < attack:
        a = t / attack
    else:
        a = math.exp(-(t - attack) / decay_tau)
    if t > length - release:
        a *= max(0.0, (length - t) / release)
    return a


# Highest partial an oscillator may carry: well below the Nyquist frequency
# (11025 Hz at 22050 Hz), so that no harmonic folds back as an alias.
BAND_LIMIT = 0.45 * RATE


def soft_square(phase, harmonics=7, freq=0.0, limit=BAND_LIMIT):
    """Band-limited square wave (odd harmonics), phase in cycles; with `freq`
    given, harmonics at or above `limit` Hz are left out."""
    v = 0.0
    for k in range(1, harmonics * 2, 2):
        if freq and k * freq >= limit:
            break
        v += math.sin(2 * math.pi * k * phase) / k
    return v * 4 / math.pi


def over():
    """Game-over jingle: five falling notes, the last one long with vibrato."""
    notes = [  # (frequency, length in seconds)
        (783.99, 0.16), (659.25, 0.16), (523.25, 0.16), (392.00, 0.18), (261.63, 0.95)
    ]
    out = []
    for i, (f, d) in enumerate(notes):
        n = int(d * RATE)
        ph = 0.0
        last = i == len(notes) - 1
        for j in range(n):
            t = j / RATE
            vib = 1.0 + (0.012 * math.sin(2 * math.pi * 5.5 * t) * min(1.0, t / 0.25) if last else 0.0)
            # the last note sags by a semitone: a sad "wah"
            bend = 2 ** (-(min(t, 0.8) / 0.8) / 12.0) if last else 1.0
            ph += f * vib * bend / RATE
            env = adsr(t, 0.008, 0.45 if last else 0.25, d, 0.03 if not last else 0.25)
            v = 0.55 * soft_square(ph, 5) + 0.45 * math.sin(2 * math.pi * ph * 0.5)
            out.append(v * env)
    return out


def piko():
    """Bright two-step blip ("pi" up to "ko") with a long ringing, echoing tail."""
    n = int(1.40 * RATE)
    out = [0.0] * n
    # pi: 1568 Hz, ko: 2093 Hz, square-ish and short
    for start, f, d in ((0.0, 1567.98, 0.055), (0.055, 2093.0, 0.07)):
        ph = 0.0
        for j in range(int(d * RATE)):
            t = j / RATE
            ph += f / RATE
            # 3 ms attack and 4 ms release: a note that stops dead clicks
            env = min(1.0, t / 0.003, (d - t) / 0.004) * (1.0 - 0.4 * t / d)
            out[int(start * RATE) + j] += 0.5 * soft_square(ph, 4, f) * env
    # ringing tail: sine partials of the second note, decaying over the whole sound
    t0 = int(0.055 * RATE)
    for j in range(t0, n):
        t = (j - t0) / RATE
        env = min(1.0, t / 0.004) * math.exp(-t / 0.32)
        v = (math.sin(2 * math.pi * 2093.0 * t) + 0.35 * math.sin(2 * math.pi * 4186.0 * t) * math.exp(-t / 0.1)
             + 0.25 * math.sin(2 * math.pi * 3139.5 * t))
        out[j] += 0.42 * v * env * (1.0 + 0.15 * math.sin(2 * math.pi * 6.0 * t))
    # echoes
    for delay, g in ((0.16, 0.35), (0.32, 0.18), (0.48, 0.09)):
        dn = int(delay * RATE)
        src = out[:]
        for j in range(dn, n):
            out[j] += g * src[j - dn]
    # fade the last 50 ms
    for j in range(n - int(0.05 * RATE), n):
        out[j] *= (n - j) / (0.05 * RATE)
    return out


def ken():
    """Metallic bell chime: inharmonic partials with separate decays, left to
    ring down (below -35 dB) before a short fade closes it."""
    n = int(1.50 * RATE)
    base = 1046.5
    partials = [  # (ratio, amplitude, decay tau)
        (0.5, 0.35, 0.50), (1.0, 1.0, 0.38), (1.19, 0.45, 0.30), (2.0, 0.5, 0.22),
        (2.76, 0.55, 0.15), (3.41, 0.3, 0.10), (5.40, 0.25, 0.06), (8.93, 0.15, 0.03)
    ]
    out = []
    for j in range(n):
        t = j / RATE
        v = 0.0
        for r, a, tau in partials:
            v += a * math.sin(2 * math.pi * base * r * t + r) * math.exp(-t / tau)
        strike = min(1.0, t / 0.0015)
        tail = 1.0 if t < 1.30 else 0.5 + 0.5 * math.cos(math.pi * min(1.0, (t - 1.30) / 0.20))
        out.append(v * strike * tail)
    return out


def mokugyo(rate=11025):
    """Wooden fish knock: a noisy click exciting two damped hollow modes."""
    n = int(0.233 * rate)
    rnd = random.Random(7)
    out = []
    modes = [(430.0, 1.0, 0.035), (1085.0, 0.45, 0.018), (2210.0, 0.2, 0.008)]
    for j in range(n):
        t = j / rate
        v = 0.0
        for f, a, tau in modes:
            fq = f * (1.0 + 0.06 * math.exp(-t / 0.01))  # slight downward pitch: wood "tok"
            v += a * math.sin(2 * math.pi * fq * t) * math.exp(-t / tau)
        click = (rnd.random() * 2 - 1) * math.exp(-t / 0.002) * 0.6
        env = min(1.0, t / 0.0008)
        tail = 1.0 if t < 0.2 else max(0.0, (0.233 - t) / 0.033)
        out.append((v + click) * env * tail)
    return out


def main():
    d = sys.argv[1] if len(sys.argv) > 1 else "."
    write_wav(f"{d}/over.wav", over())
    write_wav(f"{d}/piko.wav", piko(), peak=0.85)
    write_wav(f"{d}/ken.wav", ken(), peak=0.85)
    write_wav(f"{d}/mokugyo.wav", mokugyo(), rate=11025, bits=8, peak=0.9)


if __name__ == "__main__":
    main()
