#!/usr/bin/env python3
"""The CPython side of bench/script_bench.cpp: the same two programs, timed once each."""
import time


class C:
    __slots__ = ("Re", "Im")

    def __init__(self):
        self.Re = 0.0
        self.Im = 0.0


def loop():
    s = 0.0
    for i in range(1, 10000001):
        s = s + i * 0.5
    return s


def matrix_product(n):
    a = [[C() for _ in range(n)] for _ in range(n)]
    b = [[C() for _ in range(n)] for _ in range(n)]
    c = [[C() for _ in range(n)] for _ in range(n)]
    for i in range(n):
        for j in range(n):
            a[i][j].Re = (i + j) % 7
            a[i][j].Im = (i - j) % 5
            b[i][j].Re = (i * j) % 3
            b[i][j].Im = 1
    for i in range(n):
        for j in range(n):
            sr = 0.0
            si = 0.0
            for k in range(n):
                sr = sr + a[i][k].Re * b[k][j].Re - a[i][k].Im * b[k][j].Im
                si = si + a[i][k].Re * b[k][j].Im + a[i][k].Im * b[k][j].Re
            c[i][j].Re = sr
            c[i][j].Im = si
    return c


for name, fn in (("loop", loop), ("complex matrix product 200", lambda: matrix_product(200))):
    t = time.perf_counter()
    fn()
    print(f"{name}: {(time.perf_counter() - t) * 1000:.0f} ms")
