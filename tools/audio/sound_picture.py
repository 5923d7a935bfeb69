#!/usr/bin/env python3
"""Draws the sound of a run (a `vantor --audio-out` WAV file) as an SVG picture: the waveform's
envelope over time with the trace's soundPlayed events marked by colour, so a reader sees what
plays when.

    sound_picture.py RUN.wav RUN.jsonl OUT.svg [--from SECONDS] [--to SECONDS] [--title TEXT]
"""
import argparse
import json
import math
import struct
import sys
import wave

# What each sound is, by the clip names of settings/AudioLibrary.json.
KINDS = [
    ("rocket collected", "#2e9e4f", {"RocketCollected"}),
    ("rocket launched", "#f08a00", {"RocketLaunched"}),
    ("rocket hit, shattering", "#d62728", {"RocketHit", "StoneShattered", "ContainerShattered",
                                           "GateShattered"}),
    ("explosion, tank", "#7b1fa2", {"BarrelExploded", "TankDestroyed"}),
    ("crash, result", "#1565c0", {"RiderCrashed", "LevelCompleted", "LevelFailed"}),
    ("button", "#757575", {"ButtonTap"}),
    ("music starts", "#000000", {"MusicHome", "MusicLevel"}),
]


def kind_of(name):
    for i, (_, colour, names) in enumerate(KINDS):
        if name in names:
            return i
    return None


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("wav")
    p.add_argument("trace")
    p.add_argument("out")
    p.add_argument("--from", dest="start", type=float, default=0.0)
    p.add_argument("--to", dest="end", type=float)
    p.add_argument("--title", default="")
    a = p.parse_args()

    w = wave.open(a.wav)
    if w.getsampwidth() != 2 or w.getnchannels() != 1:
        sys.exit(f"{a.wav}: expected mono 16-bit PCM")
    rate = w.getframerate()
    n = w.getnframes()
    samples = struct.unpack(f"<{n}h", w.readframes(n))
    end = a.end if a.end is not None else n / rate
    first, last = int(a.start * rate), min(n, int(end * rate))
    events = []
    with open(a.trace) as t:
        for line in t:
            e = json.loads(line)
            # The sound of a frame is written at its end: frame f covers (f-1)/60 .. f/60.
            when = (e["frame"] - 1) / 60.0
            if e["event"] == "soundPlayed" and a.start <= when <= end:
                events.append((when, e["name"]))

    width, height = 1200, 380
    left, right, top, plot_h = 50, 20, 52, 230
    plot_w = width - left - right
    mid = top + plot_h / 2
    per_px = max(1, (last - first) // plot_w)

    def x_of(seconds):
        return left + (seconds - a.start) / (end - a.start) * plot_w

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{left}" y="24" font-size="15">{a.title}</text>',
           f'<rect x="{left}" y="{top}" width="{plot_w}" height="{plot_h}" fill="#f6f8fb"/>']
    peaks, rms = [], []
    for px in range(plot_w):
        lo = first + px * per_px
        chunk = samples[lo:lo + per_px]
        if not chunk:
            break
        peaks.append((px, min(chunk) / 32768.0, max(chunk) / 32768.0))
        rms.append((px, math.sqrt(sum(s * s for s in chunk) / len(chunk)) / 32768.0))
    half = plot_h / 2
    # The events first, faint across the plot and strong in the band above it, then the sound.
    for when, name in events:
        k = kind_of(name)
        if k is None:
            continue
        x = x_of(when)
        colour = KINDS[k][1]
        out.append(f'<line x1="{x:.1f}" x2="{x:.1f}" y1="{top}" y2="{top + plot_h}" '
                   f'stroke="{colour}" stroke-width="1" opacity="0.3"/>'
                   f'<line x1="{x:.1f}" x2="{x:.1f}" y1="{top - 12}" y2="{top}" '
                   f'stroke="{colour}" stroke-width="2"/>')
    out.append('<path fill="none" stroke="#7fb0dc" stroke-width="1" d="' + " ".join(
        f"M{left + px + 0.5} {mid - hi * half:.1f}V{mid - lo * half + 0.5:.1f}"
        for px, lo, hi in peaks) + '"/>')
    out.append('<path fill="none" stroke="#1f4e79" stroke-width="1.2" d="' + "M" + " L".join(
        f"{left + px} {mid - r * half:.1f}" for px, r in rms) + '"/>')
    step = max(1, round((end - a.start) / 12))
    s = math.ceil(a.start / step) * step
    while s <= end:
        x = x_of(s)
        out.append(f'<line x1="{x:.1f}" x2="{x:.1f}" y1="{top + plot_h}" y2="{top + plot_h + 5}" '
                   f'stroke="#333"/><text x="{x:.1f}" y="{top + plot_h + 18}" '
                   f'text-anchor="middle">{s:g} s</text>')
        s += step
    lx, ly = left, top + plot_h + 45
    for label, colour, _ in KINDS:
        out.append(f'<rect x="{lx}" y="{ly - 10}" width="12" height="12" fill="{colour}"/>'
                   f'<text x="{lx + 17}" y="{ly}">{label}</text>')
        lx += 30 + 7 * len(label)
        if lx > width - 200:
            lx, ly = left, ly + 22
    out.append(f'<text x="{left}" y="{height - 8}" fill="#555">light: waveform peaks; '
               f'dark line: loudness (RMS); marks: the trace\'s soundPlayed events</text>')
    out.append("</svg>")
    with open(a.out, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
