#include "src/config/srvdsc.h"

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"

SrvDsc::SrvDsc(const ServerEntry &entry) { setFromConfig(entry); }

SrvDsc::SrvDsc(const SrvDsc &other) { *this = other; }

SrvDsc::~SrvDsc() { laSecureZero(password.data(), password.size()); }

SrvDsc &SrvDsc::operator=(const SrvDsc &other) {
    if (this == &other) return *this;
    type = other.type;
    caDnHash = other.caDnHash;
    caDnDer = other.caDnDer;
    name = other.name;
    protocol = other.protocol;
    host = other.host;
    port = other.port;
    user = other.user;
    password = other.password;
    path = other.path;
    reserved = other.reserved;
    periodSeconds = other.periodSeconds;
    winAuth = other.winAuth;
    rootDn = other.rootDn;
    scope = other.scope;
    filter = other.filter;
    attributes = other.attributes;
    caName = const_cast<DistinguishedName &>(other.caName);
    return *this;
}

void SrvDsc::setFromConfig(const ServerEntry &entry) {
    attributes.clear();
    name = entry.name;
    type = entry.type;
    user = entry.user;
    password = entry.password;
    reserved = entry.reserved;
    periodSeconds = entry.periodSeconds;
    winAuth = entry.winAuth;
    if (!entry.caDn.empty()) {
        DistinguishedName parsed;
        stringToDistinguishedName(entry.caDn, parsed);
        setCaName(parsed);
    }
    std::string rest;
    parseUrl(entry.url, entry.type, protocol, host, port, rest);
    switch (protocol) {
    case PROTO_FTP: path = rest; break;
    case PROTO_HTTP:
    case PROTO_HTTP_DAT:
    case PROTO_HTTPS: host = entry.url; break;
    case PROTO_LDAP: parseLdapUrl(entry.url, rest, rootDn, scope, attributes, filter); break;
    default: break;
    }
}

void SrvDsc::setCaName(DistinguishedName &name) {
    caName = name;
    computeDnHash(caName, caDnHash);
    if (caName.encode(caDnDer) <= 0) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawna nazwa CA serwera");
}

void SrvDsc::clearCaName() {
    caName.clear();
    caDnHash.clear();
    caDnDer.clear();
}

void computeDnHash(DistinguishedName &name, std::vector<std::uint8_t> &out) {
    DistinguishedName copy;
    copy = name;
    if (!copy.canonicalize()) throw OrvApiException(EORV_API_INV_PAR, "Niepoprawna nazwa CA serwera");
    copy.digest(1, out);
}
