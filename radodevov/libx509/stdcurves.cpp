/*
 * Serves named elliptic curves from one constant table, turning a position or an object identifier
 * into a row, a key domain, a field size or an explicit parameter set. The lookups build on each
 * other: an identifier is resolved to its row, the row's index and kind select the domain, and the
 * domain yields the size or the parameters. This relies on the index written in each row being
 * equal to its position in the array, so inserting a row means renumbering those after it. The
 * c2onb rows have no domain pointer, and their field size comes from a normal-basis helper
 * instead.
 */
#include "libx509/stdcurves.h"

#include "laasym/lacurvesets.h"
#include "libasn/asnoids.h"
#include "libx509/ecparams.h"
#include "libx509/stdcurves_normalbasis.h"

namespace {

// index, flag, kind, group, OID, long name, short name, alias, prime domain, binary domain
const StandardCurve kStandardCurves[kStandardCurveCount] = {
    {0, 0, 0, 1, &oids::secp112r1, "CERTICOM P-112 R1", "secp112r1", nullptr, &laEpSecp112r1, nullptr},
    {1, 0, 0, 1, &oids::secp112r2, "CERTICOM P-112 R2", "secp112r2", nullptr, &laEpSecp112r2, nullptr},
    {2, 0, 0, 1, &oids::secp128r1, "CERTICOM P-128 R1", "secp128r1", nullptr, &laEpSecp128r1, nullptr},
    {3, 0, 0, 1, &oids::secp128r2, "CERTICOM P-128 R2", "secp128r2", nullptr, &laEpSecp128r2, nullptr},
    {4, 0, 0, 1, &oids::secp160k1, "CERTICOM P-160 K1", "secp160k1", nullptr, &laEpSecp160k1, nullptr},
    {5, 0, 0, 1, &oids::secp160r1, "CERTICOM P-160 R1", "secp160r1", nullptr, &laEpSecp160r1, nullptr},
    {6, 0, 0, 1, &oids::secp160r2, "CERTICOM P-160 R2", "secp160r2", nullptr, &laEpSecp160r2, nullptr},
    {7, 0, 0, 1, &oids::secp192k1, "CERTICOM P-192 K1", "secp192k1", nullptr, &laEpSecp192k1, nullptr},
    {8, 0, 0, 1, &oids::prime192v1, "NIST/CERTICOM P-192 R1", "secp192r1", nullptr, &laEpSecp192r1, nullptr},
    {9, 0, 0, 1, &oids::secp224k1, "CERTICOM P-224 K1", "secp224k1", nullptr, &laEpSecp224k1, nullptr},
    {10, 1, 0, 1, &oids::secp224r1, "NIST/CERTICOM P-224 R1", "secp224r1", nullptr, &laEpSecp224r1, nullptr},
    {11, 0, 0, 1, &oids::secp256k1, "CERTICOM P-256 K1", "secp256k1", nullptr, &laEpSecp256k1, nullptr},
    {12, 1, 0, 1, &oids::prime256v1, "NIST/CERTICOM P-256 R1", "secp256r1", nullptr, &laEpSecp256r1, nullptr},
    {13, 1, 0, 1, &oids::secp384r1, "NIST/CERTICOM P-384 R1", "secp384r1", nullptr, &laEpSecp384r1, nullptr},
    {14, 1, 0, 1, &oids::secp521r1, "NIST/CERTICOM P-521 R1", "secp521r1", nullptr, &laEpSecp521r1, nullptr},
    {15, 0, 1, 1, &oids::sect113r1, "CERTICOM B-113 R1", "sect113r1", nullptr, nullptr, &laE2nSect113r1},
    {16, 0, 1, 1, &oids::sect113r2, "CERTICOM B-113 R2", "sect113r2", nullptr, nullptr, &laE2nSect113r2},
    {17, 0, 1, 1, &oids::sect131r1, "CERTICOM B-131 R1", "sect131r1", nullptr, nullptr, &laE2nSect131r1},
    {18, 0, 1, 1, &oids::sect131r2, "CERTICOM B-131 R2", "sect131r2", nullptr, nullptr, &laE2nSect131r2},
    {19, 0, 1, 1, &oids::sect163k1, "NIST/CERTICOM B-163 K1", "sect163k1", nullptr, nullptr, &laE2nSect163k1},
    {20, 0, 1, 1, &oids::sect163r1, "CERTICOM B-163 R1", "sect163r1", nullptr, nullptr, &laE2nSect163r1},
    {21, 0, 1, 1, &oids::sect163r2, "NIST/CERTICOM B-163 R2", "sect163r2", nullptr, nullptr, &laE2nSect163r2},
    {22, 0, 1, 1, &oids::sect193r1, "CERTICOM B-193 R1", "sect193r1", nullptr, nullptr, &laE2nSect193r1},
    {23, 0, 1, 1, &oids::sect193r2, "CERTICOM B-193 R2", "sect193r2", nullptr, nullptr, &laE2nSect193r2},
    {24, 0, 1, 1, &oids::sect233k1, "NIST/CERTICOM B-233 K1", "sect233k1", nullptr, nullptr, &laE2nSect233k1},
    {25, 0, 1, 1, &oids::sect233r1, "NIST/CERTICOM B-233 R1", "sect233r1", nullptr, nullptr, &laE2nSect233r1},
    {26, 0, 1, 1, &oids::sect239k1, "CERTICOM B-239 K1", "sect239k1", nullptr, nullptr, &laE2nSect239k1},
    {27, 0, 1, 1, &oids::sect283k1, "NIST/CERTICOM B-283 K1", "sect283k1", nullptr, nullptr, &laE2nSect283k1},
    {28, 0, 1, 1, &oids::sect283r1, "NIST/CERTICOM B-283 R1", "sect283r1", nullptr, nullptr, &laE2nSect283r1},
    {29, 0, 1, 1, &oids::sect409k1, "NIST/CERTICOM B-409 K1", "sect409k1", nullptr, nullptr, &laE2nSect409k1},
    {30, 0, 1, 1, &oids::sect409r1, "NIST/CERTICOM B-409 R1", "sect409r1", nullptr, nullptr, &laE2nSect409r1},
    {31, 0, 1, 1, &oids::sect571k1, "NIST/CERTICOM B-571 K1", "sect571k1", nullptr, nullptr, &laE2nSect571k1},
    {32, 0, 1, 1, &oids::sect571r1, "NIST/CERTICOM B-571 R1", "sect571r1", nullptr, nullptr, &laE2nSect571r1},
    {33, 0, 0, 3, &oids::brainpoolP160r1, "BRAINPOOL P-160 R1", "brainpoolP160r1", nullptr,
     &laEpBrainpoolP160r1, nullptr},
    {34, 0, 0, 3, &oids::brainpoolP160t1, "BRAINPOOL P-160 T1", "brainpoolP160t1", nullptr,
     &laEpBrainpoolP160t1, nullptr},
    {35, 0, 0, 3, &oids::brainpoolP192r1, "BRAINPOOL P-192 R1", "brainpoolP192r1", nullptr,
     &laEpBrainpoolP192r1, nullptr},
    {36, 0, 0, 3, &oids::brainpoolP192t1, "BRAINPOOL P-192 T1", "brainpoolP192t1", nullptr,
     &laEpBrainpoolP192t1, nullptr},
    {37, 1, 0, 3, &oids::brainpoolP224r1, "BRAINPOOL P-224 R1", "brainpoolP224r1", nullptr,
     &laEpBrainpoolP224r1, nullptr},
    {38, 0, 0, 3, &oids::brainpoolP224t1, "BRAINPOOL P-224 T1", "brainpoolP224t1", nullptr,
     &laEpBrainpoolP224t1, nullptr},
    {39, 1, 0, 3, &oids::brainpoolP256r1, "BRAINPOOL P-256 R1", "brainpoolP256r1", nullptr,
     &laEpBrainpoolP256r1, nullptr},
    {40, 0, 0, 3, &oids::brainpoolP256t1, "BRAINPOOL P-256 T1", "brainpoolP256t1", nullptr,
     &laEpBrainpoolP256t1, nullptr},
    {41, 1, 0, 3, &oids::brainpoolP320r1, "BRAINPOOL P-320 R1", "brainpoolP320r1", nullptr,
     &laEpBrainpoolP320r1, nullptr},
    {42, 0, 0, 3, &oids::brainpoolP320t1, "BRAINPOOL P-320 T1", "brainpoolP320t1", nullptr,
     &laEpBrainpoolP320t1, nullptr},
    {43, 1, 0, 3, &oids::brainpoolP384r1, "BRAINPOOL P-384 R1", "brainpoolP384r1", nullptr,
     &laEpBrainpoolP384r1, nullptr},
    {44, 0, 0, 3, &oids::brainpoolP384t1, "BRAINPOOL P-384 T1", "brainpoolP384t1", nullptr,
     &laEpBrainpoolP384t1, nullptr},
    {45, 1, 0, 3, &oids::brainpoolP512r1, "BRAINPOOL P-512 R1", "brainpoolP512r1", nullptr,
     &laEpBrainpoolP512r1, nullptr},
    {46, 0, 0, 3, &oids::brainpoolP512t1, "BRAINPOOL P-512 T1", "brainpoolP512t1", nullptr,
     &laEpBrainpoolP512t1, nullptr},
    {47, 0, 0, 4, &oids::prime192v1, "ANSI P-192 V1", "prime192v1", "ansiX9p192r1", &laEpSecp192r1, nullptr},
    {48, 0, 0, 4, &oids::prime192v2, "ANSI P-192 V2", "prime192v2", nullptr, &laEpPrime192v2, nullptr},
    {49, 0, 0, 4, &oids::prime192v3, "ANSI P-192 V3", "prime192v3", nullptr, &laEpPrime192v3, nullptr},
    {50, 0, 0, 4, &oids::prime239v1, "ANSI P-239 V1", "prime239v1", nullptr, &laEpPrime239v1, nullptr},
    {51, 0, 0, 4, &oids::prime239v2, "ANSI P-239 V2", "prime239v2", nullptr, &laEpPrime239v2, nullptr},
    {52, 0, 0, 4, &oids::prime239v3, "ANSI P-239 V3", "prime239v3", nullptr, &laEpPrime239v3, nullptr},
    {53, 0, 0, 4, &oids::prime256v1, "ANSI P-256 V1", "prime256v1", "ansiX9p256r1", &laEpSecp256r1, nullptr},
    {54, 0, 1, 4, &oids::c2pnb163v1, "ANSI B-163 V1", "c2pnb163v1", nullptr, nullptr, &laE2nC2pnb163v1},
    {55, 0, 1, 4, &oids::c2pnb163v2, "ANSI B-163 V2", "c2pnb163v2", nullptr, nullptr, &laE2nC2pnb163v2},
    {56, 0, 1, 4, &oids::c2pnb163v3, "ANSI B-163 V3", "c2pnb163v3", nullptr, nullptr, &laE2nC2pnb163v3},
    {57, 0, 1, 4, &oids::c2pnb176w1, "ANSI B-176 W1", "c2pnb176w1", "c2pnb176v1", nullptr, &laE2nC2pnb176w1},
    {58, 0, 1, 4, &oids::c2tnb191v1, "ANSI B-191 V1", "c2tnb191v1", nullptr, nullptr, &laE2nC2tnb191v1},
    {59, 0, 1, 4, &oids::c2tnb191v2, "ANSI B-191 V2", "c2tnb191v2", nullptr, nullptr, &laE2nC2tnb191v2},
    {60, 0, 1, 4, &oids::c2tnb191v3, "ANSI B-191 V3", "c2tnb191v3", nullptr, nullptr, &laE2nC2tnb191v3},
    {61, 0, 1, 4, &oids::c2onb191v4, "ANSI B-191 V4", "c2onb191v4", nullptr, nullptr, nullptr},
    {62, 0, 1, 4, &oids::c2onb191v5, "ANSI B-191 V5", "c2onb191v5", nullptr, nullptr, nullptr},
    {63, 0, 1, 4, &oids::c2pnb208w1, "ANSI B-208 W1", "c2pnb208w1", nullptr, nullptr, &laE2nC2pnb208w1},
    {64, 0, 1, 4, &oids::c2tnb239v1, "ANSI B-239 V1", "c2tnb239v1", nullptr, nullptr, &laE2nC2tnb239v1},
    {65, 0, 1, 4, &oids::c2tnb239v2, "ANSI B-239 V2", "c2tnb239v2", nullptr, nullptr, &laE2nC2tnb239v2},
    {66, 0, 1, 4, &oids::c2tnb239v3, "ANSI B-239 V3", "c2tnb239v3", nullptr, nullptr, &laE2nC2tnb239v3},
    {67, 0, 1, 4, &oids::c2onb239v4, "ANSI B-239 V4", "c2onb239v4", nullptr, nullptr, nullptr},
    {68, 0, 1, 4, &oids::c2onb239v5, "ANSI B-239 V5", "c2onb239v5", nullptr, nullptr, nullptr},
    {69, 0, 1, 4, &oids::c2pnb272w1, "ANSI B-272 W1", "c2pnb272w1", nullptr, nullptr, &laE2nC2pnb272w1},
    {70, 0, 1, 4, &oids::c2pnb304w1, "ANSI B-304 W1", "c2pnb304w1", nullptr, nullptr, &laE2nC2pnb304w1},
    {71, 0, 1, 4, &oids::c2tnb359v1, "ANSI B-359 V1", "c2pnb359v1", nullptr, nullptr, &laE2nC2pnb359v1},
    {72, 0, 1, 4, &oids::c2pnb368w1, "ANSI B-368 W1", "c2pnb368w1", nullptr, nullptr, &laE2nC2pnb368w1},
    {73, 0, 1, 4, &oids::c2tnb431r1, "ANSI B-431 R1", "c2pnb431r1", nullptr, nullptr, &laE2nC2pnb431r1},
    // Most WTLS entries repeat SEC 2 or X9.62 curves and share their domains.
    {74, 0, 1, 5, &oids::wap_wsg_idm_ecid_wtls1, "WTLS B-1 113", "wap-wsg-idm-ecid-wtls1", nullptr,
     nullptr, &laE2nWtls1},
    {75, 0, 1, 5, &oids::wap_wsg_idm_ecid_wtls3, "WTLS B-3 163", "wap-wsg-idm-ecid-wtls3", nullptr,
     nullptr, &laE2nSect163r2},
    {76, 0, 1, 5, &oids::wap_wsg_idm_ecid_wtls4, "WTLS B-4 113", "wap-wsg-idm-ecid-wtls4", nullptr,
     nullptr, &laE2nSect113r1},
    {77, 0, 1, 5, &oids::wap_wsg_idm_ecid_wtls5, "WTLS B-5 163", "wap-wsg-idm-ecid-wtls5", nullptr,
     nullptr, &laE2nC2pnb163v1},
    {78, 0, 0, 5, &oids::wap_wsg_idm_ecid_wtls6, "WTLS P-6 112", "wap-wsg-idm-ecid-wtls6", nullptr,
     &laEpSecp112r1, nullptr},
    {79, 0, 0, 5, &oids::wap_wsg_idm_ecid_wtls7, "WTLS P-7 160", "wap-wsg-idm-ecid-wtls7", nullptr,
     &laEpSecp160r1, nullptr},
    {80, 0, 0, 5, &oids::wap_wsg_idm_ecid_wtls8, "WTLS P-8 112", "wap-wsg-idm-ecid-wtls8", nullptr,
     &laEpWtls8, nullptr},
    {81, 0, 0, 5, &oids::wap_wsg_idm_ecid_wtls9, "WTLS P-9 160", "wap-wsg-idm-ecid-wtls9", nullptr,
     &laEpWtls9, nullptr},
    {82, 0, 1, 5, &oids::wap_wsg_idm_ecid_wtls10, "WTLS B-12 233", "wap-wsg-idm-ecid-wtls10", nullptr,
     nullptr, &laE2nSect233k1},
    {83, 0, 1, 5, &oids::wap_wsg_idm_ecid_wtls11, "WTLS B-11 233", "wap-wsg-idm-ecid-wtls11", nullptr,
     nullptr, &laE2nSect233r1},
    {84, 0, 0, 5, &oids::wap_wsg_idm_ecid_wtls12, "WTLS P-12 224", "wap-wsg-idm-ecid-wtls12", nullptr,
     &laEpSecp224r1, nullptr},
};

}  // namespace

