// Texts from outside (file names, captions, certificate fields) as UTF-8:
// their UTF-16 form with invalid sequences replaced, and the XML element
// names made of them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "libutils/src/utfcodec.h"
#include "src/core/reportelement.h"
#include "src/misc/no_oop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string cText = text.c_str();  // up to the first zero byte

    const std::u16string wide = Utf8ToUnicode(text);
    FUZZ_CHECK(wide.size() <= cText.size());
    // Valid text within the Basic Multilingual Plane converts as the library's
    // strict converter does.
    std::u16string strict;
    if (utf8ToWide(cText.data(), static_cast<std::int32_t>(cText.size()), strict)) FUZZ_CHECK(strict == wide);

    std::string name;
    reportElementName(name, text.c_str());
    FUZZ_CHECK(name.size() <= cText.size());
    for (char c : name)
        FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '_');
    return 0;
}
