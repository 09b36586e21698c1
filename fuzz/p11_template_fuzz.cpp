// Attribute templates through the object model's class checks, the object
// factory and the operations of the objects made. Input: three option
// octets (operation and class, version level, subtype), then entries of a
// type octet (an index into the table below, 0xFF: four octets of raw type
// follow) and a length octet: 0xFF unavailable with no value, 0xFE no value
// with the next octet as length, 0xFD a CK_ULONG of the next octet, else that
// many value octets.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "p11classcheck.h"
#include "p11object.h"

namespace {

// Builds an attribute template from the input octets and drives it through both class checks, the
// factory and, when an object comes out, that object's reading, matching, checking, copying and
// setting calls. Most results are judged by one rule: a code from the object model's internal
// range must not come back. The template's entries point into buffers held by the same Input,
// which therefore has to outlive the last read. Table indices are taken modulo the table size, so
// adding an entry changes what existing inputs select.
const CK_ATTRIBUTE_TYPE types[] = {
    CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_LABEL, CKA_MODIFIABLE, CKA_COPYABLE, CKA_KEY_TYPE, CKA_ID,
    CKA_START_DATE, CKA_END_DATE, CKA_DERIVE, CKA_LOCAL, CKA_KEY_GEN_MECHANISM, CKA_ALLOWED_MECHANISMS,
    CKA_SUBJECT, CKA_SENSITIVE, CKA_DECRYPT, CKA_SIGN, CKA_EXTRACTABLE, CKA_ALWAYS_SENSITIVE,
    CKA_NEVER_EXTRACTABLE, CKA_SECONDARY_AUTH, CKA_AUTH_PIN_FLAGS, CKA_ALWAYS_AUTHENTICATE,
    CKA_WRAP_WITH_TRUSTED, CKA_UNWRAP_TEMPLATE, CKA_ENCRYPT, CKA_VERIFY, CKA_WRAP, CKA_TRUSTED,
    CKA_WRAP_TEMPLATE, CKA_VALUE, CKA_VALUE_LEN, CKA_CHECK_VALUE, CKA_MODULUS, CKA_MODULUS_BITS,
    CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1, CKA_PRIME, CKA_SUBPRIME, CKA_BASE,
    CKA_PRIME_BITS, CKA_SUBPRIME_BITS, CKA_VALUE_BITS, CKA_EC_PARAMS, CKA_EC_POINT, CKA_APPLICATION,
    CKA_OBJECT_ID, CKA_CERTIFICATE_TYPE, CKA_CERTIFICATE_CATEGORY, CKA_ISSUER, CKA_SERIAL_NUMBER, CKA_URL,
    CKA_HASH_OF_SUBJECT_PUBLIC_KEY, CKA_HASH_OF_ISSUER_PUBLIC_KEY, CKA_NAME_HASH_ALGORITHM,
    CKA_HW_FEATURE_TYPE, CKA_HAS_RESET, CKA_PIXEL_X, CKA_MECHANISM_TYPE, CKA_KALVEX_SYSAUTH_KEY,
    CKA_KALVEX_SYSAUTH_KEY_DERIVATION_TYPE, CKA_KALVEX_NOT_ACTIVATED, CKA_KALVEX_QUALIFIED_OBJECT,
};

const CK_OBJECT_CLASS classes[] = {0, 1, 2, 3, 4, 5, 6, 7, CKO_NONE_YET, CKO_ANY, CKO_ANY_KEY, CKO_ANY_KEY_PAIR};
const CK_ULONG subtypes[] = {P11_NO_SUBTYPE, 0, 1, 2, 3, 4, 5, CKK_AES, CKK_DES3, CKK_GENERIC_SECRET,
                             CKK_ANY, CKK_ANY_SECRET, CKH_KALVEX_TOKEN_INFO, 0x20};
const CK_ULONG versions[] = {0, 0x209, 0x20A, 0x20B, 0x20C, 0x214, 0x21E, P11_VERSION_NEWEST};

// Both ends are included, so any code numbered between the two counts as internal as well.
bool internal(CK_RV rv) { return rv >= CKR_ATTRIBUTE_DIFFERENT && rv <= CKR_ATTRIBUTE_NOT_FOUND; }

// Each non-null pValue in entries borrows an array owned by values. When that vector grows it
// moves the unique_ptrs, not the arrays, so earlier entries stay valid.
struct Input {
    std::vector<CK_ATTRIBUTE> entries;
    std::vector<std::unique_ptr<std::uint8_t[]>> values;
};

void parse(const std::uint8_t *data, std::size_t size, Input &in) {
    std::size_t pos = 0;
    while (pos + 2 <= size && in.entries.size() < 64) {
        CK_ATTRIBUTE entry{0, nullptr, 0};
        std::uint8_t typeCode = data[pos++];
        // The raw type is read high octet first. With fewer than four octets left, 0xFF is used as
        // an ordinary table index instead.
        if (typeCode == 0xFF && pos + 4 <= size) {
            entry.type = CK_ULONG(data[pos]) << 24 | CK_ULONG(data[pos + 1]) << 16 | CK_ULONG(data[pos + 2]) << 8 |
                         data[pos + 3];
            pos += 4;
        } else {
            entry.type = types[typeCode % (sizeof types / sizeof types[0])];
        }
        // A raw type can use up the input: 0xFF and four octets with nothing behind them leave no
        // length octet, and the entry is dropped.
        if (pos >= size)
            break;
        std::uint8_t lengthCode = data[pos++];
        if (lengthCode == 0xFF) {
            entry.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        } else if (lengthCode == 0xFE) {
            entry.ulValueLen = pos < size ? data[pos++] : 0;
        } else {
            std::size_t length = lengthCode;
            CK_ULONG number = 0;
            const std::uint8_t *source = data + pos;
            if (lengthCode == 0xFD) {
                // The octet is widened to a CK_ULONG in host byte order, or 0 at the end of the
                // input. The source pointer then refers to this local, so the copy has to happen
                // before it goes out of scope.
                number = pos < size ? data[pos++] : 0;
                length = sizeof number;
                source = reinterpret_cast<const std::uint8_t *>(&number);
            } else {
                // pos cannot exceed size here, so the subtraction does not wrap. Length code 10
                // with 3 octets left gives a value of 3 octets.
                if (length > size - pos)
                    length = size - pos;
                pos += length;
            }
            auto value = std::make_unique<std::uint8_t[]>(length ? length : 1);
            std::memcpy(value.get(), source, length);
            // An empty value gets a null pointer, the same entry as 0xFE followed by 0. The
            // address must be taken before the move below empties the unique_ptr.
            entry.pValue = length ? value.get() : nullptr;
            entry.ulValueLen = length;
            in.values.push_back(std::move(value));
        }
        in.entries.push_back(entry);
    }
}

// A read template shaped like `templ`: buffers of the given lengths, none
// where the template had no value.
void readBack(CPkcs11Object &object, const std::vector<CK_ATTRIBUTE> &templ) {
    // The copied entries still point at the input's values; they get buffers of their own so that
    // reading does not overwrite the template used by later calls.
    std::vector<CK_ATTRIBUTE> read = templ;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    std::vector<CK_ULONG> given;
    for (CK_ATTRIBUTE &entry : read) {
        if (entry.ulValueLen == CK_UNAVAILABLE_INFORMATION || !entry.pValue)
            entry.pValue = nullptr;
        else {
            buffers.push_back(std::make_unique<std::uint8_t[]>(entry.ulValueLen ? entry.ulValueLen : 1));
            entry.pValue = buffers.back().get();
        }
        // The call below reports through ulValueLen, so the offered length is saved first for the
        // final comparison.
        given.push_back(entry.ulValueLen);
    }
    CK_RV rv = object.GetAttributeValue(read.data(), read.size());
    FUZZ_CHECK(!internal(rv));
    for (std::size_t i = 0; i < read.size(); ++i)
        if (read[i].pValue)
            FUZZ_CHECK(read[i].ulValueLen == CK_UNAVAILABLE_INFORMATION || read[i].ulValueLen <= given[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 3)
        return 0;
    // The low two bits pick the operation and the other six the class: 0x26 gives operation 2 and
    // index 9, CKO_ANY.
    CK_ULONG operation = data[0] & 3;
    CK_OBJECT_CLASS cls = classes[(data[0] >> 2) % (sizeof classes / sizeof classes[0])];
    // With eight versions the modulo depends on the low three bits alone, which leaves the top bit
    // free for the GetTemplate flag further down.
    CK_ULONG version = versions[data[1] % (sizeof versions / sizeof versions[0])];
    CK_ULONG subtype = subtypes[data[2] % (sizeof subtypes / sizeof subtypes[0])];
    Input in;
    parse(data + 3, size - 3, in);
    CK_ATTRIBUTE *templ = in.entries.empty() ? nullptr : in.entries.data();
    CK_ULONG count = in.entries.size();

    // The class comes from the option octet and may disagree with a CKA_CLASS entry in the
    // template.
    FUZZ_CHECK(!internal(CheckClassTemplate(templ, count, operation, cls, subtype, version)));
    FUZZ_CHECK(!internal(CheckStorageClassTemplate(templ, count, operation, cls, subtype, version)));

    CPkcs11Object *made = nullptr;
    CK_RV rv = CPkcs11Object::Create(templ, count, &made, version);
    FUZZ_CHECK(!internal(rv));
    FUZZ_CHECK((rv == CKR_OK) == (made != nullptr));
    if (!made)
        return 0;
    std::unique_ptr<CPkcs11Object> object(made);
    readBack(*object, in.entries);
    rv = object->Match(templ, count);
    // Narrower than internal(): a mismatch is an ordinary answer here, so CKR_ATTRIBUTE_DIFFERENT
    // passes.
    FUZZ_CHECK(rv != CKR_ATTRIBUTE_NOT_FOUND && rv != CKR_ATTRIBUTE_TYPE_UNSUPPORTED);
    FUZZ_CHECK(!internal(object->CheckTemplate(templ, count, operation)));
    CPkcs11Object *copy = nullptr;
    // Copied before SetAttributes and Reset run, so neither can influence what the copy holds.
    rv = object->Copy(templ, count, &copy);
    FUZZ_CHECK(!internal(rv));
    std::unique_ptr<CPkcs11Object> copied(copy);
    if (copied)
        readBack(*copied, in.entries);
    FUZZ_CHECK(!internal(object->SetAttributes(templ, count)));
    CK_ATTRIBUTE *all = nullptr;
    CK_ULONG allCount = 0;
    FUZZ_CHECK(object->GetTemplate(&all, &allCount, (data[1] & 0x80) != 0, true) == CKR_OK);
    FUZZ_CHECK(allCount == object->GetAttributeCount());
    object->Reset();
    // An object that has been reset must still answer a read without an internal code.
    readBack(*object, in.entries);
    return 0;
}
