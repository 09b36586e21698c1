/*
 * Maps algorithm identifiers to small integers through one ordered table, and sorts those integers
 * into families by plain comparison. The table joins a list of named identifiers with ranges
 * computed from consecutive last arcs.
 */
#include "libx509/keytypes.h"

#include <map>
#include <string>

#include "libasn/asnoids.h"

namespace {

// The identifiers `prefix` + n for n from first to last have the key type
// offset + n.
void addArcRange(std::map<ASNobjectId, int> &table, const char *prefix, int first, int last, int offset) {
    // Both ends are included. An identifier already in the table keeps its earlier number, because
    // emplace does not overwrite.
    for (int n = first; n <= last; ++n)
        table.emplace(ASNobjectId((std::string(prefix) + std::to_string(n)).c_str()), offset + n);
}

const std::map<ASNobjectId, int> &keyTypeTable() {
    // Built on the first call and constant afterwards; initialization of a function-local static
    // is thread-safe, so callers need no lock.
    static const std::map<ASNobjectId, int> table = [] {
        std::map<ASNobjectId, int> t = {
            {oids::id_ea_rsa, 1},
            {oids::rsaEncryption, 1},
            {oids::id_dsa, 2},
            {oids::id_ecPublicKey, 3},
            {oids::id_RSASSA_PSS, 4},
            {oids::id_RSAES_OAEP, 5},
            {oids::id_ecDH, 51},
            {oids::id_ecMQV, 52},
            {oids::id_Ed25519, 53},
            {oids::id_X25519, 53},
            {oids::id_Ed448, 54},
            {oids::id_X448, 54},
            {oids::dhKeyAgreement, 101},
            {oids::dhpublicnumber, 102},
            {oids::id_keyExchangeAlgorithm, 201},
            {oids::id_GostR3410_94, 202},
            {oids::id_GostR3410_2001, 203},
            {oids::id_ml_dsa_44, 300},
            {oids::id_ml_dsa_65, 301},
            {oids::id_ml_dsa_87, 302},
            {oids::id_hash_ml_dsa_44_with_sha512, 303},
            {oids::id_hash_ml_dsa_65_with_sha512, 304},
            {oids::id_hash_ml_dsa_87_with_sha512, 305},
            {oids::id_alg_ml_kem_512, 306},
            {oids::id_alg_ml_kem_768, 306},
            {oids::id_alg_ml_kem_1024, 306},
        };
        // Arcs 20 to 31 become 307 to 318.
        addArcRange(t, "2.16.840.1.101.3.4.3.", 20, 31, 287);  // SLH-DSA
        // Arcs 35 to 46 become 319 to 330, following on directly from the range above.
        addArcRange(t, "2.16.840.1.101.3.4.3.", 35, 46, 284);  // HashSLH-DSA
        // Arcs 37 to 54 become 400 to 417.
        addArcRange(t, "1.3.6.1.5.5.7.6.", 37, 54, 363);       // composite ML-DSA
        return t;
    }();
    return table;
}

}  // namespace

int keyTypeOfAlgorithm(const ASNobjectId &oid) {
    const auto &table = keyTypeTable();
    const auto it = table.find(oid);
    // No entry has the number 0, so 0 is unambiguous as the unknown result.
    return it == table.end() ? 0 : it->second;
}

bool isRsaKeyType(int keyType) { return keyType == 1 || keyType == 4 || keyType == 5; }

bool isEcKeyType(int keyType) { return keyType == 3 || keyType == 51 || keyType == 52; }

// The HashML-DSA types 303 to 305 are left out.
bool isMldsaKeyType(int keyType) { return keyType >= 300 && keyType <= 302; }
