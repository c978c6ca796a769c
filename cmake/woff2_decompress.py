"""Stand-in for woff2_decompress where that tool is not at hand (Windows builds).

    python woff2_decompress.py <font.woff2>

writes <font>.ttf beside the input, replacing an older one, as woff2_decompress
does. Needs fontTools with the brotli module.
"""
import sys
from pathlib import Path

from fontTools.ttLib.woff2 import decompress


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: woff2_decompress.py <font.woff2>", file=sys.stderr)
        return 2
    source = Path(sys.argv[1])
    decompress(str(source), str(source.with_suffix(".ttf")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
