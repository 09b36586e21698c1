#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"

// Checks shared by the elliptic-curve key domains (prime and binary fields).

// Shortest seed accepted for a verifiably random curve.
inline constexpr unsigned int kCurveMinSeedOctets = 20;
// Largest cofactor accepted.
inline constexpr unsigned int kCurveMaxCofactor = 8;
// Embedding degrees excluded by the MOV condition.
inline constexpr unsigned int kCurveMovDegree = 100;

// Copies the seed into oct; 0 when len is too short.
unsigned int laCurveCopySeed(const LaOctMem &seed, LaOctet *oct, unsigned int len);

// |groupOrder - (q + 1)|^2 <= 4q: the group order lies in the Hasse interval.
bool laCurveHasseBoundHolds(const LaN &q, const LaN &groupOrder);

// base^i != 1 (mod order) for i = 1..count.
bool laCurveMovConditionHolds(const LaN &base, const LaModulus &order, unsigned int count);
