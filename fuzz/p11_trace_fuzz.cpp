// The call trace's template renderer on any attribute array, nested
// templates included, and the value renderer on each attribute alone (the
// card manager's attribute view shows every value, key material included). The input is read as a little program: a count, then
// per attribute a type selector, a length mode and the value bytes; a
// template-kind attribute may hold a further array built the same way.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "fuzz_support.h"
#include "app/pkcs11_format.h"

namespace {

const CK_ATTRIBUTE_TYPE kTypes[] = {
    CKA_CLASS,         CKA_VALUE,           CKA_LABEL,          CKA_START_DATE,
    CKA_TOKEN,         CKA_MODULUS_BITS,    CKA_KEY_TYPE,       CKA_WRAP_TEMPLATE,
    CKA_UNWRAP_TEMPLATE, CKA_ALLOWED_MECHANISMS, CKA_AUTH_PIN_FLAGS, CKA_PRIVATE_EXPONENT,
    CKA_KALVEX_SYSAUTH_KEY, CKA_OTP_FORMAT, 0xCE536351UL,       CKA_KALVEX_QUENZEL_TOKEN,
};

class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    const std::uint8_t *take(std::size_t &n)
    {
        n = std::min(n, m_size - m_at);
        const std::uint8_t *p = m_data + m_at;
        m_at += n;
        return p;
    }
    bool done() const { return m_at >= m_size; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

struct Arena {
    std::deque<std::vector<CK_ATTRIBUTE>> arrays;
    std::deque<std::vector<std::uint8_t>> values;
};

std::vector<CK_ATTRIBUTE> &build(Reader &in, Arena &arena, int depth)
{
    std::vector<CK_ATTRIBUTE> &out = arena.arrays.emplace_back();
    const std::size_t count = in.byte() % 9;
    for (std::size_t i = 0; i < count && !in.done(); ++i) {
        const std::uint8_t selector = in.byte();
        CK_ATTRIBUTE attribute{};
        attribute.type = selector < 0xF0 ? kTypes[selector % std::size(kTypes)]
                                         : (CK_ATTRIBUTE_TYPE(in.byte()) << 24) | in.byte();
        const std::uint8_t mode = in.byte();
        const bool nested = (mode & 0xC0) == 0x40 && depth < 9;
        if (nested) {
            std::vector<CK_ATTRIBUTE> &inner = build(in, arena, depth + 1);
            attribute.pValue = inner.data();
            attribute.ulValueLen = inner.size() * sizeof(CK_ATTRIBUTE) + (mode & 1);
            if (attribute.ulValueLen > inner.size() * sizeof(CK_ATTRIBUTE))
                attribute.pValue = nullptr;  // an odd length is shown, never read past
        } else {
            std::size_t n = mode & 0x3F;
            const std::uint8_t *bytes = in.take(n);
            std::vector<std::uint8_t> &value = arena.values.emplace_back(bytes, bytes + n);
            attribute.pValue = (mode & 0x80) != 0 ? nullptr : value.data();
            attribute.ulValueLen = (mode & 0xC0) == 0xC0 ? CK_UNAVAILABLE_INFORMATION : value.size();
            // A template's value is an attribute array by contract: raw bytes
            // that could pass for one are given without a pointer.
            if (AttributeKindOf(attribute.type) == AttributeKindTemplate && value.size() % sizeof(CK_ATTRIBUTE) == 0)
                attribute.pValue = nullptr;
        }
        out.push_back(attribute);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Reader in(data, size);
    Arena arena;
    const bool withValues = (in.byte() & 1) != 0;
    std::vector<CK_ATTRIBUTE> &attributes = build(in, arena, 0);

    const std::size_t needed = FormatTemplate(attributes.data(), attributes.size(), withValues, ", ", nullptr, 0);
    FUZZ_CHECK(needed >= 1);
    std::vector<char> text(needed + 1, '#');
    FUZZ_CHECK(FormatTemplate(attributes.data(), attributes.size(), withValues, ", ", text.data(), needed) == needed);
    FUZZ_CHECK(std::strlen(text.data()) == needed - 1);
    FUZZ_CHECK(text[needed] == '#');
    // Too small a buffer stays untouched.
    std::vector<char> small(needed, '#');
    FUZZ_CHECK(FormatTemplate(attributes.data(), attributes.size(), withValues, ", ", small.data(), needed - 1) == needed);
    FUZZ_CHECK(small[0] == '#');

    for (const CK_ATTRIBUTE &attribute : attributes) {
        const std::size_t valueNeeded = FormatAttributeValue(attribute, nullptr, 0);
        FUZZ_CHECK(valueNeeded >= 1);
        std::vector<char> value(valueNeeded + 1, '#');
        FUZZ_CHECK(FormatAttributeValue(attribute, value.data(), valueNeeded) == valueNeeded);
        FUZZ_CHECK(std::strlen(value.data()) == valueNeeded - 1);
        FUZZ_CHECK(value[valueNeeded] == '#');
    }
    return 0;
}
