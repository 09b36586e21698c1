/*
 * Drives CheckClassTemplate through tables of attribute templates and compares its return code
 * with the one each row expects. A row fixes the object class, the subtype already known, the
 * operation and the version level, and carries a function that fills a fresh template; small
 * combinators assemble those functions from shared pieces. The tables are grouped by families of
 * object classes, and a last sweep over malformed and mismatched combinations looks just at the
 * range of the return code. Operations are written as plain numbers: 0 check, 1 modify, 2 create,
 * 3 generate.
 */
#include <gtest/gtest.h>

#include <functional>

#include "p11_test_template.h"
#include "p11classcheck.h"
#include "p11keys.h"
#include "p11otherobjects.h"

namespace {

// The caller knows no subtype, so rows that create a key, certificate or hardware feature name its
// type in the template; those that leave it out expect CKR_TEMPLATE_INCOMPLETE.
constexpr CK_ULONG NONE = P11_NO_SUBTYPE;
// Major * 256 + minor: 0x20C is the default level and 0x21E is 2.30. The pair lies on both sides
// of several thresholds, such as that of CKA_COPYABLE, which is a common attribute above 0x21D.
constexpr CK_ULONG V20C = 0x20C, V21E = 0x21E;

// The inputs of one call and its return code. The brace lists below follow the member order, and
// subtype, op and version share one type, so swapping them would compile unnoticed.
struct CheckCase {
    CK_OBJECT_CLASS cls;
    CK_ULONG subtype, op, version;
    std::function<void(TestTemplate &)> build;
    CK_RV expected;
};

// Builds a new template for each row, so no attribute leaks from one to the next. EXPECT_EQ lets
// the remaining rows run after a mismatch, and the message gives the zero-based row index because
// all rows are compared on the same source line.
void runChecks(const std::vector<CheckCase> &cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CheckCase &c = cases[i];
        TestTemplate t;
        c.build(t);
        // std::hex comes after the class and op, so those print in decimal and the level in hex:
        // 0x21E shows as 21e.
        EXPECT_EQ(CheckClassTemplate(t.data(), t.count(), c.op, c.cls, c.subtype, c.version), c.expected)
            << "case " << i << " (class " << c.cls << ", op " << c.op << ", level " << std::hex << c.version << ")";
    }
}

// Class and key type as a creation template names them.
std::function<void(TestTemplate &)> key(CK_OBJECT_CLASS cls, CK_KEY_TYPE type,
                                        std::function<void(TestTemplate &)> more = nullptr) {
    // Captures by copy, since the function runs later in runChecks, when the arguments are gone.
    // An empty std::function throws when called, hence the test of more.
    return [=](TestTemplate &t) {
        t.ulong(CKA_CLASS, cls).ulong(CKA_KEY_TYPE, type);
        if (more)
            more(t);
    };
}
// Gives each listed type the one-byte value "v". That suits rows about whether an attribute may or
// must be present; a number with a valid length needs ulong instead.
auto has(std::initializer_list<CK_ATTRIBUTE_TYPE> types) {
    // An initializer_list does not own its elements, which die with the calling expression; the
    // vector keeps them for the later call.
    std::vector<CK_ATTRIBUTE_TYPE> list(types);
    return [list](TestTemplate &t) {
        for (CK_ATTRIBUTE_TYPE type : list)
            t.bytes(type, "v");
    };
}
// Runs a before b, so the attributes of a come first in the array. The order would matter if both
// added the same type, as the first entry counts.
auto with(std::function<void(TestTemplate &)> a, std::function<void(TestTemplate &)> b) {
    return [=](TestTemplate &t) {
        a(t);
        b(t);
    };
}

