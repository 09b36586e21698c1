// The remote signature client of this build: it keeps what it is given and
// has no transport to sign with.

#include "src/remote/zveraclient.h"

void ZVeraClient::setProxy(const std::string &host, std::int32_t port, const std::string &user,
                           const std::string &password) {
    settings_.proxy.assign(host, port, user, password);
}

void ZVeraClient::setUrl(const std::string &url) { settings_.url = url; }

int ZVeraClient::sign(ZVeraSignResult &, const char *, int, const std::string &) { return kConnectionFailed; }
