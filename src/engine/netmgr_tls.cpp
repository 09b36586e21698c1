/*
 * Makes the network manager's TLS sockets and turns TLS alerts into text. The socket factory is
 * built at the first request and kept in tlsFactory, so its suites, versions and certificate
 * setting carry over to later sockets.
 */
#include "src/engine/netmgr_tls.h"

#include <cstdint>
#include <iterator>
#include <memory>

#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tls_flat.h"
#include "src/engine/tls_socket.h"
#include "src/quenzellibs/abs_socket.h"

namespace {

// The suites of the manager's HTTPS requests, most preferred first.
constexpr std::uint32_t kHttpsSuites[] = {0x000A, 0x0016, 0x002F, 0x0035, 0xFF33, 0xC014, 0xC013,
                                          0xC023, 0xC024, 0xC027, 0xC028, 0x003C, 0x003D, 0x0067,
                                          0x006B, 0xC02B, 0xC02C, 0xC030, 0xC02F, 0x1301, 0x1302};

}  // namespace

QUENZELLIBS::Abs_Socket *NetworkManager::newTlsSocket() {
    if (!tlsFactory) {
        auto factory = std::make_unique<QUENZELLIBS::Tls_Socket_Factory>(
            ctx_, QUENZELLIBS::TLS_SIDE_CLIENT, kHttpsSuites, static_cast<int>(std::size(kHttpsSuites)), false);
        // TLS 1.0 and 1.1 are deprecated (RFC 8996): neither offered nor accepted.
        factory->setVersions(false, false, true, true);
        // The user certificate is looked at once, while the factory is being built.
        if (!ctx_->userCertificate) factory->setAllowEmptyUserCert(true);
        tlsFactory = std::move(factory);
    }
    return tlsFactory->create();
}

std::string tlsAlertText(int level, int description) {
    char *text = nullptr;
    int length = 0;
    tlsGetAlertText(level, description, &text, &length);
    // Copied by length before the buffer is freed; a null or empty text gives an empty string,
    // which mapHttpError appends like any other.
    std::string out = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    tlsFreeBuffer(text, length);
    return out;
}
