#pragma once

// A configured server: certificate or CRL directory, OCSP responder or
// timestamp service.

#include <cstdint>
#include <string>
#include <vector>

struct SrvDsc {
    std::int32_t kind = 0;             // 1 certificates, 2 CRLs
    std::vector<std::int32_t> usages;  // 3 timestamp servers
    std::string name;
    std::string host;                  // host name or address of the service
    std::string user;
    std::string password;
    std::string extra;
    std::int32_t protocol = 0;         // 5 LDAP
    std::int32_t port = 0;
    std::string searchBase;
    std::int32_t searchScope = 0;
    std::string filterTemplate;
    std::vector<std::string> attributes;
};
