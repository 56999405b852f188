"""The batch job of `tallycal dif -` / `tallycal add -` done with numpy.

    batch_numpy.py dif|add INPUT OUTPUT WEEKMASK HOLIDAYS

Reads INPUT (one request a line: FROM TO, or DATE COUNT, blank-separated),
answers every line with np.busday_count or np.busday_offset(roll='forward') on
the weekmask ("1111100" is Monday to Friday) and the holidays (a file of
YYYY-MM-DD dates), and writes one result a line to OUTPUT, as the tool does.
"""
import sys

import numpy as np


def main() -> int:
    op, source, target, weekmask, holidays_path = sys.argv[1:]
    with open(holidays_path, "rb") as f:
        holidays = np.array(f.read().split()).astype("datetime64[D]")
    calendar = np.busdaycalendar(weekmask=weekmask, holidays=holidays)
    with open(source, "rb") as f:
        tokens = f.read().split()
    first = np.array(tokens[0::2]).astype("datetime64[D]")
    if op == "dif":
        second = np.array(tokens[1::2]).astype("datetime64[D]")
        counts = np.busday_count(first, second, busdaycal=calendar)
        text = ("\n".join(map(str, counts.tolist())) + "\n").encode() if counts.size else b""
    elif op == "add":
        offsets = np.array(tokens[1::2]).astype(np.int64)
        moved = np.busday_offset(first, offsets, roll="forward", busdaycal=calendar)
        # Fixed-width texts: ten bytes and a LF per line, made in one array.
        lines = np.empty((moved.size, 11), dtype=np.uint8)
        lines[:, :10] = np.datetime_as_string(moved).astype("S10").view(np.uint8).reshape(-1, 10)
        lines[:, 10] = ord("\n")
        text = lines.tobytes()
    else:
        print(f"batch_numpy.py: unknown job {op!r}", file=sys.stderr)
        return 2
    with open(target, "wb") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