// For an RSA private key, creation passes with the modulus and public exponent alone, while
// generation takes the public exponent but refuses key parts such as CKA_PRIME_1. Modification
// accepts the public exponent and refuses the modulus as read-only.
TEST(P11ClassCheckTest, PrivateKeyTable) {
    const CK_OBJECT_CLASS P = CKO_PRIVATE_KEY;
    auto rsa = has({CKA_MODULUS, CKA_PUBLIC_EXPONENT});
    // Level and operation both steer the code. CKA_SECONDARY_AUTH is accepted on creation at 0x20C
    // but is an invalid type at 0x21E; CKA_COPYABLE goes the other way on modification.
    // CKA_WRAP_WITH_TRUSTED is an invalid type at 0x20C and read-only when modified at 0x21E.
    // CKK_X9_42_DH is inconsistent at 0x20A and accepted at 0x20C. When the subtype is a group
    // code, the template's key type must fall in that group: CKK_RSA passes under
    // CKK_ANY_ASSYMETRIC and is inconsistent under CKK_ANY_SECRET.
    runChecks({
        {P, NONE, 2, V20C, key(P, CKK_RSA, rsa), CKR_OK},
        {P, NONE, 2, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_PRIVATE_KEY); }, CKR_TEMPLATE_INCOMPLETE},
        {P, NONE, 2, V20C, key(P, CKK_KEA, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_VALUE})),
         CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_AES), CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_RSA, [](TestTemplate &t) { t.boolean(CKA_ALWAYS_SENSITIVE, true); }),
         CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_RSA, [](TestTemplate &t) { t.boolean(CKA_LOCAL, true); }),
         CKR_ATTRIBUTE_READ_ONLY},
        {P, NONE, 2, V20C, key(P, CKK_RSA, [](TestTemplate &t) { t.ulong(CKA_KEY_GEN_MECHANISM, 0); }),
         CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_RSA, [](TestTemplate &t) { t.boolean(CKA_SECONDARY_AUTH, false); }), CKR_OK},
        {P, NONE, 2, V21E, key(P, CKK_RSA, [](TestTemplate &t) { t.boolean(CKA_SECONDARY_AUTH, false); }),
         CKR_ATTRIBUTE_TYPE_INVALID},
        {P, NONE, 0, V20C, key(P, CKK_RSA, [](TestTemplate &t) { t.boolean(CKA_WRAP_WITH_TRUSTED, false); }),
         CKR_ATTRIBUTE_TYPE_INVALID},
        {P, NONE, 0, V20C, key(P, CKK_RSA, [](TestTemplate &t) { t.boolean(CKA_KALVEX_QUALIFIED_OBJECT, true); }),
         CKR_OK},
        {P, CKK_RSA, 1, V20C, has({CKA_PUBLIC_EXPONENT}), CKR_OK},
        {P, CKK_RSA, 1, V20C, has({CKA_MODULUS}), CKR_ATTRIBUTE_READ_ONLY},
        {P, CKK_RSA, 1, V20C, has({CKA_LABEL, CKA_ID, CKA_SUBJECT}), CKR_OK},
        {P, CKK_RSA, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_TOKEN, true); }, CKR_ATTRIBUTE_READ_ONLY},
        {P, CKK_RSA, 1, V20C, [](TestTemplate &t) { t.ulong(CKA_KEY_TYPE, CKK_RSA); }, CKR_ATTRIBUTE_READ_ONLY},
        {P, CKK_RSA, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_ALWAYS_AUTHENTICATE, true); },
         CKR_ATTRIBUTE_READ_ONLY},
        {P, CKK_RSA, 1, V21E, [](TestTemplate &t) { t.boolean(CKA_WRAP_WITH_TRUSTED, true); },
         CKR_ATTRIBUTE_READ_ONLY},
        {P, CKK_RSA, 1, V21E, [](TestTemplate &t) { t.boolean(CKA_COPYABLE, true); }, CKR_OK},
        {P, CKK_RSA, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_COPYABLE, true); }, CKR_ATTRIBUTE_TYPE_INVALID},
        {P, CKK_RSA, 3, V20C, has({CKA_PUBLIC_EXPONENT}), CKR_OK},
        {P, CKK_RSA, 3, V20C, has({CKA_PRIME_1}), CKR_TEMPLATE_INCONSISTENT},
        {P, CKK_RSA, 3, V20C, key(P, CKK_EC), CKR_TEMPLATE_INCONSISTENT},
        {P, CKK_ANY_ASSYMETRIC, 3, V20C, key(P, CKK_RSA, has({CKA_MODULUS})), CKR_TEMPLATE_INCONSISTENT},
        {P, CKK_ANY_ASSYMETRIC, 3, V20C, key(P, CKK_RSA, has({CKA_PUBLIC_EXPONENT})), CKR_OK},
        {P, CKK_ANY_SECRET, 3, V20C, key(P, CKK_RSA), CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_DSA, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE})), CKR_TEMPLATE_INCOMPLETE},
        {P, NONE, 2, V20C, key(P, CKK_DSA, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_VALUE})), CKR_OK},
        {P, CKK_EC, 3, V20C, has({CKA_EC_PARAMS}), CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_EC, has({CKA_EC_PARAMS, CKA_VALUE})), CKR_OK},
        {P, NONE, 2, V20C, key(P, CKK_DH, with(has({CKA_PRIME, CKA_BASE, CKA_VALUE}),
                                               [](TestTemplate &t) { t.ulong(CKA_VALUE_BITS, 160); })),
         CKR_TEMPLATE_INCONSISTENT},
        {P, CKK_DH, 1, V20C, [](TestTemplate &t) { t.ulong(CKA_VALUE_BITS, 160); }, CKR_ATTRIBUTE_READ_ONLY},
        {P, NONE, 2, 0x20A, key(P, CKK_X9_42_DH, has({CKA_PRIME, CKA_BASE, CKA_VALUE})), CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_X9_42_DH, has({CKA_PRIME, CKA_BASE, CKA_VALUE})), CKR_OK},
        {P, CKK_X9_42_DH, 1, V20C, has({CKA_SUBPRIME}), CKR_OK},
    });
}

