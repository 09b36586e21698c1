#pragma once

// The pieces of an HTTP request that the network manager's GET and POST and
// the OCSP, time-stamp and key-archive posts share.

#include <cstdint>
#include <string>

#include "labasic/lasecure.h"

struct ORVctx;

namespace QUENZELLIBS {
class Abs_Socket;
class Http_Client;
}  // namespace QUENZELLIBS

struct HttpProxy {
    ~HttpProxy() { laSecureZero(password.data(), password.size()); }
    std::string host;
    std::int32_t port = 0;  // 0: no proxy
    std::string user;
    std::string password;
};

// The profile's proxy for `url`.
HttpProxy proxyFor(ORVctx *context, const std::string &url);

// The description of a proxy for the report and the log; the password only
// as "******" or "NULL".
std::string proxyText(const HttpProxy &proxy);

// A fresh client on `socket` with the manager's time-outs, and the proxy.
void prepareClient(ORVctx *context, QUENZELLIBS::Http_Client &client, QUENZELLIBS::Abs_Socket *socket,
                   const HttpProxy &proxy);

// The "E" entries of a failed request: client result, socket error and the
// client's error text when there is one.
void reportClientFailure(ORVctx *context, QUENZELLIBS::Http_Client &client, QUENZELLIBS::Abs_Socket &socket,
                         int result);
