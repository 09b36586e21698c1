#pragma once

// The four ANSI X9.62 curves over optimal normal bases (c2onb191v4,
// c2onb191v5, c2onb239v4, c2onb239v5): the crypto library has no
// normal-basis arithmetic, so they have no key domain and their explicit
// form is a fixed DER encoding.

struct StandardCurve;
class ECSpecifiedDomain;

// Table indices 61, 62, 67 and 68.
bool isNormalBasisCurve(int index);
// 191 or 239 for those indices, else 0.
int normalBasisFieldBits(int index);
// Reads the fixed encoding into `out`; true also when only the key domain
// could not be built. False when no encoding is held for the curve.
bool readNormalBasisCurve(int index, ECSpecifiedDomain &out);
// The first of the four curves whose explicit form equals `description`.
const StandardCurve *findNormalBasisCurve(ECSpecifiedDomain &description);
