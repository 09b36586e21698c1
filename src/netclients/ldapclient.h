#pragma once

// Certificate and CRL searches in LDAP directories, over OpenLDAP's libldap.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/dn.h"
#include "src/config/srvdsc.h"
#include "src/quenzellibs/abs_connection.h"

class LdapClient {
public:
    // Seconds; 0 or less waits for the connection without limit.
    explicit LdapClient(int connectTimeoutSeconds) : connectTimeout(connectTimeoutSeconds) {}

    // The paged search with `filter`, or the server's filter when none is
    // given; `timeLimit` in seconds. The values that decode as certificates
    // are appended to `results`.
    int searchCertificatesByFilter(const SrvDsc &server, const std::optional<std::string> &filter,
                                   ASNsequenceList<SignedCertificate> &results,
                                   std::optional<int> timeLimit = std::nullopt);
    // The simple search with the server's filter template expanded with `name`.
    int searchCertificatesByName(const SrvDsc &server, DistinguishedName &name,
                                 ASNsequenceList<SignedCertificate> &results);
    // The simple search with the template expanded with the server's CA name;
    // 16 when nothing decodes as a CRL.
    int searchCrls(const SrvDsc &server, ASNsequenceList<SignedCertRevList> &results);

    // Each variable ("$cn" ...) of `filterTemplate` whose attribute `name`
    // holds is replaced by the attribute's escaped value.
    static std::string expandFilterTemplate(const std::string &filterTemplate, DistinguishedName &name);
    // `text` as a value of a filter (RFC 4515): ( ) * \ and NUL become a
    // backslash and two hexadecimal digits.
    static std::string escapeForFilter(const std::string &text);
    // The first value of type `oid` in `name` as text escaped for a filter
    // (RFC 4515); empty when it cannot be converted.
    static std::string attributeValueForFilter(DistinguishedName &name, const std::string &oid);

    int connectTimeout;
    // The most bytes of values one search collects (a setting; the engine's
    // HTTP body limit).
    std::size_t maxDataSize = QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody;

private:
    using Values = std::vector<std::vector<std::uint8_t>>;
    int simpleSearch(const SrvDsc &server, const std::string &filter, Values &values);
    int pagedSearch(const SrvDsc &server, const std::optional<std::string> &filter,
                    std::optional<int> timeLimit, Values &values);
};