// Creation and generation want opposite RSA attributes. Creation needs the modulus and the
// exponent and refuses CKA_MODULUS_BITS; generation needs CKA_MODULUS_BITS and refuses the
// modulus, since the key does not exist yet.
TEST(P11ClassCheckTest, PublicKeyTable) {
    const CK_OBJECT_CLASS U = CKO_PUBLIC_KEY;
    // Four bytes are the wrong length for a number where CK_ULONG is eight bytes wide, so the row
    // expects CKR_ATTRIBUTE_VALUE_INVALID whatever the bytes hold.
    unsigned char four[4] = {0, 0, 8, 0};
    // A surplus attribute on generation yields different codes by key type: CKA_EC_POINT on an EC
    // key counts as incomplete, CKA_VALUE on a DSA key as inconsistent. An attribute foreign to
    // the key wins over a missing one: creating an EC key with CKA_VALUE and no CKA_EC_POINT gives
    // an invalid type, not an incomplete template. CKK_X9_42_DH needs CKA_SUBPRIME here, whereas
    // the private key is created without it.
    runChecks({
        {U, NONE, 2, V20C, key(U, CKK_RSA, has({CKA_MODULUS, CKA_PUBLIC_EXPONENT})), CKR_OK},
        {U, NONE, 2, V20C, key(U, CKK_RSA, has({CKA_MODULUS})), CKR_TEMPLATE_INCOMPLETE},
        {U, NONE, 2, V20C, key(U, CKK_RSA, with(has({CKA_MODULUS, CKA_PUBLIC_EXPONENT}),
                                                [](TestTemplate &t) { t.ulong(CKA_MODULUS_BITS, 2048); })),
         CKR_TEMPLATE_INCONSISTENT},
        {U, CKK_RSA, 3, V20C, has({CKA_PUBLIC_EXPONENT}), CKR_TEMPLATE_INCOMPLETE},
        {U, CKK_RSA, 3, V20C, [](TestTemplate &t) { t.ulong(CKA_MODULUS_BITS, 2048); }, CKR_OK},
        {U, CKK_RSA, 3, V20C, [&](TestTemplate &t) { t.raw(CKA_MODULUS_BITS, four, 4); },
         CKR_ATTRIBUTE_VALUE_INVALID},
        {U, CKK_RSA, 3, V20C, with([](TestTemplate &t) { t.ulong(CKA_MODULUS_BITS, 2048); }, has({CKA_MODULUS})),
         CKR_TEMPLATE_INCONSISTENT},
        {U, CKK_RSA, 1, V20C, has({CKA_PUBLIC_EXPONENT}), CKR_ATTRIBUTE_READ_ONLY},
        {U, CKK_RSA, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_TRUSTED, true); }, CKR_ATTRIBUTE_READ_ONLY},
        {U, CKK_RSA, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_VERIFY, false); }, CKR_OK},
        {U, CKK_RSA, 0, V20C, has({CKA_WRAP_TEMPLATE}), CKR_ATTRIBUTE_TYPE_INVALID},
        {U, CKK_RSA, 1, V21E, has({CKA_WRAP_TEMPLATE}), CKR_ATTRIBUTE_READ_ONLY},
        {U, CKK_RSA, 0, V20C, [](TestTemplate &t) { t.boolean(CKA_KALVEX_QUALIFIED_OBJECT, true); },
         CKR_ATTRIBUTE_TYPE_INVALID},
        {U, NONE, 2, V20C, key(U, CKK_EC, has({CKA_EC_PARAMS, CKA_EC_POINT})), CKR_OK},
        {U, NONE, 2, V20C, key(U, CKK_EC, has({CKA_EC_PARAMS})), CKR_TEMPLATE_INCOMPLETE},
        {U, NONE, 2, V20C, key(U, CKK_EC, has({CKA_EC_PARAMS, CKA_VALUE})), CKR_ATTRIBUTE_TYPE_INVALID},
        {U, CKK_EC, 1, V20C, has({CKA_EC_POINT}), CKR_ATTRIBUTE_READ_ONLY},
        {U, CKK_EC, 3, V20C, has({CKA_EC_PARAMS}), CKR_OK},
        {U, CKK_EC, 3, V20C, has({CKA_EC_PARAMS, CKA_EC_POINT}), CKR_TEMPLATE_INCOMPLETE},
        {U, CKK_EC, 3, V20C, has({}), CKR_TEMPLATE_INCOMPLETE},
        {U, CKK_DSA, 3, V20C, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE}), CKR_OK},
        {U, CKK_DSA, 3, V20C, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_VALUE}), CKR_TEMPLATE_INCONSISTENT},
        {U, CKK_DH, 3, V21E, has({CKA_PRIME, CKA_BASE}), CKR_OK},
        {U, CKK_X9_42_DH, 3, 0x20A, has({CKA_PRIME, CKA_BASE, CKA_SUBPRIME}), CKR_TEMPLATE_INCONSISTENT},
        {U, CKK_X9_42_DH, 3, V20C, has({CKA_PRIME, CKA_BASE}), CKR_TEMPLATE_INCOMPLETE},
        {U, NONE, 2, V20C, key(U, CKK_X9_42_DH, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE, CKA_VALUE})), CKR_OK},
    });
}

