/*
 * Wipes the password before its text is given up: on destruction, in clear, and in assign, which
 * clears the record before taking the new values.
 */
#include "src/remote/remoteproxy.h"

#include "labasic/lasecure.h"

RemoteProxy::~RemoteProxy() { laSecureZero(password.data(), password.size()); }

void RemoteProxy::clear() {
    host.clear();
    port = 0;
    user.clear();
    laSecureWipe(password);
}

void RemoteProxy::assign(const std::string &newHost, std::int32_t newPort, const std::string &newUser,
                         const std::string &newPassword) {
    clear();
    host = newHost;
    port = newPort;
    user = newUser;
    password = newPassword;
}
