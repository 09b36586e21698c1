// Attribute values from any bytes: every getter of the value's store type
// answers without fault, a value compares equal to itself, and an element
// read from the bytes gives its contents and its DER, which decodes again
// to the same octets.

#include <cstring>

#include "fuzz_support.h"
#include "libasn/asnany.h"
#include "libpkcs15/objectattr.h"

namespace {

using fuzz::Bytes;
using Attr = SCPkcs15ObjectAttribute;

// One attribute type of each store type, and one outside the table.
constexpr std::int32_t kTypes[] = {0x00000281, 0x00000004, 0x00000002, 0x00000003, 0x00000001,
                                   0x01010103, 0x00000103, 0x00000203, 0x00000106};

void readEveryWay(const Attr &attribute) {
    std::uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    bool flag = false;
    switch (attribute.GetStoreType()) {
        case Attr::integer:
        case Attr::bigint: {
            attribute.GetInt(a);
            std::uint32_t length = 0;
            const std::uint8_t *p = attribute.GetBigInt(length);
            FUZZ_CHECK(length == 0 || (p && p[0] != 0));
            break;
        }
        case Attr::flags: attribute.GetFlags(&a, &b); break;
        case Attr::boolean: FUZZ_CHECK(attribute.GetBool(flag)); break;
        case Attr::date:
            if (attribute.GetDate(&a, &b, &c, &d, &e, &f, &g)) FUZZ_CHECK(b >= 1 && b <= 12 && c >= 1 && d < 24);
            break;
        case Attr::asnder: {
            ASNany element(TAG_ANY);
            const int r = attribute.GetAsnDer(element);
            FUZZ_CHECK(r == 0 || r == -2 || r == -3);
            break;
        }
        default: break;
    }
}

void checkElement(const Bytes &input) {
    ASNany element(TAG_ANY);
    if (element.readFrom(input, 0) <= 0) return;
    Attr der(0x00000203);
    FUZZ_CHECK(der.SetAsn(element));
    ASNany decoded(TAG_ANY);
    FUZZ_CHECK(der.GetAsnDer(decoded) == 0);
    FUZZ_CHECK(fuzz::encodeChecked(decoded) == fuzz::encodeChecked(element));

    Attr contents(0x00000004);
    FUZZ_CHECK(contents.SetAsnContent(element));
    std::uint32_t length = 0;
    const std::uint8_t *value = contents.GetValue(length);
    FUZZ_CHECK(length == static_cast<std::uint32_t>(element.contentLen));
    FUZZ_CHECK(length == 0 || std::memcmp(value, element.contentData(), length) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const std::int32_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const Bytes input(data + 1, data + size);
    const std::size_t half = input.size() / 2;

    Attr first(type);
    Attr second(type);
    FUZZ_CHECK(first.SetData(input.data(), static_cast<std::uint32_t>(half)));
    FUZZ_CHECK(second.SetData(input.data() + half, static_cast<std::uint32_t>(input.size() - half)));
    readEveryWay(first);
    readEveryWay(second);
    // A value matches itself, except dates that are none, flags that are
    // not 8 bytes and object classes that are no 32-bit number.
    std::uint32_t number = 0;
    const bool comparable = (first.GetStoreType() != Attr::date ||
                             first.GetDate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) &&
                            (first.GetStoreType() != Attr::flags || first.GetFlags(nullptr, nullptr)) &&
                            (type != 0x00000001 || first.GetInt(number));
    if (comparable) FUZZ_CHECK(first.Compare(first, true) == 0);
    first.Compare(second, true);
    second.Compare(first, false);
    first.CompareBytes(second);
    first.CompareFlags(second);

    checkElement(input);
    return 0;
}
