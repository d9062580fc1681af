#!/usr/bin/env python3
"""Finds and times the slowest commands the renderer accepts at one size.

For each format (PNG, BMP, GIF with its default 32 frames) it bisects every
family of bench/search_slow.py to the edge of what the renderer accepts,
using the renderer's own estimate and check (encode_cost --check: nothing is
drawn), keeps the TOP sets with the largest estimated time, and runs each
with soramika-render under /usr/bin/time -v (wall time and peak memory),
beside the default values at that size and format, one run each. The files
go to a temporary folder in FOLDER (default: the system's temporary folder)
and are removed after each run.

    bench/slow_at_size.py BUILD_DIR [--size WxH] [--top N] [--formats png,bmp,gif] [--folder DIR]

BUILD_DIR is configured with -DSORAMIKA_BENCH=ON. The size defaults to
16384x16384.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import search_slow  # noqa: E402


def option(args, name, default):
    return args[args.index(name) + 1] if name in args else default


def main():
    build = sys.argv[1]
    args = sys.argv[2:]
    size = option(args, "--size", "16384x16384")
    top = int(option(args, "--top", "3"))
    formats = option(args, "--formats", "png,bmp,gif").split(",")
    folder = tempfile.mkdtemp(prefix="slow-at-size-", dir=option(args, "--folder", None))
    check_tool = os.path.join(build, "bench", "encode_cost")
    render = os.path.join(build, "app", "soramika-render")
    print(f"# size {size}, load average {os.getloadavg()[0]:.1f}", flush=True)

    def check(fmt, values):
        out = subprocess.run([check_tool, "--check", "--size", size, "-o",
                              os.path.join(folder, "x." + fmt), "--", *values],
                             capture_output=True, text=True)
        total = re.search(r"total (\S+) s", out.stdout)
        return out.returncode == 0, float(total.group(1)) if total else 0.0, out.stdout.strip()

    def timed(fmt, values):
        name = os.path.join(folder, "x." + fmt)
        out = subprocess.run(["/usr/bin/time", "-v", render, "--seed", "1", "--size", size,
                              "-o", name, "--", *values], capture_output=True, text=True)
        if os.path.exists(name):
            os.remove(name)
        wall = re.search(r"Elapsed \(wall clock\) time.*: (\S+)", out.stderr).group(1)
        peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", out.stderr).group(1))
        parts = [float(p) for p in wall.split(":")]
        seconds = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
        return out.returncode, seconds, peak / 1024

    try:
        for fmt in formats:
            found = []
            for name, make, lo, hi in search_slow.families():
                accepted = lambda values, fmt=fmt: check(fmt, values)[0]  # noqa: E731
                x = search_slow.edge_by(accepted, make, lo, hi)
                if x is None:
                    continue
                values = make(x)
                found.append((check(fmt, values)[1], name, values))
            found.sort(reverse=True)
            cases = [(check(fmt, ["2", "2", "3", "3", "1.1"])[1], "defaults", ["2", "2", "3", "3", "1.1"])]
            cases += found[:top]
            print(f"# {fmt}: status, wall s, peak MB, estimate s, values", flush=True)
            for est, name, values in cases:
                code, seconds, peak = timed(fmt, values)
                print(f"{fmt} {code} {seconds:.2f} {peak:.0f} {est:.3g} {' '.join(values)}  # {name}",
                      flush=True)
    finally:
        for entry in os.listdir(folder):
            os.remove(os.path.join(folder, entry))
        os.rmdir(folder)


if __name__ == "__main__":
    main()
