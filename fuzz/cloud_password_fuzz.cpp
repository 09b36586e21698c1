// PASS values of the remote-token file from outside: decoding either gives
// a password or throws the runtime error, and any password comes back from
// its own encryption.

#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "src/cloudconfig/cloudpassword.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    try {
        (void)decryptCloudPassword(input);
    } catch (const std::runtime_error &) {
    }
    const std::string stored = encryptCloudPassword(input);
    FUZZ_CHECK(stored.find_first_of("\r\n\"\\") == std::string::npos);
    FUZZ_CHECK(decryptCloudPassword(stored) == input);
    return 0;
}
