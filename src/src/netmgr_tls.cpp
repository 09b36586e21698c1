#include "src/src/netmgr_tls.h"

#include "src/quenzellibs/abs_socket.h"
#include "src/src/networkmanager.h"
#include "src/tls/tls_flat.h"
#include "src/tls/tls_socket.h"

QUENZELLIBS::Abs_Socket *NetworkManager::newTlsSocket() {
    throw QUENZELLIBS::abs_tls_exception("Brak biblioteki TLS");
}

std::string tlsAlertText(int level, int description) {
    char *text = nullptr;
    int length = 0;
    tlsGetAlertText(level, description, &text, &length);
    std::string out = text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    tlsFreeBuffer(text, length);
    return out;
}
