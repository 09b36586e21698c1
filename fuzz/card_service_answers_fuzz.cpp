// The signing program's reading of the card service's answers: the HTTP
// answer from outside (over a memory transport) to either operation turned
// into the availability, the admin PIN or the user's error text. Every
// outcome is a result or a std::runtime_error with a non-empty UTF-8 text;
// a PIN read must lie within the input. The first byte picks the operation.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "card_service_fuzz.h"
#include "fuzz_support.h"
#include "src/qtgui/cardserviceconnector.h"
#include "src/remote/soapruntime.h"

using namespace CardService;

namespace {

bool isUtf8Text(const char *text) {
    const std::string bytes(text);
    return !bytes.empty() && QString::fromStdString(bytes).toStdString() == bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!CardServiceFuzzInput::accepted(size)) return 0;
    CardServiceFuzzInput fuzz(data, size);
    const std::string &input = fuzz.input;
    CardEndpointSoapBindingProxy &proxy = fuzz.proxy;
    remote::SoapMemoryTransport transport(input);
    transport.attach(proxy.soap);
    const std::string transportError = fuzz.selector & 2 ? "transport text" : "";
    try {
        if (fuzz.selector & 1) {
            const QString pin = CardServiceConnector::callGetAdminPin(proxy, "http://card.fuzz:80/ws/card",
                                                                      QStringLiteral("1234"), QByteArray("signed"),
                                                                      &transportError);
            FUZZ_CHECK(static_cast<std::size_t>(pin.toUtf8().size()) <= input.size());
        } else {
            FUZZ_CHECK(CardServiceConnector::callCheckAdminPinAvailable(proxy, "http://card.fuzz:80/ws/card",
                                                                        QByteArray("\x30\x00", 2),
                                                                        QStringLiteral("1234"), &transportError));
        }
    } catch (const std::runtime_error &e) {
        FUZZ_CHECK(isUtf8Text(e.what()));
    }
    return 0;
}
