#include "src/pkcs11/pkcs11impl/token/mechanisms.h"

#include <cstring>
#include <initializer_list>

namespace {

constexpr CK_ULONG kNone = CK_UNAVAILABLE_INFORMATION;

struct Range {
    CK_MECHANISM_TYPE first;
    CK_MECHANISM_TYPE last;
};

struct Mapping {
    CK_ULONG result;
    std::initializer_list<Range> mechanisms;
};

bool inRanges(CK_MECHANISM_TYPE type, std::initializer_list<Range> ranges)
{
    for (const Range &r : ranges)
        if (type >= r.first && type <= r.last) return true;
    return false;
}

CK_ULONG lookup(CK_MECHANISM_TYPE type, std::initializer_list<Mapping> table)
{
    for (const Mapping &m : table)
        if (inRanges(type, m.mechanisms)) return m.result;
    return kNone;
}

}  // namespace

CK_MECHANISM_TYPE DigestOfMechanism(CK_MECHANISM_TYPE type, const void *parameter, CK_ULONG parameterLength)
{
    if (type == CKM_RSA_PKCS_OAEP || type == CKM_RSA_PKCS_PSS) {
        const CK_ULONG expected =
            type == CKM_RSA_PKCS_OAEP ? sizeof(CK_RSA_PKCS_OAEP_PARAMS) : sizeof(CK_RSA_PKCS_PSS_PARAMS);
        if (!parameter || parameterLength != expected) return kNone;
        // hashAlg leads both structures.
        CK_MECHANISM_TYPE hashAlg;
        std::memcpy(&hashAlg, parameter, sizeof hashAlg);
        return hashAlg;
    }
    return lookup(type, {
        {CKM_MD2, {{0x4, 0x4}, {0x200, 0x202}, {0x391, 0x391}, {0x3A0, 0x3A0}}},
        {CKM_MD5, {{0x5, 0x5}, {0x210, 0x212}, {0x380, 0x380}, {0x390, 0x390}, {0x3A1, 0x3A4}}},
        {CKM_SHA_1, {{0x6, 0x6}, {0xC, 0xC}, {0xE, 0xE}, {0x12, 0x12}, {0x220, 0x222}, {0x381, 0x381},
                     {0x392, 0x392}, {0x3A5, 0x3AB}, {0x1042, 0x1042}}},
        {CKM_RIPEMD128, {{0x7, 0x7}, {0x230, 0x232}}},
        {CKM_RIPEMD160, {{0x8, 0x8}, {0x240, 0x242}}},
        {CKM_SHA256, {{0x40, 0x40}, {0x43, 0x43}, {0x250, 0x252}, {0x393, 0x393}}},
        {CKM_SHA384, {{0x41, 0x41}, {0x44, 0x44}, {0x260, 0x262}, {0x394, 0x394}}},
        {CKM_SHA512, {{0x42, 0x42}, {0x45, 0x45}, {0x270, 0x272}, {0x395, 0x395}}},
        {0x1070, {{0x1070, 0x1070}}},
    });
}

CK_KEY_TYPE KeyTypeOfMechanism(CK_MECHANISM_TYPE type)
{
    return lookup(type, {
        {CKK_RSA, {{0x0, 0xE}, {0x40, 0x45}, {0x401, 0x401}}},
        {CKK_DSA, {{0x10, 0x12}, {0x2000, 0x2000}}},
        {CKK_DH, {{0x20, 0x21}, {0x2001, 0x2001}}},
        {CKK_EC, {{0x1040, 0x1042}, {0x1050, 0x1052}}},
        {CKK_X9_42_DH, {{0x30, 0x33}}},
        {CKK_KEA, {{0x1010, 0x1011}}},
        {CKK_GENERIC_SECRET, {{0x350, 0x350}}},
        {CKK_RC2, {{0x100, 0x105}, {0x3AA, 0x3AB}}},
        {CKK_RC4, {{0x110, 0x111}, {0x3A6, 0x3A7}}},
        {CKK_DES, {{0x120, 0x125}, {0x3A0, 0x3A1}, {0x400, 0x400}, {0x1100, 0x1101}}},
        {CKK_DES2, {{0x130, 0x130}, {0x3A9, 0x3A9}}},
        {CKK_DES3, {{0x131, 0x136}, {0x3A8, 0x3A8}, {0x1102, 0x1103}}},
        {CKK_CAST, {{0x300, 0x305}, {0x3A2, 0x3A2}}},
        {CKK_CAST3, {{0x310, 0x315}, {0x3A3, 0x3A3}}},
        {CKK_CAST128, {{0x320, 0x325}, {0x3A4, 0x3A5}}},
        {CKK_RC5, {{0x330, 0x335}}},
        {CKK_IDEA, {{0x340, 0x345}}},
        {CKK_SKIPJACK, {{0x1000, 0x100A}}},
        {CKK_BATON, {{0x1030, 0x1036}}},
        {CKK_JUNIPER, {{0x1060, 0x1065}}},
        {CKK_CDMF, {{0x140, 0x145}}},
        {CKK_AES, {{0x1080, 0x1085}, {0x1104, 0x1105}}},
        {CKK_BLOWFISH, {{0x1090, 0x1091}}},
        {CKK_TWOFISH, {{0x1092, 0x1093}}},
    });
}

bool IsGenerationMechanism(CK_MECHANISM_TYPE type, bool *isKeyPair)
{
    const bool pair = inRanges(type, {{0x0, 0x0}, {0xA, 0xA}, {0x10, 0x10}, {0x20, 0x20}, {0x30, 0x30},
                                      {0x1010, 0x1010}, {0x1040, 0x1040}});
    const bool other = inRanges(type, {{0x100, 0x100}, {0x110, 0x110}, {0x120, 0x120}, {0x130, 0x131},
                                       {0x140, 0x140}, {0x300, 0x300}, {0x310, 0x310}, {0x320, 0x320},
                                       {0x330, 0x330}, {0x340, 0x340}, {0x350, 0x350}, {0x370, 0x370},
                                       {0x374, 0x374}, {0x3D0, 0x3D0}, {0x1000, 0x1000}, {0x1030, 0x1030},
                                       {0x1060, 0x1060}, {0x1080, 0x1080}, {0x1090, 0x1090},
                                       {0x1092, 0x1092}, {0x2000, 0x2002}});
    if (isKeyPair) *isKeyPair = pair;
    return pair || other;
}
