#include "libpkcs15/objectattr.h"

namespace {

struct StoreTypeRow {
    std::uint32_t type;
    std::int32_t storeType;
};

// Searched in this order; the first row of a type wins. Numbers 0x80 and
// above inside a scope are derived values, 0xFF0000xx the aliases that each
// object list resolves to its own type.
// clang-format off
constexpr StoreTypeRow kStoreTypes[] = {
    {0x00000001, SCPkcs15ObjectAttribute::integer},  // object class (codes above); every list answers it from the object's kind
    {0x00000002, SCPkcs15ObjectAttribute::string},  // label
    {0x00000003, SCPkcs15ObjectAttribute::flags},  // CommonObjectFlags: value 1 private, value 2 modifiable (answered with mask 0xFFFFFFFF)
    {0x00000004, SCPkcs15ObjectAttribute::binary},  // authId of the object
    {0x00000005, SCPkcs15ObjectAttribute::integer},  // userConsent
    {0x00000101, SCPkcs15ObjectAttribute::binary},  // key iD
    {0x00000102, SCPkcs15ObjectAttribute::flags},  // key usage: bit n of KeyUsageFlags is value 2^n (1 encrypt, 2 decrypt, 4 sign, 8 signRecover, 16 wrap, 32 unwrap, 64 verify, 128 verifyRecover, 256 derive)
    {0x00000103, SCPkcs15ObjectAttribute::boolean},  // native (true when absent)
    {0x00000104, SCPkcs15ObjectAttribute::flags},  // key accessFlags: 1 sensitive, 2 extractable, 4 alwaysSensitive, 8 neverExtractable, 16 local
    {0x00000105, SCPkcs15ObjectAttribute::integer},  // keyReference
    {0x00000106, SCPkcs15ObjectAttribute::date},  // startDate
    {0x00000107, SCPkcs15ObjectAttribute::date},  // endDate
    {0x00000201, SCPkcs15ObjectAttribute::binary},  // certificate iD
    {0x00000202, SCPkcs15ObjectAttribute::boolean},  // authority (false when absent)
    {0x00000203, SCPkcs15ObjectAttribute::asnder},  // identifiers (the list of credential identifiers)
    {0x00000204, SCPkcs15ObjectAttribute::binary},  // certHash, its bytes
    {0x00000205, SCPkcs15ObjectAttribute::asnder},  // trustedUsage
    {0x00000206, SCPkcs15ObjectAttribute::boolean},  // implicitTrust; also true for every certificate of a trusted-certificates directory file
    {0x00000280, SCPkcs15ObjectAttribute::binary},  // derived: SHA-1 (20 bytes) of the RSA modulus of the certificate's public key, leading zero bytes skipped
    {0x00000282, SCPkcs15ObjectAttribute::asnder},  // derived: the certificate's public key (contents of subjectPublicKey after its leading octet that counts the unused bits; for RSA a DER RSAPublicKey)
    {0x00000601, SCPkcs15ObjectAttribute::binary},  // data object value
    {0x00000603, SCPkcs15ObjectAttribute::string},  // applicationName
    {0x00000604, SCPkcs15ObjectAttribute::asnder},  // applicationOID
    {0x00000701, SCPkcs15ObjectAttribute::binary},  // authId of the authentication object
    {0x00010101, SCPkcs15ObjectAttribute::asnder},  // subjectName of a private key
    {0x00010102, SCPkcs15ObjectAttribute::asnder},  // keyIdentifiers of a private key
    {0x00010103, SCPkcs15ObjectAttribute::asnder},  // private key value: the value held directly in the record; otherwise given only for keys whose access flags say extractable and not sensitive, else SC_E_PKCS15_ATTR_UNEXTRACTABLE
    {0x00010104, SCPkcs15ObjectAttribute::integer},  // key length in bits (modulusLength for RSA keys)
    {0x00010196, SCPkcs15ObjectAttribute::asnder},  // derived: the public key belonging to the private key (the value of its key identifier of type 9999 when present, else obtained by the list)
    {0x00010106, SCPkcs15ObjectAttribute::asnder},  // key parameters of the key information (EC domain parameters)
    {0x00010105, SCPkcs15ObjectAttribute::flags},  // supported operations of the key information
    {0x00010180, SCPkcs15ObjectAttribute::binary},  // derived: public key hash: the contents of the key identifier of type 4 when present, else SHA-1 (20 bytes) of the RSA modulus or of the DSA, DH or KEA public value (leading zero bytes skipped), or of the X coordinate of the EC point, all taken from the key identifier of type 9999
    {0x00010181, SCPkcs15ObjectAttribute::asnder},  // derived: the value of the key identifier of type 9999, with no other source
    {0x00020101, SCPkcs15ObjectAttribute::asnder},  // subjectName of a public key
    {0x00020102, SCPkcs15ObjectAttribute::asnder},  // trustedUsage of a public key
    {0x00020103, SCPkcs15ObjectAttribute::boolean},  // trusted: true for public keys of a trusted-public-keys directory file
    {0x00020104, SCPkcs15ObjectAttribute::asnder},  // public key value (EC point, DSA public value)
    {0x00020105, SCPkcs15ObjectAttribute::integer},  // public-key number 5 (no object list fills or applies it)
    {0x00020107, SCPkcs15ObjectAttribute::asnder},  // key parameters of a public key (EC domain parameters)
    {0x00020106, SCPkcs15ObjectAttribute::flags},  // public-key number 6 (no object list fills or applies it)
    {0x00020180, SCPkcs15ObjectAttribute::binary},  // derived: SHA-1 (20 bytes) of the RSA modulus of a public key, leading zero bytes skipped
    {0x00020104, SCPkcs15ObjectAttribute::asnder},  // second row for the same type (never reached: the first match wins)
    {0x00030101, SCPkcs15ObjectAttribute::binary},  // secret key value
    {0x00030102, SCPkcs15ObjectAttribute::integer},  // keyLen of a secret key (bits)
    {0x01010101, SCPkcs15ObjectAttribute::integer},  // RSA private key: modulusLength
    {0x01010102, SCPkcs15ObjectAttribute::asnder},  // RSA private key: keyInfo
    {0x01010103, SCPkcs15ObjectAttribute::bigint},  // RSA private key: modulus
    {0x01010104, SCPkcs15ObjectAttribute::bigint},  // RSA private key: publicExponent
    {0x01010105, SCPkcs15ObjectAttribute::bigint},  // RSA private key: privateExponent
    {0x01010106, SCPkcs15ObjectAttribute::bigint},  // RSA private key: prime1
    {0x01010107, SCPkcs15ObjectAttribute::bigint},  // RSA private key: prime2
    {0x01010108, SCPkcs15ObjectAttribute::bigint},  // RSA private key: exponent1
    {0x01010109, SCPkcs15ObjectAttribute::bigint},  // RSA private key: exponent2
    {0x0101010A, SCPkcs15ObjectAttribute::bigint},  // RSA private key: coefficient
    {0x02010101, SCPkcs15ObjectAttribute::bigint},  // DSA private key: prime p
    {0x02010102, SCPkcs15ObjectAttribute::bigint},  // DSA private key: subprime q
    {0x02010103, SCPkcs15ObjectAttribute::bigint},  // DSA private key: base g
    {0x01020101, SCPkcs15ObjectAttribute::integer},  // RSA public key: modulusLength
    {0x01020102, SCPkcs15ObjectAttribute::flags},  // RSA public key: keyInfo (the list answers with the DER encoding of KeyInfo and refuses to change it)
    {0x01020103, SCPkcs15ObjectAttribute::bigint},  // RSA public key: modulus
    {0x01020104, SCPkcs15ObjectAttribute::bigint},  // RSA public key: publicExponent
    {0x02020101, SCPkcs15ObjectAttribute::bigint},  // DSA public key: prime p
    {0x02020102, SCPkcs15ObjectAttribute::bigint},  // DSA public key: subprime q
    {0x02020103, SCPkcs15ObjectAttribute::bigint},  // DSA public key: base g
    {0x01000201, SCPkcs15ObjectAttribute::asnder},  // X.509 certificate: value (the certificate)
    {0x01000202, SCPkcs15ObjectAttribute::asnder},  // X.509 certificate: subject (from the certificate when the record has none or an empty one)
    {0x01000203, SCPkcs15ObjectAttribute::asnder},  // X.509 certificate: issuer (a stored [0] tag is given back as SEQUENCE 0x30; from the certificate when absent or empty)
    {0x01000204, SCPkcs15ObjectAttribute::asnder},  // X.509 certificate: serialNumber (from the certificate when absent)
    {0x03000601, SCPkcs15ObjectAttribute::asnder},  // OID data object number 1 (no object list fills or applies it)
    {0x01000701, SCPkcs15ObjectAttribute::flags},  // PIN: pinFlags
    {0x01000702, SCPkcs15ObjectAttribute::integer},  // PIN: pinType
    {0x01000703, SCPkcs15ObjectAttribute::integer},  // PIN: minLength
    {0x01000704, SCPkcs15ObjectAttribute::integer},  // PIN: storedLength
    {0x01000705, SCPkcs15ObjectAttribute::integer},  // PIN: maxLength
    {0x01000706, SCPkcs15ObjectAttribute::integer},  // PIN: pinReference
    {0x01000707, SCPkcs15ObjectAttribute::binary},  // PIN: padChar
    {0x01000708, SCPkcs15ObjectAttribute::date},  // PIN: lastPinChange (the list answers SC_E_PKCS15_UNSUPPORTED_ATTR)
    {0x01000709, SCPkcs15ObjectAttribute::binary},  // PIN: path
    {0xFF000001, SCPkcs15ObjectAttribute::binary},  // alias: ID
    {0xFF000002, SCPkcs15ObjectAttribute::binary},  // alias: value
    {0xFF000003, SCPkcs15ObjectAttribute::integer},  // alias: value length
    {0xFF000004, SCPkcs15ObjectAttribute::asnder},  // alias: trusted usage
    {0xFF000005, SCPkcs15ObjectAttribute::boolean},  // alias: trusted
    {0xFF000006, SCPkcs15ObjectAttribute::asnder},  // alias: subject
    {0xFF000080, SCPkcs15ObjectAttribute::binary},  // alias: public key hash
    {0xFF000081, SCPkcs15ObjectAttribute::asnder},  // alias: public key
    {0xFF000008, SCPkcs15ObjectAttribute::asnder},  // alias: key parameters
    {0xFF000007, SCPkcs15ObjectAttribute::flags},  // alias: key operations
    {0xFF000015, SCPkcs15ObjectAttribute::bigint},  // alias: modulus
    {0xFF000016, SCPkcs15ObjectAttribute::bigint},  // alias: public exponent
    {0xFF000029, SCPkcs15ObjectAttribute::bigint},  // alias: prime
    {0xFF00002A, SCPkcs15ObjectAttribute::bigint},  // alias: subprime
    {0xFF00002B, SCPkcs15ObjectAttribute::bigint},  // alias: base
    {0, SCPkcs15ObjectAttribute::none},
};
// clang-format on

}  // namespace

std::int32_t GetStoreTypeForAttribute(std::int32_t type) {
    for (const StoreTypeRow *row = kStoreTypes; row->type != 0; ++row)
        if (row->type == static_cast<std::uint32_t>(type)) return row->storeType;
    return SCPkcs15ObjectAttribute::none;
}