// CKA_VALUE_LEN decides many of these rows. AES takes 24 but not 20 or 40, and a value without the
// length is incomplete. For DES3 the type fixes the length, so even the right number, 24, is an
// invalid type.
TEST(P11ClassCheckTest, SecretKeyTable) {
    const CK_OBJECT_CLASS S = CKO_SECRET_KEY;
    // The inner lambda outlives the call, so n is captured by copy.
    auto len = [](CK_ULONG n) { return [n](TestTemplate &t) { t.ulong(CKA_VALUE_LEN, n); }; };
    // The limits differ by cipher: a length of 0 is refused for CKK_RC2 and accepted for CKK_RC5,
    // and CKK_BLOWFISH without a length gives CKR_ATTRIBUTE_VALUE_INVALID where AES gives
    // CKR_TEMPLATE_INCOMPLETE. For AES, generation accepts a length but not together with a value,
    // while modification accepts CKA_VALUE. Modifying CKA_CHECK_VALUE is an invalid type at 0x20C
    // and read-only at 0x21E.
    runChecks({
        {S, NONE, 2, V20C, key(S, CKK_AES, len(24)), CKR_OK},
        {S, NONE, 2, V20C, key(S, CKK_AES, len(20)), CKR_ATTRIBUTE_VALUE_INVALID},
        {S, NONE, 2, V20C, key(S, CKK_AES, len(40)), CKR_ATTRIBUTE_VALUE_INVALID},
        {S, NONE, 2, V20C, key(S, CKK_AES, has({CKA_VALUE})), CKR_TEMPLATE_INCOMPLETE},
        {S, NONE, 2, V20C, key(S, CKK_DES3, len(24)), CKR_ATTRIBUTE_TYPE_INVALID},
        {S, NONE, 2, V20C, key(S, CKK_DES3, has({CKA_VALUE})), CKR_OK},
        {S, NONE, 2, V20C, key(S, CKK_BLOWFISH, has({CKA_VALUE})), CKR_ATTRIBUTE_VALUE_INVALID},
        {S, NONE, 2, V20C, key(S, CKK_GENERIC_SECRET, len(1000)), CKR_OK},
        {S, NONE, 2, V20C, key(S, CKK_RC2, len(0)), CKR_ATTRIBUTE_VALUE_INVALID},
        {S, NONE, 2, V20C, key(S, CKK_RC5, len(0)), CKR_OK},
        {S, NONE, 2, V20C, key(S, CKK_RC4, len(256)), CKR_OK},
        {S, CKK_AES, 3, V20C, len(32), CKR_OK},
        {S, CKK_AES, 3, V20C, with(len(16), has({CKA_VALUE})), CKR_TEMPLATE_INCONSISTENT},
        {S, CKK_DES, 3, V20C, has({}), CKR_OK},
        {S, CKK_DES, 0, V20C, len(8), CKR_ATTRIBUTE_TYPE_INVALID},
        {S, CKK_AES, 1, V20C, has({CKA_VALUE}), CKR_OK},
        {S, CKK_AES, 1, V21E, has({CKA_CHECK_VALUE}), CKR_ATTRIBUTE_READ_ONLY},
        {S, CKK_AES, 1, V20C, has({CKA_CHECK_VALUE}), CKR_ATTRIBUTE_TYPE_INVALID},
        {S, CKK_AES, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_NEVER_EXTRACTABLE, true); },
         CKR_ATTRIBUTE_READ_ONLY},
        {S, CKK_AES, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_PRIVATE, true); }, CKR_ATTRIBUTE_READ_ONLY},
        {S, CKK_ANY_SECRET, 3, V20C, key(S, CKK_DES2), CKR_OK},
        {S, CKK_ANY_DES, 3, V20C, key(S, CKK_AES, len(16)), CKR_TEMPLATE_INCONSISTENT},
    });
}

