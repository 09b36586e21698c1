#pragma once

#include <cstdint>
#include <string>

// A proxy as the remote-service clients take it: empty texts and port 0
// without one. The password is wiped when the record goes.
struct RemoteProxy {
    RemoteProxy() = default;
    RemoteProxy(const RemoteProxy &) = default;
    RemoteProxy &operator=(const RemoteProxy &) = default;
    ~RemoteProxy();
    // Empties every field, the password wiped.
    void clear();
    // Replaces every field.
    void assign(const std::string &host, std::int32_t port, const std::string &user, const std::string &password);

    std::string host;
    std::int32_t port = 0;
    std::string user;
    std::string password;
};
