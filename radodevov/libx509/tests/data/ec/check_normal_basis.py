#!/usr/bin/env python3
"""Checks the fixed explicit form of c2onb191v5 held in stdcurves_normalbasis.cpp:
over GF(2^191) in its type II optimal normal basis, the base point lies on
y^2 + xy = x^3 + ax^2 + b and n times it is the point at infinity.

Field elements are bit strings (a_0 ... a_190) of the basis beta^(2^i), a_0
leftmost; products are taken through the representation
beta^(2^i) = g^k + g^-k (g a primitive 383rd root of unity, 2^i = +-k mod 383).
"""
M = 191
P = 2 * M + 1
ONE = (1 << M) - 1  # the unit is the sum of all basis elements

A = "25F8D06C97C822536D469CD5170CDD7BB9F500BD6DB110FB"
B = "75FF570E35CA94FB3780C2619D081C17AA59FBD5E591C1C4"
GX = "2A16910E8F6C4B199BE24213857ABC9C992EDFB2471F3C68"  # after the 03 marker
N = 0x0FFFFFFFFFFFFFFFFFFFFFFFEEB354B7270B2992B7818627
H = 8

KS = [min(pow(2, i, P), P - pow(2, i, P)) for i in range(M)]
POS = {k: i for i, k in enumerate(KS)}


def element(hexText):
    bits = bin(int(hexText, 16))[2:].zfill(M)
    return int(bits[::-1], 2)  # bit i of the int = a_i


def mul(x, y):
    def spread(a):
        r = 0
        for i in range(M):
            if a >> i & 1:
                r |= (1 << KS[i]) | (1 << (P - KS[i]))
        return r
    u, v, r = spread(x), spread(y), 0
    while v:
        low = v & -v
        r ^= u << (low.bit_length() - 1)
        v ^= low
    mask = (1 << P) - 1
    r = (r & mask) ^ (r >> P)
    return sum(1 << POS[k] for k in range(1, M + 1) if r >> k & 1)


def sqr(x):
    return ((x << 1) | (x >> (M - 1))) & ONE


def inv(x):
    r, e = ONE, (1 << M) - 2
    while e:
        if e & 1:
            r = mul(r, x)
        x, e = sqr(x), e >> 1
    return r


def add(p, q, a):
    if p is None:
        return q
    if q is None:
        return p
    (x1, y1), (x2, y2) = p, q
    if x1 == x2:
        if y1 != y2 or x1 == 0:
            return None
        lam = x1 ^ mul(y1, inv(x1))
        x3 = sqr(lam) ^ lam ^ a
        return x3, sqr(x1) ^ mul(lam ^ ONE, x3)
    lam = mul(y1 ^ y2, inv(x1 ^ x2))
    x3 = sqr(lam) ^ lam ^ x1 ^ x2 ^ a
    return x3, mul(lam, x1 ^ x3) ^ x3 ^ y1


def main():
    a, b, x = element(A), element(B), element(GX)
    c = x ^ a ^ mul(b, sqr(inv(x)))  # z^2 + z = c with y = xz
    z, bit = 0, 0
    for i in range(1, M):
        bit ^= c >> i & 1
        z |= bit << i
    assert sqr(z) ^ z == c, "x is not the x-coordinate of a curve point"
    y = mul(x, z)
    assert sqr(y) ^ mul(x, y) == mul(sqr(x), x) ^ mul(a, sqr(x)) ^ b
    r, q, n = None, (x, y), N
    while n:
        if n & 1:
            r = add(r, q, a)
        q, n = add(q, q, a), n >> 1
    assert r is None, "n G is not the point at infinity"
    assert abs(H * N - (2 ** M + 1)) <= 2 * 2 ** (M / 2), "h n outside the Hasse interval"
    print("c2onb191v5: base point on the curve, n G = O, h n in the Hasse interval")


if __name__ == "__main__":
    main()