// An X.509 certificate is created from its subject and value. At 0x21E a CKA_URL can stand in for
// the value, but then both public key hashes must come with it; the URL without them is
// incomplete.
TEST(P11ClassCheckTest, DataAndCertificateTable) {
    const CK_OBJECT_CLASS D = CKO_DATA, C = CKO_CERTIFICATE;
    // Calls more without testing for null, so each row must pass a function, if need be has({}).
    auto cert = [](CK_ULONG type, std::function<void(TestTemplate &)> more) {
        return [=](TestTemplate &t) {
            t.ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, type);
            more(t);
        };
    };
    // Two zero bytes would read as CKC_X_509, so it is the length that makes the row fail.
    unsigned char two[2] = {};
    // CKA_CLASS is read-only on modification even when it repeats the object's own class, and a
    // different class is inconsistent on a plain check. CKA_KALVEX_QUALIFIED_OBJECT is refused for
    // certificates at 0x20B and accepted at 0x20C, while a private key takes it at 0x20B already.
    // Modifying CKA_NAME_HASH_ALGORITHM depends on the subtype: an invalid type while the
    // certificate type is unknown, read-only once it is CKC_X_509.
    runChecks({
        {D, NONE, 2, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_DATA).bytes(CKA_OBJECT_ID, "o"); }, CKR_OK},
        {D, NONE, 2, 0x209, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_DATA).bytes(CKA_OBJECT_ID, "o"); },
         CKR_ATTRIBUTE_TYPE_INVALID},
        {D, NONE, 1, V20C, has({CKA_VALUE, CKA_APPLICATION}), CKR_OK},
        {D, NONE, 1, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_DATA); }, CKR_ATTRIBUTE_READ_ONLY},
        {D, NONE, 3, V20C, has({CKA_ID}), CKR_ATTRIBUTE_TYPE_INVALID},
        {D, NONE, 0, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_CERTIFICATE); }, CKR_TEMPLATE_INCONSISTENT},
        {C, NONE, 2, V20C, cert(CKC_X_509, has({CKA_SUBJECT, CKA_VALUE})), CKR_OK},
        {C, NONE, 2, V20C, cert(CKC_X_509, has({CKA_SUBJECT})), CKR_TEMPLATE_INCOMPLETE},
        {C, NONE, 2, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_CERTIFICATE).bytes(CKA_SUBJECT, "s").bytes(CKA_VALUE, "v"); },
         CKR_TEMPLATE_INCOMPLETE},
        {C, NONE, 2, V20C, cert(CKC_X_509_ATTR_CERT, has({CKA_VALUE})), CKR_TEMPLATE_INCONSISTENT},
        {C, NONE, 2, V20C, [&](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_CERTIFICATE).raw(CKA_CERTIFICATE_TYPE, two, 2); },
         CKR_ATTRIBUTE_VALUE_INVALID},
        {C, CKC_X_509, 1, V20C, has({CKA_ID, CKA_ISSUER, CKA_SERIAL_NUMBER}), CKR_OK},
        {C, CKC_X_509, 1, V20C, has({CKA_SUBJECT}), CKR_ATTRIBUTE_READ_ONLY},
        {C, CKC_X_509, 1, V20C, [](TestTemplate &t) { t.boolean(CKA_TRUSTED, true); }, CKR_ATTRIBUTE_READ_ONLY},
        {C, CKC_X_509, 1, V20C, [](TestTemplate &t) { t.ulong(CKA_CERTIFICATE_TYPE, 0); }, CKR_ATTRIBUTE_READ_ONLY},
        {C, CKC_X_509, 0, V20C, has({CKA_URL}), CKR_ATTRIBUTE_TYPE_INVALID},
        {C, CKC_X_509, 0, V20C, [](TestTemplate &t) { t.boolean(CKA_KALVEX_QUALIFIED_OBJECT, true); }, CKR_OK},
        {C, CKC_X_509, 0, 0x20B, [](TestTemplate &t) { t.boolean(CKA_KALVEX_QUALIFIED_OBJECT, true); },
         CKR_ATTRIBUTE_TYPE_INVALID},
        {CKO_PRIVATE_KEY, CKK_RSA, 0, 0x20B,
         [](TestTemplate &t) { t.boolean(CKA_KALVEX_QUALIFIED_OBJECT, true); }, CKR_OK},
        {C, CKC_X_509_ATTR_CERT, 0, V20C, has({}), CKR_TEMPLATE_INCONSISTENT},
        {C, NONE, 2, V21E, cert(CKC_X_509, has({CKA_SUBJECT, CKA_URL, CKA_HASH_OF_SUBJECT_PUBLIC_KEY,
                                                CKA_HASH_OF_ISSUER_PUBLIC_KEY})),
         CKR_OK},
        {C, NONE, 2, V21E, cert(CKC_X_509, has({CKA_SUBJECT, CKA_URL})), CKR_TEMPLATE_INCOMPLETE},
        {C, NONE, 1, V21E, [](TestTemplate &t) { t.ulong(CKA_NAME_HASH_ALGORITHM, CKM_SHA256); },
         CKR_ATTRIBUTE_TYPE_INVALID},
        {C, CKC_X_509, 1, V21E, [](TestTemplate &t) { t.ulong(CKA_NAME_HASH_ALGORITHM, CKM_SHA256); },
         CKR_ATTRIBUTE_READ_ONLY},
    });
}

