#!/usr/bin/env python3
"""Searches the values the warp check accepts for the slowest drawings.

For each family of corners (thin wedges at large positive and negative speeds,
speeds near +-1, wide overlapping bow-ties, huge random ranges) it bisects one
value to the edge of what the check accepts, using warp_cost --estimate, then
times the accepted edge with a whole Draw. Then it draws random value sets
(log-uniform widths, ranges and speeds of both signs, a fixed seed) and times
those accepted whose estimate is above a second. Prints every case timed,
slowest last, as lines that bench/scenes.txt can keep.

    bench/search_slow.py build-rel/bench/warp_cost [--runs N] [--random N] [--size WxH]

With --size the estimates, the check and the draws are those of a picture of
that size.
"""
import random
import subprocess
import sys


SIZE = []


def run(tool, values, *options):
    out = subprocess.run([tool, *SIZE, *options, *values], capture_output=True, text=True)
    return out.returncode, out.stdout


def accepted(tool, values):
    return run(tool, values, "--estimate")[0] == 0


def edge(tool, make, lo, hi, steps=40):
    """make(x) gives the texts; accepted at lo, refused at hi (either order)."""
    return edge_by(lambda values: accepted(tool, values), make, lo, hi, steps)


def edge_by(is_accepted, make, lo, hi, steps=40):
    """As edge, with is_accepted(values) deciding."""
    if not is_accepted(make(lo)):
        return None
    if is_accepted(make(hi)):
        return hi
    for _ in range(steps):
        mid = (lo + hi) / 2
        if is_accepted(make(mid)):
            lo = mid
        else:
            hi = mid
    return lo


def g(x):
    return repr(float(x))


def families():
    # Thin wedges and gaps: bisect the step a = c, from wide to thin.
    for s in ["1.5", "3", "20", "166", "167", "1000", "5000", "8000", "16000", "30000", "1e5", "1e6", "1e8", "7e8",
              "-1.5", "-3", "-20", "-166", "-167", "-1000", "-5000", "-15000", "-26000"]:
        yield f"thin s={s}", (lambda s: lambda x: [g(x), "0", g(x), "0", s])(s), 50.0, 1e-6
    # Thin wedges with a random range: most wedges are wider than the minimum.
    for s in ["1000", "1e6", "-1000"]:
        yield f"thin b=3 s={s}", (lambda s: lambda x: [g(x), "3", g(x), "0", s])(s), 50.0, 1e-6
    # Speeds near 1 at the default widths, and at wide ones.
    yield "speed near 1", lambda x: ["2", "2", "3", "3", g(1 + x)], 1.0, 1e-9
    yield "speed near -1", lambda x: ["2", "2", "3", "3", g(-1 - x)], 1.0, 1e-9
    yield "wide near 1", lambda x: ["700", "0", "3", "0", g(1 + x)], 1.0, 1e-9
    # Wide wedges whose gaps take most of them back: overlapping bow-ties.
    for a, c in [("100", "-99.5"), ("100", "-99.9"), ("719", "-714"), ("719", "-718.9"),
                 ("1439", "-1438.9"), ("30", "-29.9")]:
        yield f"overlap a={a} c={c}", (lambda a, c: lambda x: [a, "0", c, "0", g(-1 - x)])(a, c), 1.0, 1e-7
        yield f"overlap+ a={a} c={c}", (lambda a, c: lambda x: [a, "0", c, "0", g(1 + x)])(a, c), 1.0, 1e-7
    # Negative minimum width with a wide random range; huge random ranges.
    yield "negative a", lambda x: ["-100", "0", g(100 + x), "0", "-1000"], 50.0, 1e-6
    yield "huge ranges", lambda x: [g(x), "2147483647", g(x), "2147483647", "1000"], 50.0, 1e-6
    yield "huge range -", lambda x: [g(x), "2147483647", g(x), "0", "-1000"], 50.0, 1e-6
    yield "huge range near 1", lambda x: ["2", "2147483647", "3", "0", g(-1 - x)], 1.0, 1e-9


def random_sets(count):
    rng = random.Random(20261216)
    for _ in range(count):
        a = 10 ** rng.uniform(-4, 3.2)
        c = 10 ** rng.uniform(-4, 3.2)
        if rng.random() < 0.25:  # gaps that take most of the wedge back
            c = -a * rng.uniform(0.5, 0.9999)
        elif rng.random() < 0.1:
            a, c = -a, a + c
        b = 0 if rng.random() < 0.5 else int(10 ** rng.uniform(0, 9.33))
        d = 0 if rng.random() < 0.5 else int(10 ** rng.uniform(0, 9.33))
        s = 1 + 10 ** rng.uniform(-5, 8.8)
        if rng.random() < 0.5:
            s = -s
        yield [g(a), str(b), g(c), str(d), g(s)]


def timed(tool, values, runs):
    _, out = run(tool, values, "--runs", runs, "--no-count")
    est = next(l for l in out.splitlines() if l.startswith("estimate")).split()[-1]
    t = next(l for l in out.splitlines() if l.startswith("draw")).split()[1]
    return float(t), est


def main():
    tool = sys.argv[1]
    args = sys.argv[2:]
    runs = args[args.index("--runs") + 1] if "--runs" in args else "1"
    count = int(args[args.index("--random") + 1]) if "--random" in args else 2000
    if "--size" in args:
        SIZE.extend(["--size", args[args.index("--size") + 1]])
    found = []
    for name, make, lo, hi in families():
        x = edge(tool, make, lo, hi)
        if x is None:
            print(f"# {name}: refused at the easy end", flush=True)
            continue
        values = make(x)
        t, est = timed(tool, values, runs)
        found.append((t, name, values, est))
        print(f"# {name}: {' '.join(values)}  estimate {est} s  draw {t} s", flush=True)
    accepted_count = 0
    for values in random_sets(count):
        code, out = run(tool, values, "--estimate")
        if code != 0:
            continue
        accepted_count += 1
        if float(out.split()[-1]) < 1.0:
            continue
        t, est = timed(tool, values, runs)
        found.append((t, "random", values, est))
        print(f"# random: {' '.join(values)}  estimate {est} s  draw {t} s", flush=True)
    print(f"# random sets: {count}, accepted {accepted_count}")
    found.sort()
    print("# slowest last: draw seconds, estimate, values")
    for t, name, values, est in found:
        print(f"{t:.3f} {est} {' '.join(values)}  # {name}")


if __name__ == "__main__":
    main()
