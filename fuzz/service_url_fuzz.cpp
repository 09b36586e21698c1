// Service addresses rewritten for the SOAP runtime: an address is left as
// it is or becomes a plain "http://" address at most four bytes longer,
// and rewriting that again changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "src/remote/serviceurl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::string address = input;
    remote::parseServiceUrl(address);
    if (address == input) return 0;
    FUZZ_CHECK(address.rfind("http://", 0) == 0);
    FUZZ_CHECK(address.size() <= input.size() + 4);
    FUZZ_CHECK(address.find(' ') == std::string::npos);
    std::string again = address;
    remote::parseServiceUrl(again);
    FUZZ_CHECK(again == address);
    return 0;
}