// DSA domain parameters mirror the RSA public key: creation takes the actual values and refuses
// CKA_PRIME_BITS, generation requires the bit count and refuses CKA_PRIME. Mechanism objects are
// checked without a subtype, so their rows pass NONE.
TEST(P11ClassCheckTest, DomainFeatureAndMechanismTable) {
    const CK_OBJECT_CLASS P = CKO_DOMAIN_PARAMETERS, H = CKO_HW_FEATURE, M = CKO_MECHANISM;
    auto bits = [](TestTemplate &t) { t.ulong(CKA_PRIME_BITS, 1024); };
    // The feature type selects the valid attributes: CKA_PIXEL_X passes for CKH_USER_INTERFACE and
    // is an invalid type for CKH_CLOCK.
    auto feature = [](CK_HW_FEATURE_TYPE type, std::function<void(TestTemplate &)> more) {
        return [=](TestTemplate &t) {
            t.ulong(CKA_CLASS, CKO_HW_FEATURE).ulong(CKA_HW_FEATURE_TYPE, type);
            more(t);
        };
    };
    // DSA domain parameters and a clock are inconsistent at 0x20A and accepted at 0x20C; a
    // mechanism object is inconsistent at 0x20C and accepted at 0x21E. When a clock is modified,
    // naming its class is read-only, but naming another feature type is inconsistent. CKA_LOCAL
    // set to true gives CKR_ATTRIBUTE_VALUE_INVALID on creation here, where the private key table
    // expects CKR_ATTRIBUTE_READ_ONLY.
    runChecks({
        {P, NONE, 2, V20C, key(P, CKK_DSA, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE})), CKR_OK},
        {P, NONE, 2, V20C, key(P, CKK_DSA, with(has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE}), bits)),
         CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, key(P, CKK_DSA, with(has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE}),
                                                [](TestTemplate &t) { t.boolean(CKA_LOCAL, true); })),
         CKR_ATTRIBUTE_VALUE_INVALID},
        {P, NONE, 2, 0x20A, key(P, CKK_DSA, has({CKA_PRIME, CKA_SUBPRIME, CKA_BASE})), CKR_TEMPLATE_INCONSISTENT},
        {P, NONE, 2, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_DOMAIN_PARAMETERS); },
         CKR_TEMPLATE_INCOMPLETE},
        {P, NONE, 2, V20C, key(P, CKK_RSA), CKR_TEMPLATE_INCONSISTENT},
        {P, CKK_DSA, 3, V20C, bits, CKR_OK},
        {P, CKK_DSA, 3, V20C, has({}), CKR_TEMPLATE_INCOMPLETE},
        {P, CKK_DSA, 3, V20C, with(bits, has({CKA_PRIME})), CKR_TEMPLATE_INCONSISTENT},
        {P, CKK_DSA, 1, V20C, has({CKA_BASE}), CKR_ATTRIBUTE_READ_ONLY},
        {P, CKK_DH, 1, V20C, has({CKA_SUBPRIME}), CKR_ATTRIBUTE_TYPE_INVALID},
        {P, CKK_DH, 2, V21E, key(P, CKK_DH, has({CKA_PRIME, CKA_BASE})), CKR_OK},
        {P, CKK_X9_42_DH, 1, V20C, [](TestTemplate &t) { t.ulong(CKA_SUBPRIME_BITS, 160); },
         CKR_ATTRIBUTE_READ_ONLY},
        {P, CKK_X9_42_DH, 3, V20C, bits, CKR_OK},
        {H, NONE, 2, V20C, feature(CKH_CLOCK, has({CKA_VALUE})), CKR_OK},
        {H, NONE, 2, 0x20A, feature(CKH_CLOCK, has({})), CKR_TEMPLATE_INCONSISTENT},
        {H, NONE, 2, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_HW_FEATURE); }, CKR_TEMPLATE_INCOMPLETE},
        {H, NONE, 0, V20C, feature(CKH_USER_INTERFACE, [](TestTemplate &t) { t.ulong(CKA_PIXEL_X, 64); }), CKR_OK},
        {H, NONE, 0, V20C, feature(CKH_CLOCK, [](TestTemplate &t) { t.ulong(CKA_PIXEL_X, 64); }),
         CKR_ATTRIBUTE_TYPE_INVALID},
        {H, CKH_KALVEX_TOKEN_INFO, 1, V20C, has({CKA_KALVEX_SYSAUTH_KEY}), CKR_OK},
        {H, CKH_CLOCK, 1, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_HW_FEATURE); }, CKR_ATTRIBUTE_READ_ONLY},
        {H, CKH_CLOCK, 1, V21E, feature(CKH_MONOTONIC_COUNTER, has({})), CKR_TEMPLATE_INCONSISTENT},
        {M, NONE, 2, V20C, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_MECHANISM).ulong(CKA_MECHANISM_TYPE, 1); },
         CKR_TEMPLATE_INCONSISTENT},
        {M, NONE, 2, V21E, [](TestTemplate &t) { t.ulong(CKA_CLASS, CKO_MECHANISM).ulong(CKA_MECHANISM_TYPE, 1); },
         CKR_OK},
        {M, NONE, 1, V20C, [](TestTemplate &t) { t.ulong(CKA_MECHANISM_TYPE, 1); }, CKR_OK},
        {M, NONE, 0, V20C, has({CKA_VALUE}), CKR_ATTRIBUTE_TYPE_INVALID},
    });
}

