#!/usr/bin/env python3
"""Writes the inputs of the golden outputs (inputs/) from a fixed seed: saved
readings of made-up runs whose noise, slow runs, drift and labels are chosen
so that every warning, every verdict of compare and every outcome of its gate
shows somewhere. Run once; the files it wrote are the fixtures."""
import os
import random
import sys

SIZES = [10, 100, 510, 515, 2000, 5000]
STYLES = ["dynamic vectors", "overloaded ops.", "pure c"]
SUMS = [2, 10]
# Cycles per element of each style (2 vectors); 10 vectors take 4 times as many.
BASE = {"dynamic vectors": 1.2, "overloaded ops.": 6.0, "pure c": 1.0}


def cells():
    for s in SUMS:
        for style in STYLES:
            for size in SIZES:
                yield s, style, size


def run_block(out, origin, taken, runs, repetitions=1000000):
    """`runs` is a list of dicts cell -> (cycles, cpu_seconds)."""
    out.append("vecsum-report readings 1")
    for key in ("processor", "compiler", "flags"):
        out.append(f"{key}\t{origin[key]}")
    out.append(f"taken\t{taken}")
    for key in ("label", "host", "binary", "binary_size", "binary_checksum", "source"):
        if key in origin:
            out.append(f"{key}\t{origin[key]}")
    out.append(f"repetitions\t{repetitions}")
    out.append(f"runs\t{len(runs)}")
    out.append("run\tvectors\tstyle\tsize\tcycles\tcpu_seconds")
    for number, run in enumerate(runs, 1):
        for cell in cells():
            cycles, seconds = run[cell]
            out.append(f"{number}\t{cell[0]}\t{cell[1]}\t{cell[2]}\t{cycles}\t{seconds!r}")
    out.append("end")


def make_run(rng, noise=0.01, factor=lambda cell: 1.0, repetitions=1000000, coarse=False,
             ghz=2.5):
    run = {}
    for cell in cells():
        s, style, size = cell
        per_element = BASE[style] * (1 if s == 2 else 4) * factor(cell)
        per_element *= 1 + rng.uniform(-noise, noise)
        cycles = max(1, int(per_element * size * repetitions))
        seconds = cycles / (ghz * 1e9)
        if coarse and size == 10 and style == "pure c" and s == 2:
            seconds = 0.0
        run[cell] = (cycles, round(seconds, 9))
    return run


def report(out, run):
    """A report of vecsum-bench of `run`: its readings at two digits."""
    for title, index in (("CPU cycles", 0), ("CPU time", 1)):
        out.append(title)
        for s in SUMS:
            out.append(f"addition of {s} vectors")
            out.append("size\t\t10\t100\t510\t515\t2000\t5000")
            for style in STYLES:
                label = style + ("\t\t" if style == "pure c" else "\t")
                out.append(label + "\t".join("%.2g" % run[(s, style, size)][index]
                                              for size in SIZES))
            if not (index == 1 and s == 10):
                out.append("")


def taken(i):
    return f"2026-12-20T{10 + i // 60:02d}:{i % 60:02d}:00Z"


ORIGIN = {"processor": "Test processor @ 2.50GHz", "compiler": "GNU 12.2.0",
          "flags": "-O3 -march=x86-64-v3 -DNDEBUG -Wall -Wextra -Wpedantic"}


def write(name, lines):
    with open(os.path.join(sys.argv[1], name), "w") as f:
        f.write("\n".join(lines) + "\n")


def series(rng, count, first, origin=ORIGIN, **kwargs):
    """`count` runs, one block each, taken a minute apart from `first`."""
    lines = []
    for i in range(count):
        run_block(lines, origin, taken(first + i), [make_run(rng, **kwargs)])
    return lines


def main():
    rng = random.Random(24)
    # Eight quiet runs: intervals everywhere, no warning.
    write("steady.txt", series(rng, 8, 0))
    # Four runs in one block (one taken): too few for intervals.
    lines = []
    run_block(lines, ORIGIN, taken(20), [make_run(rng) for _ in range(4)])
    write("few.txt", lines)
    # Noisy cells, a slow run and a coarse CPU time.
    write("noisy.txt", series(rng, 7, 30, noise=0.1, coarse=True))
    slow = []
    run_block(slow, ORIGIN, taken(47), [make_run(rng, noise=0.01, factor=lambda c: 1.3)])
    write("slow.txt", series(rng, 7, 40) + slow)
    # The same build again (base), 5% slower in the sums of 10 vectors (new),
    # 10% faster everywhere (faster) and slowly drifting (drift).
    write("base.txt", series(rng, 8, 100, origin=dict(ORIGIN, label="base")))
    write("same.txt", series(rng, 8, 120, origin=dict(ORIGIN, label="same")))
    write("slower.txt", series(rng, 8, 140, origin=dict(ORIGIN, label="slower"),
                               factor=lambda c: 1.05 if c[0] == 10 else 1.0))
    write("faster.txt", series(rng, 8, 160, origin=dict(ORIGIN, label="faster"),
                               factor=lambda c: 0.9))
    drift = []
    for i in range(10):
        run_block(drift, dict(ORIGIN, label="drift"), taken(180 + i),
                  [make_run(rng, noise=0.002, factor=lambda c, i=i: 1 + 0.01 * i)])
    write("drift.txt", drift)
    # Two runs a side: too few for a verdict (the gate cannot judge).
    write("two-base.txt", series(rng, 2, 200, origin=dict(ORIGIN, label="base")))
    write("two-new.txt", series(rng, 2, 210, origin=dict(ORIGIN, label="new")))
    # Another compiler, refused unless --across compiler.
    write("clang.txt", series(rng, 6, 220, origin=dict(ORIGIN, compiler="Clang 14.0.6")))
    # Runs with every optional key of the origin.
    write("labelled.txt", series(rng, 6, 240, origin=dict(
        ORIGIN, label="before the change", host="bench-3", binary="/opt/vecsum/vecsum-report",
        binary_size="461728", binary_checksum="fnv1a64:d54f3a1e207dab08", source="037b11b-dirty")))
    # Another repetitions.
    lines = []
    for i in range(6):
        run_block(lines, ORIGIN, taken(260 + i), [make_run(rng, repetitions=1000)],
                  repetitions=1000)
    write("thousand.txt", lines)
    # Three reports of vecsum-bench, concatenated, and one with a wrong reading.
    lines = []
    for _ in range(3):
        report(lines, make_run(rng, noise=0.03))
    write("reports.txt", lines)
    lines = []
    for _ in range(4):
        report(lines, make_run(rng, noise=0.03, factor=lambda c: 1.1 if c[1] == "pure c" else 1))
    write("reports-new.txt", lines)
    lines = []
    report(lines, make_run(rng))
    lines[3] = lines[3].replace("\t", "\tabc\t", 1)
    write("bad-report.txt", lines)


main()
