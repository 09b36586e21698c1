// Document names from signed files (XML reference URIs, ASiC entry names):
// a name taken as a file name is one plain component whatever the decoding
// gives, and decoding never grows the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "src/qtgui/referencename.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view uri(reinterpret_cast<const char *>(data), size);
    std::string name;
    const bool plain = referenceDocumentName(uri, name);
    FUZZ_CHECK(name.size() <= size);
    FUZZ_CHECK(name == percentDecoded(uri));
    if (plain) {
        FUZZ_CHECK(!name.empty() && name != "." && name != "..");
        FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
        FUZZ_CHECK(name.find('\0') == std::string::npos);
    }
    return 0;
}
