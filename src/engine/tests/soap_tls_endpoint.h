#pragma once

// The python3 HTTPS peers and small tools of the SOAP transports' tests (the
// engine's SoapCryptCtx, the PKCS#11 module's SoapTlsTransport).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdsoap2.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace soaptlstest {

// A python3 script run on a free loopback port with TestPki's RSA server
// certificate: its arguments are the port, the certificate and the key
// (PEM files).
class PythonTlsPeer {
public:
    explicit PythonTlsPeer(const std::string &script) {
        std::ofstream(dir_.file("peer.py")) << script;
        const orvalis::test::OpensslCert &cert = tls_test::TestPki::get().rsaServer;
        peer_ = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"/usr/bin/python3", dir_.file("peer.py").string(), std::to_string(p),
                                                cert.certPem.string(), cert.keyPem.string()};
            },
            port_);
    }
    int port() const { return port_; }
    // The lines the script printed so far.
    std::vector<std::string> outputLines() const {
        std::vector<std::string> lines;
        std::istringstream out(peer_->out());
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        return lines;
    }
    // The request lines ("POST ...") printed so far.
    std::string requests() const {
        std::string lines;
        for (const std::string &line : outputLines())
            if (line.rfind("POST", 0) == 0) lines += line + "\n";
        return lines;
    }

private:
    orvalis::test::TempDir dir_;
    std::unique_ptr<orvalis::test::PeerProcess> peer_;
    int port_ = 0;
};

// How often `what` stands in `text`.
inline std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A socket connected to 127.0.0.1:`port`, or -1.
inline int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// The context's calls go through the HTTP proxy on 127.0.0.1:`port`.
inline void throughProxy(struct soap *soap, int port, const char *user, const char *password) {
    soap->proxy_host = "127.0.0.1";
    soap->proxy_port = port;
    soap->proxy_userid = user;
    soap->proxy_passwd = password;
}

}  // namespace soaptlstest
