// IAS-ECC headers as a card returns them (FCPs from SELECT, SDOs from GET
// DATA, possibly inside 4D and 70 wrappers). The last input octet holds the
// options (bits 0-3 the operation whose access condition is asked, bit 4
// the header also serving as a security environment of the profile, bit 5
// an edit of the SDO's parts, bit 6 an access template applied), the octet
// before it the value the edits and the template use; the rest is the header.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_tlv.h"
#include "libutils/src/vidid.h"

namespace {

bool within(const std::uint8_t *p, std::size_t n, const SCFileHeader &header) {
    std::uint32_t length = 0;
    const std::uint8_t *content = header.GetContent(&length);
    return p != nullptr && content != nullptr && p >= content && n <= length &&
           static_cast<std::size_t>(p - content) <= length - n;
}

// Whether the content is a chain of complete objects.
bool wellFormed(const SCFileHeader &header) {
    std::uint32_t length = 0;
    const std::uint8_t *content = header.GetContent(&length);
    for (std::size_t pos = 0; pos < length;) {
        const std::size_t n = berMeasureTlv20(content + pos, length - pos, nullptr, nullptr, nullptr, nullptr);
        if (n == 0) return false;
        pos += n;
    }
    return true;
}

void readSdo(const SCFileHeader_IAS &header) {
    std::uint32_t tag = 0, length = 0;
    if (const std::uint8_t *body = header.GetSdoBody(&tag, &length)) {
        FUZZ_CHECK(within(body, length, header) || length == 0);
        FUZZ_CHECK(header.GetSdoClass() == (tag & ~0x7Fu) && tag >= 0xBF8000 && tag <= 0xBFFFFF);
    }
    if (const std::uint8_t *part = header.GetSdoHeaderPart(&length))
        FUZZ_CHECK(within(part, length, header) || length == 0);
    if (const std::uint8_t *part = header.GetSdoDataPart(&length))
        FUZZ_CHECK(within(part, length, header) || length == 0);
    for (std::uint32_t t : {0x80u, 0x81u, 0xA1u, 0x9Au})
        if (const std::uint8_t *value = header.FindInSdoHeader(t, &length))
            FUZZ_CHECK(within(value, length, header) || length == 0);
    for (std::uint32_t t : {0x80u, 0x81u, 0x86u, 0xA4u})
        if (const std::uint8_t *value = header.FindInSdoData(t, &length))
            FUZZ_CHECK(within(value, length, header) || length == 0);
    std::uint16_t rulesLength = 0;
    if (const std::uint8_t *rules = header.GetSecurityAttributes(&rulesLength))
        FUZZ_CHECK(within(rules, rulesLength, header) || rulesLength == 0);
    header.GetFileType();
    header.GetFileSize();
    header.IsKeyFile();
    FUZZ_CHECK(header.GetLifeCycle() == SC_LIFE_CYCLE_ACTIVATED);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size) {
    if (size < 2 || size > 0x10000) return 0;
    const std::uint8_t options = input[size - 1];
    const std::uint8_t value = input[size - 2];
    // Exactly the header on the heap, so that any read past it is caught.
    const std::vector<std::uint8_t> bytes(input, input + size - 2);

    SCFileHeader_IAS header;
    FUZZ_CHECK(header.Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == SC_OK);
    readSdo(header);

    SCCardProfile profile;
    SCFileHeader_IAS known;
    FUZZ_CHECK(known.BuildPinEnvironment(0x01, 0x00, 0x00, 1));
    profile.SecurityEnvironments().AddTail(known.Clone());
    if ((options & 0x10) != 0)
        if (SCFileHeader *own = header.Clone()) profile.SecurityEnvironments().AddTail(own);
    profile.SetRef(SC_PD_USER_PIN, 0x01);
    profile.SetRef(SC_PD_SO_PIN, value);

    SCAccessCondition list(options & 0x0F);
    const ScStatus rv = header.GetAccessCondition(&list, &profile);
    FUZZ_CHECK(rv == SC_OK || rv == SC_W_INVALID_FILEHDR_FORMAT || rv == SC_E_NO_MEMORY);
    if (rv != SC_OK) FUZZ_CHECK(list.GetCount() == 0);
    SCFileHeader_IAS::EnvironmentOfReference(static_cast<std::uint16_t>(0xC000 | value), &profile);
    SCFileHeader_IAS::ReferenceOfCondition(value, &profile);

    // Edits keep well-formed content well formed and the SDO readable.
    if ((options & 0x20) != 0 && wellFormed(header)) {
        const std::uint8_t data[2] = {value, 0x5A};
        if (header.SetInSdoHeader(0x9A, data, 1)) FUZZ_CHECK(wellFormed(header));
        if (header.SetInSdoData(0x81, data, 2)) FUZZ_CHECK(wellFormed(header));
        readSdo(header);
    }
    if ((options & 0x40) != 0) {
        const std::uint64_t accessTemplate = (options & 0x80) != 0 ? 0x80000000u | value : value;
        try {
            header.ApplyAccessTemplate(accessTemplate, &profile);
        } catch (const VididException &) {
            // The qualified-profile templates are refused this way.
        }
        header.ApplySdoAccessTemplate(accessTemplate, &profile);
        readSdo(header);
    }
    return 0;
}
