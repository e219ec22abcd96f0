"""python -m zop FILE [-n N] [--seed S]: maxims from a dictionary, as UTF-8 text.

Each maxim is followed by a line break unless it ends in one. With a seed the series is
the one that ``zopdic sample --seed S`` prints; without, each run is a new one.
"""

from __future__ import annotations

import argparse
import sys
from typing import Optional

import zop


def main(argv: Optional[list[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m zop",
                                     description="Print maxims made from a dictionary.")
    parser.add_argument("file", help="the dictionary (Shift_JIS)")
    parser.add_argument("-n", "--count", type=int, default=1, help="how many (default 1)")
    parser.add_argument("--seed", type=lambda text: int(text, 0),
                        help="start from this seed (0 to 4294967295), to repeat a series")
    args = parser.parse_args(argv)
    if args.count < 0:
        parser.error("the count is 0 or more")
    try:
        if args.seed is None:
            zop.load(args.file)
            maxims = [zop.make() for _ in range(args.count)]
        else:
            maxims = zop.sample(args.file, seed=args.seed, count=args.count)
    except (zop.LoadError, ValueError) as error:
        print(f"python -m zop: {error}", file=sys.stderr)
        return 1
    out = sys.stdout.buffer
    for maxim in maxims:
        text = maxim or ""
        out.write((text if text.endswith("\n") else text + "\n").encode("utf-8"))
    out.flush()
    return 0 if all(m is not None for m in maxims) else 1


if __name__ == "__main__":
    sys.exit(main())
