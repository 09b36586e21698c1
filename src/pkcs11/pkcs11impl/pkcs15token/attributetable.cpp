/*
 * Turns PKCS#11 attribute types and PKCS#15 class codes into one another by constant lookup, with
 * no state between calls. A class code picks a table column, an attribute type picks a row, and
 * the cell is the PKCS#15 attribute number or one of two markers. Several PKCS#11 booleans can
 * land on the same flags number, so a caller needs FlagBitOfAttribute as well to find the single
 * bit. The other conversions take the class code apart into its low two bytes (kind of object),
 * its low three bytes (category) and its top byte (key algorithm).
 */
#include "src/pkcs11/pkcs11impl/pkcs15token/attributemap.h"

namespace {

// CopyAttributesOut passes over an attribute with this marker without an error, whereas X makes it
// report CKR_ATTRIBUTE_TYPE_INVALID.
constexpr std::int32_t N = 0;   // no PKCS#15 counterpart
// Test for this with == -1 and not with < 0, because the alias numbers built from A are negative
// as well.
constexpr std::int32_t X = -1;  // not valid for the class

// Columns of the attribute table.
enum Column {
    // The order is the order of the values in each row of kRows, so a new column must be added at
    // the same position in every row. ColumnCount has to stay last, since it sizes the array.
    NoClass, KeyOnly, RsaPrivate, DsaPrivate, EcPrivate, DhPrivate, RsaPublic, DsaPublic, EcPublic, DhPublic,
    Secret, Certificate, Data, ColumnCount
};

// A row given fewer values than there are columns still compiles; the rest become 0 and read as N,
// not as X.
struct Row {
    CK_ATTRIBUTE_TYPE type;
    std::int32_t column[ColumnCount];
};

// Aliases appear in the NoClass column where the number depends on the class. CKA_ID is 0x101 for
// keys and 0x201 for certificates, so without a class it becomes A | 1, which is 0xFF000001.
constexpr std::int32_t A = static_cast<std::int32_t>(0xFF000000u);  // alias range

// Equal numbers mean a shared PKCS#15 attribute. CKA_CLASS, CKA_KEY_TYPE and CKA_CERTIFICATE_TYPE
// all use 1, because the class code holds all three answers, and CKA_SIGN and CKA_DECRYPT are two
// bits of the flags in 0x102.
constexpr Row kRows[] = {
    {CKA_CLASS, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CKA_TOKEN, {X, N, N, N, N, N, N, N, N, N, N, N, N}},
    {CKA_PRIVATE, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
    {CKA_LABEL, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {CKA_APPLICATION, {0x603, X, X, X, X, N, X, X, X, X, X, X, 0x603}},
    {CKA_VALUE, {A | 2, X, X, 0x10103, 0x10103, N, X, 0x20104, X, X, 0x30101, 0x1000201, 0x601}},
    {CKA_OBJECT_ID, {0x604, X, X, X, X, N, X, X, X, X, X, X, 0x604}},
    {CKA_CERTIFICATE_TYPE, {1, X, X, X, X, N, X, X, X, X, X, 1, X}},
    {CKA_ISSUER, {0x1000203, X, X, X, X, N, X, X, X, X, X, 0x1000203, X}},
    {CKA_SERIAL_NUMBER, {0x1000204, X, X, X, X, N, X, X, X, X, X, 0x1000204, X}},
    {CKA_TRUSTED, {A | 5, X, X, X, X, N, 0x20103, 0x20103, 0x20103, 0x20103, X, 0x206, X}},
    {CKA_KEY_TYPE, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, X, X}},
    {CKA_SUBJECT, {A | 6, X, 0x10101, 0x10101, 0x10101, 0x10101, 0x20101, 0x20101, 0x20101, 0x20101, X, 0x1000202, X}},
    {CKA_ID, {A | 1, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x101, 0x201, X}},
    {CKA_SENSITIVE, {0x104, X, 0x104, 0x104, 0x104, 0x104, X, X, X, X, 0x104, X, X}},
    {CKA_ENCRYPT, {0x102, X, X, X, X, N, 0x102, 0x102, 0x102, 0x102, 0x102, X, X}},
    {CKA_DECRYPT, {0x102, X, 0x102, 0x102, 0x102, 0x102, X, X, X, X, 0x102, X, X}},
    {CKA_WRAP, {0x102, X, X, X, X, N, 0x102, 0x102, 0x102, 0x102, 0x102, X, X}},
    {CKA_UNWRAP, {0x102, X, 0x102, 0x102, 0x102, 0x102, X, X, X, X, 0x102, X, X}},
    {CKA_SIGN, {0x102, X, 0x102, 0x102, 0x102, 0x102, X, X, X, X, 0x102, X, X}},
    {CKA_SIGN_RECOVER, {0x102, X, 0x102, 0x102, 0x102, 0x102, X, X, X, X, X, X, X}},
    {CKA_VERIFY, {0x102, X, X, X, X, N, 0x102, 0x102, 0x102, 0x102, 0x102, X, X}},
    {CKA_VERIFY_RECOVER, {0x102, X, X, X, X, N, 0x102, 0x102, 0x102, 0x102, X, X, X}},
    {CKA_DERIVE, {0x102, 0x102, 0x102, 0x102, 0x102, 0x102, 0x102, 0x102, 0x102, 0x102, 0x102, X, X}},
    {CKA_START_DATE, {0x106, 0x106, 0x106, 0x106, 0x106, 0x106, 0x106, 0x106, 0x106, 0x106, 0x106, X, X}},
    {CKA_END_DATE, {0x107, 0x107, 0x107, 0x107, 0x107, 0x107, 0x107, 0x107, 0x107, 0x107, 0x107, X, X}},
    {CKA_MODULUS, {A | 0x15, X, 0x1010103, X, X, N, 0x1020103, X, X, X, X, X, X}},
    {CKA_MODULUS_BITS, {0x1020101, X, X, X, X, N, 0x1020101, X, X, X, X, X, X}},
    {CKA_PUBLIC_EXPONENT, {A | 0x16, X, 0x1010104, X, X, N, 0x1020104, X, X, X, X, X, X}},
    {CKA_PRIVATE_EXPONENT, {0x1010105, X, 0x1010105, X, X, N, X, X, X, X, X, X, X}},
    {CKA_PRIME_1, {0x1010106, X, 0x1010106, X, X, N, X, X, X, X, X, X, X}},
    {CKA_PRIME_2, {0x1010107, X, 0x1010107, X, X, N, X, X, X, X, X, X, X}},
    {CKA_EXPONENT_1, {0x1010108, X, 0x1010108, X, X, N, X, X, X, X, X, X, X}},
    {CKA_EXPONENT_2, {0x1010109, X, 0x1010109, X, X, N, X, X, X, X, X, X, X}},
    {CKA_COEFFICIENT, {0x101010A, X, 0x101010A, X, X, N, X, X, X, X, X, X, X}},
    {CKA_PRIME, {A | 0x29, X, X, 0x2010101, X, N, X, 0x2020101, X, X, X, X, X}},
    {CKA_SUBPRIME, {A | 0x2A, X, X, 0x2010102, X, N, X, 0x2020102, X, X, X, X, X}},
    {CKA_BASE, {A | 0x2B, X, X, 0x2010103, X, N, X, 0x2020103, X, X, X, X, X}},
    {CKA_VALUE_BITS, {X, X, X, X, X, N, X, X, X, X, X, X, X}},
    {CKA_VALUE_LEN, {A | 3, X, X, X, X, N, X, X, X, X, 0x30102, X, X}},
    {CKA_EXTRACTABLE, {0x104, X, 0x104, 0x104, 0x104, 0x104, X, X, X, X, 0x104, X, X}},
    {CKA_LOCAL, {0x104, 0x104, 0x104, 0x104, 0x104, 0x104, 0x104, 0x104, 0x104, 0x104, 0x104, X, X}},
    {CKA_NEVER_EXTRACTABLE, {0x104, X, 0x104, 0x104, 0x104, 0x104, X, X, X, X, 0x104, X, X}},
    {CKA_ALWAYS_SENSITIVE, {0x104, X, 0x104, 0x104, 0x104, 0x104, X, X, X, X, 0x104, X, X}},
    {CKA_KEY_GEN_MECHANISM, {N, N, N, N, N, N, N, N, N, N, N, X, X}},
    {CKA_MODIFIABLE, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
    {CKA_EC_PARAMS, {A | 8, X, X, X, 0x10106, N, X, X, 0x20107, X, X, X, X}},
    {CKA_EC_POINT, {0x20104, X, X, X, X, N, X, X, 0x20104, X, X, X, X}},
    {CKA_SECONDARY_AUTH, {N, X, N, N, N, N, X, X, X, X, X, X, X}},
    {CKA_AUTH_PIN_FLAGS, {N, X, N, N, N, N, X, X, X, X, X, X, X}},
    {CKA_ALWAYS_AUTHENTICATE, {5, X, 5, 5, 5, 5, X, X, X, X, X, X, X}},
    {CKA_KALVEX_QUALIFIED_OBJECT, {N, X, N, N, N, N, X, X, X, X, X, N, X}},
};

// Linear search that returns the first match, so a second row for the same type would never be
// used. The pointer refers to the constant table and stays valid.
const Row *findRow(CK_ATTRIBUTE_TYPE type)
{
    for (const Row &row : kRows)
        if (row.type == type) return &row;
    return nullptr;
}

// For an RSA private key, 0x01010100, the category is 0x010100 and the algorithm is 1.
std::uint32_t categoryOf(std::uint32_t code) { return code & 0x00FFFFFF; }
std::uint32_t algorithmOf(std::uint32_t code) { return code >> 24; }

// The table column of a class code. Codes that name a key category but no
// algorithm (a search for any private or public key) use the column of no
// class, whose aliases stand for every class.
Column columnOf(std::uint32_t code)
{
    if (code == P15_CLASS_ANY) return NoClass;
    if ((code & 0xFFFF) == 0x0600) return Data;
    // Only the low two bytes count here, so the general 0x00000200 and the X.509 code 0x01000200
    // share a column.
    if ((code & 0xFFFF) == 0x0200) return Certificate;
    if ((code & 0xFFFF) != 0x0100) return NoClass;
    const std::uint32_t algorithm = algorithmOf(code);
    switch (categoryOf(code)) {
    // The algorithm byte plays no part for secret keys.
    case P15_CLASS_SECRET_KEY: return Secret;
    case P15_CLASS_PRIVATE_KEY:
        switch (algorithm) {
        case P15_ALG_RSA: return RsaPrivate;
        case P15_ALG_DSA: return DsaPrivate;
        case P15_ALG_EC: return EcPrivate;
        case P15_ALG_DH:
        // KEA keys share the DH columns; KeyTypeOfCode and KeyGenMechanismOfCode still tell the
        // two apart.
        case P15_ALG_KEA: return DhPrivate;
        default: return NoClass;
        }
    case P15_CLASS_PUBLIC_KEY:
        switch (algorithm) {
        case P15_ALG_RSA: return RsaPublic;
        case P15_ALG_DSA: return DsaPublic;
        case P15_ALG_EC: return EcPublic;
        case P15_ALG_DH:
        case P15_ALG_KEA: return DhPublic;
        default: return NoClass;
        }
    // The code says "key" but names none of the three categories. 0x01000100 has an algorithm and
    // gives KeyOnly, while 0x00000100 has none and gives NoClass.
    default: return algorithm ? KeyOnly : NoClass;
    }
}

}  // namespace

// The low two bytes decide first, and only keys need the third byte. A bare key code such as
// 0x00000100 has no single object class and is unavailable, as is P15_CLASS_ANY.
CK_OBJECT_CLASS ObjectClassOfCode(std::uint32_t code)
{
    switch (code & 0xFFFF) {
    case 0x0100:
        switch (categoryOf(code)) {
        case P15_CLASS_PRIVATE_KEY: return CKO_PRIVATE_KEY;
        case P15_CLASS_PUBLIC_KEY: return CKO_PUBLIC_KEY;
        case P15_CLASS_SECRET_KEY: return CKO_SECRET_KEY;
        default: return CK_UNAVAILABLE_INFORMATION;
        }
    case 0x0200: return CKO_CERTIFICATE;
    case 0x0600: return CKO_DATA;
    default: return CK_UNAVAILABLE_INFORMATION;
    }
}

CK_KEY_TYPE KeyTypeOfCode(std::uint32_t code)
{
    if ((code & 0xFFFF) != 0x0100) return CK_UNAVAILABLE_INFORMATION;
    const std::uint32_t category = categoryOf(code);
    // Answered before the algorithm is looked at, so a secret key has a type even with a zero top
    // byte.
    if (category == P15_CLASS_SECRET_KEY) return CKK_GENERIC_SECRET;
    if (category != P15_CLASS_PRIVATE_KEY && category != P15_CLASS_PUBLIC_KEY) return CK_UNAVAILABLE_INFORMATION;
    switch (algorithmOf(code)) {
    case P15_ALG_RSA: return CKK_RSA;
    case P15_ALG_DSA: return CKK_DSA;
    case P15_ALG_DH: return CKK_X9_42_DH;
    case P15_ALG_EC: return CKK_EC;
    case P15_ALG_KEA: return CKK_KEA;
    default: return CK_UNAVAILABLE_INFORMATION;
    }
}

CK_MECHANISM_TYPE KeyGenMechanismOfCode(std::uint32_t code, std::uint32_t accessFlags)
{
    // 16 is the bit that FlagBitOfAttribute gives for CKA_LOCAL. Without it the key was not
    // generated on the card and has no mechanism to report.
    if ((accessFlags & 16) == 0 || (code & 0xFFFF) != 0x0100) return CK_UNAVAILABLE_INFORMATION;
    switch (algorithmOf(code)) {
    case P15_ALG_RSA: return CKM_RSA_PKCS_KEY_PAIR_GEN;
    case P15_ALG_DSA: return CKM_DSA_KEY_PAIR_GEN;
    case P15_ALG_DH: return CKM_DH_PKCS_KEY_PAIR_GEN;
    case P15_ALG_EC: return CKM_EC_KEY_PAIR_GEN;
    case P15_ALG_KEA: return CKM_KEA_KEY_PAIR_GEN;
    default: return CK_UNAVAILABLE_INFORMATION;
    }
}

// The key codes returned here have a zero algorithm byte. Until P15KeyClass adds one,
// MapAttributeType treats private and public keys as having no class and may answer with aliases.
// The failure value 0 equals P15_CLASS_ANY, so check for it before using the result as a pattern.
std::uint32_t ClassCodeOfObjectClass(CK_OBJECT_CLASS objectClass)
{
    switch (objectClass) {
    case CKO_DATA: return P15_CLASS_DATA;
    case CKO_CERTIFICATE: return P15_CLASS_CERTIFICATE;
    case CKO_PUBLIC_KEY: return P15_CLASS_PUBLIC_KEY;
    case CKO_PRIVATE_KEY: return P15_CLASS_PRIVATE_KEY;
    case CKO_SECRET_KEY: return P15_CLASS_SECRET_KEY;
    default: return 0;
    }
}

bool IsKnownAttributeType(CK_ATTRIBUTE_TYPE type) { return findRow(type) != nullptr; }

// The bits belong to separate flags attributes, which is why the same number comes back for
// several types: 1 is CKA_PRIVATE in attribute 3, CKA_SENSITIVE in 0x104 and CKA_ENCRYPT in 0x102.
// A bit means something only together with the number from MapAttributeType. A sensitive, never
// extractable key has 1 | 8 = 9 in 0x104.
std::uint32_t FlagBitOfAttribute(CK_ATTRIBUTE_TYPE type)
{
    switch (type) {
    case CKA_PRIVATE: return 1;
    case CKA_MODIFIABLE: return 2;
    case CKA_SENSITIVE: return 1;
    case CKA_EXTRACTABLE: return 2;
    case CKA_ALWAYS_SENSITIVE: return 4;
    case CKA_NEVER_EXTRACTABLE: return 8;
    case CKA_LOCAL: return 16;
    case CKA_ENCRYPT: return 1;
    case CKA_DECRYPT: return 2;
    case CKA_SIGN: return 4;
    case CKA_SIGN_RECOVER: return 8;
    case CKA_WRAP: return 16;
    case CKA_UNWRAP: return 32;
    case CKA_VERIFY: return 64;
    case CKA_VERIFY_RECOVER: return 128;
    case CKA_DERIVE: return 256;
    default: return 0;
    }
}

std::int32_t MapAttributeType(std::uint32_t classCode, CK_ATTRIBUTE_TYPE type)
{
    const Row *row = findRow(type);
    // An unknown type gets the same answer as one that is not valid for the class;
    // IsKnownAttributeType separates the two. CKA_VALUE gives 0x10103 for the EC private key code
    // 0x04010100, but the alias 0xFF000002 for 0x00010100, which lacks the algorithm.
    return row ? row->column[columnOf(classCode)] : X;
}
