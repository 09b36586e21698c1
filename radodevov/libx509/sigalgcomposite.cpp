/*
 * Answers what sets one composite ML-DSA algorithm apart: its label text and the curve or Edwards
 * algorithm of its traditional half, both taken from one map keyed by object identifier. The label
 * and curve lookups go through findComposite, so they agree on which identifiers count as
 * composite, but they report a miss differently: one throws, the other returns false. The security
 * level is separate and works on numeric scheme ids, not on identifiers.
 */
#include <map>
#include <stdexcept>

#include "libasn/asnoids.h"
#include "libx509/sigalg.h"

namespace {

struct CompositeEntry {
    const char *label;
    const ASNobjectId *curve;  // null for the RSA composites
};

// Built on the first call and constant afterwards; as a function-local static its construction is
// also thread-safe. The `curve` pointers refer to the global identifiers, which are not copied.
const std::map<ASNobjectId, CompositeEntry> &compositeTable() {
    static const std::map<ASNobjectId, CompositeEntry> table = {
        {oids::id_MLDSA44_RSA2048_PSS_SHA256, {"COMPSIG-MLDSA44-RSA2048-PSS-SHA256", nullptr}},
        {oids::id_MLDSA44_RSA2048_PKCS15_SHA256, {"COMPSIG-MLDSA44-RSA2048-PKCS15-SHA256", nullptr}},
        {oids::id_MLDSA44_Ed25519_SHA512, {"COMPSIG-MLDSA44-Ed25519-SHA512", &oids::id_Ed25519}},
        {oids::id_MLDSA44_ECDSA_P256_SHA256, {"COMPSIG-MLDSA44-ECDSA-P256-SHA256", &oids::prime256v1}},
        {oids::id_MLDSA65_RSA3072_PSS_SHA512, {"COMPSIG-MLDSA65-RSA3072-PSS-SHA512", nullptr}},
        {oids::id_MLDSA65_RSA3072_PKCS15_SHA512, {"COMPSIG-MLDSA65-RSA3072-PKCS15-SHA512", nullptr}},
        {oids::id_MLDSA65_RSA4096_PSS_SHA512, {"COMPSIG-MLDSA65-RSA4096-PSS-SHA512", nullptr}},
        {oids::id_MLDSA65_RSA4096_PKCS15_SHA512, {"COMPSIG-MLDSA65-RSA4096-PKCS15-SHA512", nullptr}},
        {oids::id_MLDSA65_ECDSA_P256_SHA512, {"COMPSIG-MLDSA65-ECDSA-P256-SHA512", &oids::prime256v1}},
        {oids::id_MLDSA65_ECDSA_P384_SHA512, {"COMPSIG-MLDSA65-ECDSA-P384-SHA512", &oids::secp384r1}},
        {oids::id_MLDSA65_ECDSA_BP256_SHA512, {"COMPSIG-MLDSA65-ECDSA-BP256-SHA512", &oids::brainpoolP256r1}},
        {oids::id_MLDSA65_Ed25519_SHA512, {"COMPSIG-MLDSA65-Ed25519-SHA512", &oids::id_Ed25519}},
        {oids::id_MLDSA87_ECDSA_P384_SHA512, {"COMPSIG-MLDSA87-ECDSA-P384-SHA512", &oids::secp384r1}},
        {oids::id_MLDSA87_ECDSA_BP384_SHA512, {"COMPSIG-MLDSA87-ECDSA-BP384-SHA512", &oids::brainpoolP384r1}},
        {oids::id_MLDSA87_Ed448_SHAKE256, {"COMPSIG-MLDSA87-Ed448-SHAKE256", &oids::id_Ed448}},
        {oids::id_MLDSA87_RSA3072_PSS_SHA512, {"COMPSIG-MLDSA87-RSA3072-PSS-SHA512", nullptr}},
        {oids::id_MLDSA87_RSA4096_PSS_SHA512, {"COMPSIG-MLDSA87-RSA4096-PSS-SHA512", nullptr}},
        {oids::id_MLDSA87_ECDSA_P521_SHA512, {"COMPSIG-MLDSA87-ECDSA-P521-SHA512", &oids::secp521r1}},
    };
    return table;
}

const CompositeEntry *findComposite(const ASNobjectId &oid) {
    const auto &table = compositeTable();
    const auto it = table.find(oid);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

// An unknown identifier is put into the exception text in dotted form.
std::string compositeOID2Label(const ASNobjectId &oid) {
    const CompositeEntry *entry = findComposite(oid);
    if (!entry) {
        std::string dotted;
        oid.toText(dotted, ".");
        throw std::runtime_error("compositeOID2Label() Line:108:OID nie jest należy do algorytmów kompozytowych:" +
                                 dotted);
    }
    return entry->label;
}

// False covers both an identifier outside the table and an RSA composite; `curve` is written only
// on success. For the Ed25519 and Ed448 composites it receives the algorithm's own identifier.
bool compositeOID2CurveOID(const ASNobjectId &oid, ASNobjectId &curve) {
    const CompositeEntry *entry = findComposite(oid);
    if (!entry || !entry->curve) return false;
    curve = *entry->curve;
    return true;
}

// Takes the ML-DSA scheme, not the composite's algorithm number: id_MLDSA65_ECDSA_P256_SHA512 has
// algorithm 408, which throws, and scheme 301, which gives 3.
int keyAlgoMLDSA2NISTSecurityLevel(int algorithm) {
    static const std::map<int, int> levels = {{300, 2}, {301, 3}, {302, 5}, {303, 2}, {304, 3}, {305, 5}};
    const auto it = levels.find(algorithm);
    if (it == levels.end()) throw std::runtime_error("keyAlgoMLDSA2NISTSecurityLevel() Line:1340:");
    return it->second;
}
