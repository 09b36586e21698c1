#pragma once

// Configured servers of a profile: their types and protocols, the stored
// entry, and the URL grammar a server descriptor is built from. Every
// failure is an OrvApiException with EORV_API_INV_PAR.

#include <cstdint>
#include <string>
#include <vector>

#include "labasic/lasecure.h"

class UniversalConfMgr;

enum SrvType : std::int32_t {
    SRV_CRT = 1,
    SRV_CRL = 2,
    SRV_DAT = 3,
    SRV_OCSP = 4,
    SRV_ARCH = 5,
};

enum SrvProto : std::int32_t {
    PROTO_DC = 1,
    PROTO_FTP = 2,
    PROTO_HTTP = 3,
    PROTO_HTTP_DAT = 4,
    PROTO_LDAP = 5,
    PROTO_HTTPS = 6,
};

// One server of a profile as it is configured.
struct ServerEntry {
    std::string url;
    std::string name;
    std::string caDn;  // UTF-8 text of the CA's name; may be empty
    std::int32_t type = 0;
    std::string user;
    std::string password;
    std::int32_t reserved = 0;
    std::int32_t periodSeconds = 0;
    std::int32_t caDnUtf8 = 1;  // 0: the stored CADN is in the ANSI code page
    std::int32_t winAuth = 0;
    bool passInClear = false;  // the password came from the clear-text value

    // The entry stored under the key path `key` (ending with a backslash)
    // with its sequence number; false when the values do not form an entry.
    bool read(UniversalConfMgr &tree, const std::string &key, std::int32_t &sequence);
    // Stores the entry under `profilePath` + "SRV\" + name + "\".
    void write(UniversalConfMgr &tree, const std::string &profilePath, std::int32_t sequence) const;

    ~ServerEntry() { laSecureZero(password.data(), password.size()); }
};

// Refresh period of a server type: 18000 certificates, 3600 CRLs, else 0.
std::int32_t defaultPeriodSeconds(std::int32_t type);
// "CRT", "CRL", "DAT", "OCSP", "ARCH".
std::string serverTypeName(std::int32_t type);
std::int32_t defaultPort(std::int32_t protocol);

// Splits `url` into protocol, host, port and the rest after host and port.
void parseUrl(const std::string &url, std::int32_t type, std::int32_t &protocol, std::string &host,
              std::int32_t &port, std::string &rest);
// A decimal port in 1..65535, blanks around it allowed.
bool parsePort(const std::string &text, std::int32_t &port);
// The LDAP part "/rootDN?attributes?scope?filter" of `url`.
void parseLdapUrl(const std::string &url, const std::string &rest, std::string &rootDn, std::int32_t &scope,
                  std::vector<std::string> &attributes, std::string &filter);
// 0 base (or empty), 1 one, 2 sub, in any case.
std::int32_t parseLdapScope(const std::string &url, std::string &scope);
// Replaces each %XX by its byte.
void decodePercentEscapes(std::string &text);
