#!/usr/bin/env python3
"""Writes date-time parsing and interval cases with expected values computed
independently from Python's datetime and exact integer arithmetic.

Lines (texts as hex GBK bytes):
  parse <text> <expected day number>
  interval <text1> <text2> <unit> <exact|near> <expected>
"""
import random
import sys
from datetime import date, datetime, timedelta
from fractions import Fraction

EPOCH = datetime(1899, 12, 30)
FAILED = -657434.0
FIRST = datetime(1900, 1, 1)
SPAN = int((datetime(2100, 12, 31, 23, 59, 59) - FIRST).total_seconds())

FULL_WIDTH = str.maketrans({**{str(d): chr(0xFF10 + d) for d in range(10)},
                            '-': '\uff0d', ':': '\uff1a', '/': '\uff0f', '.': '\uff0e', ' ': '\u3000'})


def text_forms(y, mo, d, h, mi, s):
    """Ways of writing one date and time that all mean the same instant."""
    forms = [
        f"{y:04d}-{mo:02d}-{d:02d} {h:02d}:{mi:02d}:{s:02d}",
        f"{y}/{mo}/{d} {h}:{mi}:{s}",
        f"{y}.{mo}.{d}.{h}.{mi}.{s}",
        f"{y}年{mo}月{d}日{h}时{mi}分{s}秒",
        f"{y:04d}{mo:02d}{d:02d}{h:02d}{mi:02d}{s:02d}",
        f"{y}-{mo}-{d}日{h}:{mi}:{s}秒",
    ]
    if s == 0:
        forms.append(f"{y}年{mo}月{d}日{h}时{mi}分")
        if mi == 0:
            forms.append(f"{y}-{mo:02d}-{d:02d} {h:02d}")
            if h == 0:
                forms.append(f"{y}/{mo}/{d}")
    return forms


def encode(text, rng):
    if rng.random() < 0.3:
        text = text.translate(FULL_WIDTH)
    return text.encode('gbk').hex()


def day_number(dt):
    delta = dt - EPOCH
    return delta.days + (dt.hour * 3600 + dt.minute * 60 + dt.second) / 86400


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def expected_interval(a, b, unit):
    unit = min(max(unit, 1), 8)
    if a == b:
        return 0
    if unit == 1:
        return a.year - b.year
    if unit == 2:
        return (a.year - b.year) * 4 + (a.month - 1) // 3 - (b.month - 1) // 3
    if unit == 3:
        return (a.year - b.year) * 12 + a.month - b.month
    delta = a - b
    seconds = delta.days * 86400 + delta.seconds
    if unit == 4:
        weeks = trunc_div(trunc_div(seconds, 86400), 7)
        dow_a, dow_b = a.isoweekday() % 7, b.isoweekday() % 7  # Sunday 0
        if a > b and dow_a < dow_b:
            return weeks + 1
        if a < b and dow_b < dow_a:
            return weeks - 1
        return weeks
    if unit == 5:
        return seconds / 86400
    # Half a second is added, then truncated toward zero: a whole negative
    # count moves one toward zero, a fractional count keeps its integer part.
    count = Fraction(seconds, {6: 3600, 7: 60, 8: 1}[unit])
    if count.denominator == 1:
        return int(count) + (1 if count < 0 else 0)
    return int(count)  # int() truncates toward zero


def random_instant(rng):
    return FIRST + timedelta(seconds=rng.randrange(SPAN + 1))


# Where the day number crosses a power of two, its fraction loses a bit: a
# span of whole days between such instants is not a whole double.
BINADES = [datetime(1989, 9, 17), datetime(2079, 6, 5)]


def random_pair(rng):
    """Two instants: anywhere, near each other, on the same time of day, or
    whole days apart across a binade boundary."""
    kind = rng.randrange(7)
    if kind == 6:
        a = rng.choice(BINADES) + timedelta(seconds=rng.randrange(86400))
        b = a - timedelta(days=rng.randint(1, 20))
        return (a, b) if rng.random() < 0.5 else (b, a)
    a = random_instant(rng)
    if kind == 0:
        return a, random_instant(rng)
    if kind == 1:
        b = a + timedelta(seconds=rng.randint(-5, 5))
    elif kind == 2:
        b = a + timedelta(minutes=rng.randint(-3, 3), seconds=rng.choice([-1, 0, 1]))
    elif kind == 3:
        b = a + timedelta(hours=rng.randint(-30, 30), seconds=rng.choice([-1, 0, 1]))
    elif kind == 4:
        b = a + timedelta(days=rng.randint(-40, 40))
    else:
        b = a
    return a, min(max(b, FIRST), datetime(2100, 12, 31, 23, 59, 59))


def main():
    rng = random.Random(20241212)
    out = []
    for _ in range(4000):
        a, b = random_pair(rng)
        ta = encode(rng.choice(text_forms(a.year, a.month, a.day, a.hour, a.minute, a.second)), rng)
        tb = encode(rng.choice(text_forms(b.year, b.month, b.day, b.hour, b.minute, b.second)), rng)
        out.append(f"parse {ta} {day_number(a)!r}")
        out.append(f"parse {tb} {day_number(b)!r}")
        for unit in range(-1, 11):
            expected = expected_interval(a, b, unit)
            kind = "near" if min(max(unit, 1), 8) == 5 else "exact"
            out.append(f"interval {ta} {tb} {unit} {kind} {float(expected)!r}")
    # Dates that do not exist, and times out of range.
    for _ in range(2000):
        y = rng.choice([rng.randint(1900, 2100), rng.randint(0, 99)])
        mo, d = rng.randint(0, 13), rng.randint(28, 32)
        h, mi, s = rng.randint(0, 24), rng.randint(0, 60), rng.randint(0, 60)
        try:
            expected = day_number(datetime(y, mo, d, h, mi, s)) if y >= 100 else FAILED
        except ValueError:
            expected = FAILED
        out.append(f"parse {encode(f'{y}-{mo}-{d} {h}:{mi}:{s}', rng)} {expected!r}")
    with open(sys.argv[1], "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
