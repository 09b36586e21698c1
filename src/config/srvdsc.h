#pragma once

// The server descriptor the network clients work from: a configured server
// with its URL taken apart and its CA's name parsed and hashed.

#include <cstdint>
#include <string>
#include <vector>

#include "libx509/dn.h"
#include "src/config/srvparams.h"

struct SrvDsc {
    SrvDsc() = default;
    // Throws as setFromConfig does.
    explicit SrvDsc(const ServerEntry &entry);
    SrvDsc(const SrvDsc &other);
    SrvDsc &operator=(const SrvDsc &other);
    ~SrvDsc();

    // Fills the descriptor from `entry`; a bad URL or CA name throws and
    // leaves it partly filled. Members the entry's protocol does not use keep
    // their values.
    void setFromConfig(const ServerEntry &entry);
    void setCaName(DistinguishedName &name);
    void clearCaName();

    std::int32_t type = 0;
    std::vector<std::uint8_t> caDnHash;  // computeDnHash of caName, or empty
    std::vector<std::uint8_t> caDnDer;   // DER of caName, or empty
    std::string name;
    std::int32_t protocol = 0;
    std::string host;  // the whole URL for HTTP and HTTPS
    std::int32_t port = 0;
    std::string user;
    std::string password;
    std::string path;  // FTP: from the slash after host and port
    std::int32_t reserved = 0;
    std::int32_t periodSeconds = 0;
    std::int32_t winAuth = 0;
    // LDAP only.
    std::string rootDn;
    std::int32_t scope = 0;  // 0 base, 1 one level, 2 subtree
    std::string filter;
    std::vector<std::string> attributes;
    DistinguishedName caName;
};

// SHA-1 of the DER of `name` with the values of each RDN in DER order.
void computeDnHash(DistinguishedName &name, std::vector<std::uint8_t> &out);
