// PKCS#11 templates translated into PKCS#15 attribute lists (creation,
// search, key-pair generation) and the lists read back into templates.
// Input: a class octet (an index into the class codes below) and a
// mechanism octet, then entries of a type octet (an index into the table
// below, 0xFF: four octets of raw type follow) and a length octet (0xFF: no
// value pointer, the next octet the length), then that many value octets.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/attributemap.h"

namespace {

// Turns the input into one PKCS#11 template and feeds it to the list builders for creation,
// reading, search and key-pair generation. The list built for creation is also read back in two
// passes, lengths first and then values, and the passes must agree. The other lists just have to
// be built, apart from one lookup in each key-pair list after a successful split. Every builder
// shares the same entries, whose values stay owned by Input until the end of the run.
const CK_ATTRIBUTE_TYPE types[] = {
    CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_LABEL, CKA_APPLICATION, CKA_VALUE, CKA_OBJECT_ID,
    CKA_CERTIFICATE_TYPE, CKA_ISSUER, CKA_SERIAL_NUMBER, CKA_TRUSTED, CKA_KEY_TYPE, CKA_SUBJECT, CKA_ID,
    CKA_SENSITIVE, CKA_ENCRYPT, CKA_DECRYPT, CKA_WRAP, CKA_UNWRAP, CKA_SIGN, CKA_SIGN_RECOVER, CKA_VERIFY,
    CKA_VERIFY_RECOVER, CKA_DERIVE, CKA_START_DATE, CKA_END_DATE, CKA_MODULUS, CKA_MODULUS_BITS,
    CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1, CKA_COEFFICIENT, CKA_PRIME, CKA_SUBPRIME, CKA_BASE,
    CKA_VALUE_LEN, CKA_EXTRACTABLE, CKA_LOCAL, CKA_NEVER_EXTRACTABLE, CKA_ALWAYS_SENSITIVE,
    CKA_KEY_GEN_MECHANISM, CKA_MODIFIABLE, CKA_EC_PARAMS, CKA_EC_POINT, CKA_SECONDARY_AUTH,
    CKA_ALWAYS_AUTHENTICATE, CKA_KALVEX_QUALIFIED_OBJECT,
};

// Picked by the first octet modulo the table size of 19: octet 20 selects index 1, which is 0x600.
const std::uint32_t classes[] = {
    0, 0x600, 0x01000600, 0x200, 0x01000200, 0x00010100, 0x00020100, 0x00030100, 0x01010100, 0x02010100,
    0x03010100, 0x04010100, 0x05010100, 0x01020100, 0x02020100, 0x04020100, 0x0F030100, 0x01000100, 0x01000700,
};

// The last entry is not a key-pair generation mechanism, so the split is also tried with one that
// does not fit.
const CK_MECHANISM_TYPE mechanisms[] = {
    CKM_RSA_PKCS_KEY_PAIR_GEN, CKM_EC_KEY_PAIR_GEN, CKM_DSA_KEY_PAIR_GEN, CKM_DH_PKCS_KEY_PAIR_GEN,
    CKM_X9_42_DH_KEY_PAIR_GEN, CKM_KEA_KEY_PAIR_GEN, CKM_RSA_X9_31_KEY_PAIR_GEN, CKM_RSA_PKCS,
};

// Entries with a value point into the arrays owned by values, so both vectors have to be kept
// together.
struct Input {
    std::vector<CK_ATTRIBUTE> entries;
    std::vector<std::unique_ptr<std::uint8_t[]>> values;
};

void parse(const std::uint8_t *data, std::size_t size, Input &in)
{
    std::size_t pos = 0;
    while (pos + 2 <= size && in.entries.size() < 32) {
        CK_ATTRIBUTE entry{0, nullptr, 0};
        const std::uint8_t typeCode = data[pos++];
        // If fewer than four octets follow, 0xFF is not an escape but a plain index into the
        // table.
        if (typeCode == 0xFF && pos + 4 <= size) {
            entry.type = CK_ULONG(data[pos]) << 24 | CK_ULONG(data[pos + 1]) << 16 | CK_ULONG(data[pos + 2]) << 8 |
                         data[pos + 3];
            pos += 4;
        } else {
            entry.type = types[typeCode % (sizeof types / sizeof types[0])];
        }
        // Reached with nothing left when a raw type took the last octets; the unfinished entry is
        // discarded.
        if (pos >= size) break;
        std::uint8_t length = data[pos++];
        const bool noValue = length == 0xFF;
        if (noValue) {
            // The entry claims a length but has no pointer; the claim can be as high as 255, while
            // a real value ends at 254.
            length = pos < size ? data[pos++] : 0;
        } else {
            // The remainder is smaller than length here, so it fits the octet: a length of 200
            // with 5 octets left becomes 5.
            if (pos + length > size) length = static_cast<std::uint8_t>(size - pos);
            auto value = std::make_unique<std::uint8_t[]>(length ? length : 1);
            std::memcpy(value.get(), data + pos, length);
            pos += length;
            // An empty value still gets a non-null pointer, thanks to the one-octet minimum above,
            // so null marks just the entries sent without a value.
            entry.pValue = value.get();
            in.values.push_back(std::move(value));
        }
        entry.ulValueLen = length;
        in.entries.push_back(entry);
    }
}

// Reads every attribute of the template back from `list`: first the lengths,
// then into buffers of those lengths.
void readBack(std::uint32_t classCode, const SCPkcs15ObjectAttributeList &list, const Input &in)
{
    // Of the copied entries only the types are kept; clearing pointer and length makes the first
    // call a pure length query.
    std::vector<CK_ATTRIBUTE> out(in.entries);
    for (CK_ATTRIBUTE &a : out) {
        a.pValue = nullptr;
        a.ulValueLen = 0;
    }
    CopyAttributesOut(classCode, list, out.data(), out.size());
    std::vector<std::vector<std::uint8_t>> buffers(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].ulValueLen == CK_UNAVAILABLE_INFORMATION) continue;
        // Bounds the reported length before it decides the size of an allocation.
        FUZZ_CHECK(out[i].ulValueLen < (1u << 20));
        // The extra octet keeps the pointer non-null for an empty attribute, so the second call
        // sees a real buffer. ulValueLen still holds the reported length, one less than the
        // allocation.
        buffers[i].resize(out[i].ulValueLen + 1);
        out[i].pValue = buffers[i].data();
    }
    const CK_RV rv = CopyAttributesOut(classCode, list, out.data(), out.size());
    // The buffers have the lengths just reported for the same list, so this code would mean the
    // two passes disagree.
    FUZZ_CHECK(rv != CKR_BUFFER_TOO_SMALL);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i].pValue && out[i].ulValueLen != CK_UNAVAILABLE_INFORMATION)
            FUZZ_CHECK(out[i].ulValueLen < buffers[i].size());
    MarkUnknownAttributes(out.data(), out.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) return 0;
    const std::uint32_t classCode = classes[data[0] % (sizeof classes / sizeof classes[0])];
    const CK_MECHANISM_TYPE mechanism = mechanisms[data[1] % (sizeof mechanisms / sizeof mechanisms[0])];
    Input in;
    parse(data + 2, size - 2, in);
    CK_ATTRIBUTE *templ = in.entries.empty() ? nullptr : in.entries.data();
    const CK_ULONG count = in.entries.size();

    SCPkcs15ObjectAttributeList created;
    // Only this list, built with the flag set, is read back; the one built without it is not
    // examined.
    BuildAttributeList(classCode, true, templ, count, created);
    readBack(classCode, created, in);

    SCPkcs15ObjectAttributeList reading;
    BuildAttributeList(classCode, false, templ, count, reading);

    SCPkcs15ObjectAttributeList search;
    BuildSearchList(templ, count, search);

    // One template serves as both halves of a key pair: 5 entries split into 2 and 3, a single
    // entry into 0 and 1. Without entries both pointers are null and both counts 0.
    const CK_ULONG half = count / 2;
    SCPkcs15ObjectAttributeList privateList, publicList;
    if (SplitKeyPairTemplates(mechanism, templ, half, templ ? templ + half : nullptr, count - half, privateList,
                              publicList) == CKR_OK) {
        // A successful split must leave an entry 1 in both lists, whatever the template held; a
        // refused one is not looked at.
        FUZZ_CHECK(privateList.Find(1) != nullptr);
        FUZZ_CHECK(publicList.Find(1) != nullptr);
    }
    return 0;
}
