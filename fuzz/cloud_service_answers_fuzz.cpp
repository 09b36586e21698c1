// Answers of the remote tokens' two services from outside, read by their
// managers over a memory transport. The first byte picks the operation
// (seal: login, signature, close; sign session: open, state, signature,
// close); the rest is the HTTP answer. Calls never throw, a failed call is
// never 0, and what comes back lies within the input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cloud/jpelt_service_manager.h"
#include "cloud/zvera_service_manager.h"
#include "fuzz_support.h"
#include "src/remote/soapruntime.h"
#include "stdsoap2.h"

using namespace quenzelcloud;

namespace {

void checkResult(RemoteServiceResult result) {
    FUZZ_CHECK(result == 0 || result == 1 || result == 2 || (result >= 4 && result <= 29) ||
               (result >= 30 && result <= 66 && result != 35));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const int operation = data[0] % 7;
    std::string text;
    std::vector<std::uint8_t> signature;
    RemoteServiceResult result;
    if (operation < 3) {
        static JPeltServiceManager seal(nullptr, "http://seal.fuzz/services/signService", {});
        remote::SoapMemoryTransport io(input);
        io.attach(seal.soapContext());
        if (operation == 0) {
            std::string password, session;
            result = seal.createSignSession("key", password, session, "", text);
            FUZZ_CHECK(session.size() <= input.size());
        } else if (operation == 1) {
            result = seal.sign("session", nullptr, std::vector<std::uint8_t>(32, 1), nullptr, signature, text);
            FUZZ_CHECK(result != 0 || !signature.empty());
        } else {
            result = seal.closeSignSession("session", text);
        }
    } else {
        static ZVeraServiceManager zvera(nullptr, "http://zvera.fuzz/ws/zVera", {});
        remote::SoapMemoryTransport io(input);
        io.attach(zvera.soapContext());
        if (operation == 3) {
            OpenSignSessionResult opened;
            result = zvera.openSignSession("device", "1234", nullptr, opened);
            FUZZ_CHECK(opened.sessionInternalId.size() <= input.size());
            text = opened.errorText;
        } else if (operation == 4) {
            SignSessionState state;
            result = zvera.getSignSession("internal", state);
            FUZZ_CHECK((state.status >= 0 && state.status <= 7));
            FUZZ_CHECK(state.sessionHsmId.size() <= input.size());
            text = state.errorText;
        } else if (operation == 5) {
            result = zvera.sign("hsm", std::vector<std::uint8_t>(32, 1), signature, text);
            FUZZ_CHECK(result != 0 || !signature.empty());
        } else {
            result = zvera.closeSignSession("hsm", text);
        }
    }
    checkResult(result);
    FUZZ_CHECK(signature.size() <= input.size());
    // An empty error entry of 9 bytes writes 10 characters.
    FUZZ_CHECK(text.size() <= 2 * input.size() + 64);
    return 0;
}
