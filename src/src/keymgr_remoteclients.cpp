// The remote signature client and the seal connector of this build: they
// keep what they are given and have no transport to sign with.

#include "labasic/lasecure.h"
#include "src/src/remotesigning.h"

RemoteProxy::~RemoteProxy() { laSecureZero(password.data(), password.size()); }

void RemoteProxy::clear() {
    host.clear();
    port = 0;
    user.clear();
    laSecureZero(password.data(), password.size());
    password.clear();
}

namespace {

void store(RemoteProxy &proxy, const std::string &host, std::int32_t port, const std::string &user,
           const std::string &password) {
    proxy.clear();
    proxy.host = host;
    proxy.port = port;
    proxy.user = user;
    proxy.password = password;
}

}  // namespace

void ZVeraClient::setProxy(const std::string &host, std::int32_t port, const std::string &user,
                           const std::string &password) {
    store(settings_.proxy, host, port, user, password);
}

void ZVeraClient::setUrl(const std::string &url) { settings_.url = url; }

int ZVeraClient::sign(ZVeraSignResult &, const char *, int, const std::string &) { return kConnectionFailed; }

void JPeltServiceConnector::init(ORVctx *accountCtx, const std::string &address, const RemoteProxy &proxy) {
    accountCtx_ = accountCtx;
    address_ = address;
    proxy_ = proxy;
}

void JPeltServiceConnector::setConnectTimeout(std::int32_t value) { connectTimeout_ = value; }

void JPeltServiceConnector::setProxy(const std::string &host, std::int32_t port, const std::string &user,
                                     const std::string &password) {
    store(proxy_, host, port, user, password);
}

int JPeltServiceConnector::sign(std::string &, const std::string &, const std::string &, const std::uint8_t *, int) {
    return kNoTransport;
}

bool JPeltServiceConnector::translateResult(int, int &) const { return false; }
