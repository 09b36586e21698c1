// The seal connector of this build: it keeps what it is given and has no
// transport to sign with.

#include "src/remote/jpeltserviceconnector.h"

void JPeltServiceConnector::init(ORVctx *accountCtx, const std::string &address, const RemoteProxy &proxy) {
    accountCtx_ = accountCtx;
    address_ = address;
    proxy_ = proxy;
}

void JPeltServiceConnector::setConnectTimeout(std::int32_t value) { connectTimeout_ = value; }

void JPeltServiceConnector::setProxy(const std::string &host, std::int32_t port, const std::string &user,
                                     const std::string &password) {
    proxy_.assign(host, port, user, password);
}

int JPeltServiceConnector::sign(std::string &, const std::string &, const std::string &, const std::uint8_t *, int) {
    return kNoTransport;
}

bool JPeltServiceConnector::translateResult(int, int &) const { return false; }