// No module-internal code comes out of a class check, whatever the template.
TEST(P11ClassCheckTest, NoInternalCodes) {
    // The 13 classes, 11 subtypes, 4 templates, 4 operations and 2 levels give 4576 calls, many of
    // them with a subtype that makes no sense for the class.
    const CK_OBJECT_CLASS classes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, CKO_NONE_YET, CKO_ANY, CKO_ANY_KEY, CKO_ANY_KEY_PAIR};
    const CK_ULONG subtypes[] = {NONE, 0, 1, 2, 3, 4, 5, CKK_AES, CKK_ANY, CKK_ANY_SECRET, CKH_KALVEX_TOKEN_INFO};
    // The first template stays empty, so its data is null and its count 0. The last two hold a
    // one-byte key type or length where a CK_ULONG belongs, a length the typed getters refuse.
    std::vector<TestTemplate> templates(4);
    templates[1].bytes(CKA_LABEL, "l");
    templates[2].ulong(CKA_CLASS, CKO_PRIVATE_KEY).bytes(CKA_KEY_TYPE, "x");
    templates[3].ulong(CKA_CLASS, CKO_SECRET_KEY).ulong(CKA_KEY_TYPE, CKK_AES).bytes(CKA_VALUE_LEN, "x");
    for (TestTemplate &t : templates)
        for (CK_OBJECT_CLASS cls : classes)
            for (CK_ULONG subtype : subtypes)
                for (CK_ULONG op = 0; op <= 3; ++op)
                    for (CK_ULONG version : {V20C, V21E}) {
                        CK_RV rv = CheckClassTemplate(t.data(), t.count(), op, cls, subtype, version);
                        // The internal codes run from CKR_ATTRIBUTE_DIFFERENT to
                        // CKR_ATTRIBUTE_NOT_FOUND. The typed getters return the latter for an
                        // absent attribute, so a check must turn it into a standard code before it
                        // returns. Which standard code comes back is left open here.
                        EXPECT_TRUE(rv < CKR_ATTRIBUTE_DIFFERENT || rv > CKR_ATTRIBUTE_NOT_FOUND) << std::hex << rv;
                    }
}

} // namespace
