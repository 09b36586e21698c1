/*
 * Serves the curves that have no key domain from a small table of field sizes and, where one is
 * held, a DER encoding. Reading a curve decodes that encoding into a caller's object, and
 * recognising a description decodes each held encoding again and compares the two. All functions
 * go through the same lookup by table index, so an index that is not in the table gives false, 0
 * or null.
 */
#include "libx509/stdcurves_normalbasis.h"

#include <cstdint>

#include "libasn/asnoids.h"
#include "libx509/ecparams.h"
#include "libx509/stdcurves.h"

namespace {

// c2onb191v5: version 1, GF(2^191) on gnBasis, a, b, compressed G, n, h = 8.
const std::uint8_t kC2onb191v5[146] = {
    0x30, 0x81, 0x8F, 0x02, 0x01, 0x01, 0x30, 0x1C, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x01,
    0x02, 0x30, 0x11, 0x02, 0x02, 0x00, 0xBF, 0x06, 0x09, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x01, 0x02,
    0x03, 0x01, 0x05, 0x00, 0x30, 0x34, 0x04, 0x18, 0x25, 0xF8, 0xD0, 0x6C, 0x97, 0xC8, 0x22, 0x53,
    0x6D, 0x46, 0x9C, 0xD5, 0x17, 0x0C, 0xDD, 0x7B, 0xB9, 0xF5, 0x00, 0xBD, 0x6D, 0xB1, 0x10, 0xFB,
    0x04, 0x18, 0x75, 0xFF, 0x57, 0x0E, 0x35, 0xCA, 0x94, 0xFB, 0x37, 0x80, 0xC2, 0x61, 0x9D, 0x08,
    0x1C, 0x17, 0xAA, 0x59, 0xFB, 0xD5, 0xE5, 0x91, 0xC1, 0xC4, 0x04, 0x19, 0x03, 0x2A, 0x16, 0x91,
    0x0E, 0x8F, 0x6C, 0x4B, 0x19, 0x9B, 0xE2, 0x42, 0x13, 0x85, 0x7A, 0xBC, 0x9C, 0x99, 0x2E, 0xDF,
    0xB2, 0x47, 0x1F, 0x3C, 0x68, 0x02, 0x18, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xEE, 0xB3, 0x54, 0xB7, 0x27, 0x0B, 0x29, 0x92, 0xB7, 0x81, 0x86, 0x27, 0x02,
    0x01, 0x08,
};

// A null encoding goes with length 0; readNormalBasisCurve tests the pointer before it uses
// either.
struct NormalBasisCurve {
    int index;
    int fieldBits;
    const std::uint8_t *encoding;  // null: no published encoding held
    int length;
};

// c2onb191v4, c2onb239v4 and c2onb239v5 are known by identifier and field
// size only.
const NormalBasisCurve kNormalBasisCurves[] = {
    {61, 191, nullptr, 0},
    {62, 191, kC2onb191v5, static_cast<int>(sizeof kC2onb191v5)},
    {67, 239, nullptr, 0},
    {68, 239, nullptr, 0},
};

// The pointer refers to the static table, so it stays valid and the caller does not free it.
const NormalBasisCurve *normalBasisCurve(int index) {
    for (const NormalBasisCurve &curve : kNormalBasisCurves)
        if (curve.index == index) return &curve;
    return nullptr;
}

bool onGaussianNormalBasis(ECSpecifiedDomain &domain) {
    // The field type is tested first because it decides how the parameters are to be decoded.
    if (domain.fieldID.fieldType != oids::characteristic_two_field) return false;
    ECE2NFileld field;
    return field.decodeFromAny(domain.fieldID.parameters) == 1 && field.basis == oids::gnBasis;
}

}  // namespace

bool isNormalBasisCurve(int index) { return normalBasisCurve(index) != nullptr; }

int normalBasisFieldBits(int index) {
    const NormalBasisCurve *curve = normalBasisCurve(index);
    return curve != nullptr ? curve->fieldBits : 0;
}

bool readNormalBasisCurve(int index, ECSpecifiedDomain &out) {
    const NormalBasisCurve *curve = normalBasisCurve(index);
    if (curve == nullptr || curve->encoding == nullptr) return false;
    const int r = out.readFrom(curve->encoding, curve->length, 0);
    // A result of 0 or less from readFrom is still accepted when the decoded field proves to be on
    // a Gaussian normal basis, since for such a curve the key domain cannot be built although the
    // description has been read.
    return r > 0 || onGaussianNormalBasis(out);
}

const StandardCurve *findNormalBasisCurve(ECSpecifiedDomain &description) {
    for (const NormalBasisCurve &curve : kNormalBasisCurves) {
        // A new object for each curve keeps one decoding from affecting the next comparison.
        ECSpecifiedDomain form;
        // Entries without an encoding fail the read and are skipped, so with the present table
        // only index 62 can match.
        if (readNormalBasisCurve(curve.index, form) && form.equals(description))
            return getStandardDomainParameters(curve.index);
    }
    return nullptr;
}
