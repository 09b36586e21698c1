#include "src/src/netmgr_tls.h"

#include "src/quenzellibs/abs_socket.h"
#include "src/src/networkmanager.h"
#include "src/tls/tls_socket.h"

QUENZELLIBS::Abs_Socket *NetworkManager::newTlsSocket() {
    throw QUENZELLIBS::abs_tls_exception("Brak biblioteki TLS");
}

std::string tlsAlertText(int level, int description) {
    return std::to_string(level) + "/" + std::to_string(description);
}