// Positions outside the table, negative ones included, give null, so the functions below can pass
// on an index unchecked. The row returned is static and must not be freed. Index 12, for example,
// gives the secp256r1 row.
const StandardCurve *getStandardDomainParameters(int index) {
    return index >= 0 && index < kStandardCurveCount ? &kStandardCurves[index] : nullptr;
}

// The first matching row wins, and two identifiers occur twice: prime192v1 at 8 and 47, prime256v1
// at 12 and 53. A search for prime256v1 therefore returns row 12 with the short name "secp256r1",
// and the ANSI row 53 can be reached only by its index. Reordering the table would change which
// name a caller sees.
const StandardCurve *findStandardCurve(const ASNobjectId &oid) {
    // Each row's `oid` is dereferenced without a null check, so kStandardCurveCount has to match
    // the number of rows. A larger count would still compile and leave empty rows at the end.
    for (const StandardCurve &curve : kStandardCurves)
        if (*curve.oid == oid) return &curve;
    return nullptr;
}

// Null means either an index outside the table or a row without a domain, such as 61 (c2onb191v4).
// The domain is a shared object, not a copy: rows 12 and 53 both return laEpSecp256r1, and row 79
// (WTLS 7) returns the one of secp160r1. A change made through the pointer would show up under
// every curve that shares it.
LaGeneralDsaKeyDomain *getStandardKeyDomain(int index) {
    const StandardCurve *curve = getStandardDomainParameters(index);
    if (curve == nullptr) return nullptr;
    // Kind picks the pointer: 0 for curves over a prime field, 1 for curves over a binary field.
    // Any other kind gives null.
    if (curve->kind == 0) return curve->primeDomain;
    return curve->kind == 1 ? curve->binaryDomain : nullptr;
}

// The duplicate identifiers do no harm here, since both rows of each pair point to the same
// domain. Null covers an unknown identifier as well as a known curve that has no domain object, so
// callers who must tell them apart need findStandardCurve.
LaGeneralDsaKeyDomain *getNamedCurveKeyDomain(const ASNobjectId &oid) {
    const StandardCurve *curve = findStandardCurve(oid);
    return curve != nullptr ? getStandardKeyDomain(curve->index) : nullptr;
}

// The size of the underlying field, not of the group order, because the two can differ: secp160r1
// has a 160-bit prime but a 161-bit order. 0 stands for "not known", which
// getStandardCurveFieldBits uses as its signal to look elsewhere.
int getFieldBits(const LaGeneralDsaKeyDomain *domain) {
    if (domain == nullptr) return 0;
    switch (domain->getType()) {
        case LA_DOMAIN_E2N_DSA: {
            // Only the degree `m` is wanted; the polynomial is fetched because the same call
            // delivers both, and its octets are dropped. Starting from 0 keeps the result defined
            // if the call leaves `m` alone.
            unsigned int m = 0;
            LaOctet polynomial[1024];
            static_cast<const LaE2nDsaKeyDomain *>(domain)->getPolynomial(m, polynomial, sizeof polynomial);
            return static_cast<int>(m);
        }
        case LA_DOMAIN_EP_DSA: {
            LaOctet p[1024];
            const unsigned int length = static_cast<const LaEpDsaKeyDomain *>(domain)->getP(p, sizeof p);
            // Counting bits of the number instead of octets gives the exact size: the prime of
            // secp521r1 fills 66 octets, which would make 528, while its bit length is 521. A
            // length of 0 means that no prime was delivered.
            return length == 0 ? 0 : static_cast<int>(LaN(p, length, 0).getBitLen());
        }
        default:
            // Domains of other types have no curve field to measure here, so the bit length of the
            // group order is used.
            return static_cast<int>(domain->getOrder().getBitLen());
    }
}

// A null curve gives 0, so the result of a failed findStandardCurve can be passed straight in.
int getStandardCurveFieldBits(const StandardCurve *curve) {
    if (curve == nullptr) return 0;
    const int bits = getFieldBits(getStandardKeyDomain(curve->index));
    // The fallback serves rows without a domain. For c2onb191v4, getStandardKeyDomain(61) is null,
    // getFieldBits turns that into 0, and normalBasisFieldBits(61) supplies the answer.
    return bits != 0 ? bits : normalBasisFieldBits(curve->index);
}

// Fills `out` with the explicit parameters of a curve, for use where the name alone is not enough.
bool specifiedDomainOfStandardCurve(int index, ECSpecifiedDomain &out) {
    // Normal-basis curves have to be split off first: with no domain object to convert, they would
    // end in false below. Their result is returned as it is, without a second attempt through the
    // domain.
    if (isNormalBasisCurve(index)) return readNormalBasisCurve(index, out);
    LaGeneralDsaKeyDomain *domain = getStandardKeyDomain(index);
    // An index outside the table arrives here as a null domain and gives false without touching
    // `out`. Otherwise the result is that of the conversion, so false can also mean that the
    // domain could not be expressed as explicit parameters.
    return domain != nullptr && out.setFromKeyDomain(*domain);
}
