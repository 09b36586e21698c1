// CRL retrieval: by issuer through the CRL cache, the CA's CRL servers and
// the trusted lists' supply points, and by address; one download per server
// record over the binary protocol, FTP, HTTP(S) or LDAP.

#include <cctype>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "libasn/asnbool.h"
#include "libasn/asnoids.h"
#include "libutils/src/logger.h"
#include "libutils/src/strutil.h"
#include "libutils/src/vidid.h"
#include "libx509/crl.h"
#include "src/config/miscutils.h"
#include "src/config/srvdsc.h"
#include "src/core/commonerror.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tslmanager.h"
#include "src/netclients/ftpclient.h"
#include "src/netclients/ldapclient.h"
#include "src/netclients/msgclientsocket.h"
#include "src/netclients/pelagorframe.h"
#include "src/stores/cachemgr.h"

namespace {

void debugLog(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogDebug)) logger->debug(text.c_str());
}

// One line of the caller's report, after a tab entry unless `noIndent`.
void reportLine(ReportStream *report, bool noIndent, const std::string &text) {
    if (!report) return;
    if (!noIndent) *report << '\t';
    *report << text;
}

void reportFailure(ReportStream *report, bool noIndent, const std::string &text, int result) {
    if (!report) return;
    if (!noIndent) *report << '\t';
    const char *reason = commonErrorText(result);
    if (reason)
        *report << text << reason;
    else
        *report << text;
}

// Decodes `bytes` as one CRL and appends it: 0; 1 out of memory; `badCode`
// for octets that are not a CRL.
int appendCrl(const std::uint8_t *bytes, std::size_t length, NetworkManager::CrlList &crls, int badCode) {
    if (length == 0 || length > static_cast<std::size_t>(INT32_MAX)) return badCode;
    try {
        auto crl = std::make_unique<SignedCertRevList>();
        const int read = crl->readFrom(bytes, static_cast<int>(length), 0);
        if (read == -2) return 1;
        if (read <= 0) return badCode;
        crls.push_back(std::move(crl));
    } catch (const std::bad_alloc &) {
        return 1;
    }
    return 0;
}

// The FTP client's result of a step after connecting as a CommonError.
int ftpStepError(int result) {
    switch (result) {
        case 1: return 25;
        case 12: return 21;
        case 14: return 20;
        case 20: return 27;
        case 21: return 18;
        case 22: return 27;
        case 23: return 26;
        case 24: return 20;
        case FTP_SIZE_LIMIT: return 22;
        case FTP_BAD_ARGUMENT: return 33;
        case FTP_NOT_CONNECTED: vididAssertFailed("0", "src/netmgr", __LINE__);
        default: return 17;
    }
}

// Whether `text` holds a byte that would end or split an FTP command.
bool breaksFtpCommand(const std::string &text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// "%XY" sequences of an LDAP address decoded; false with the offending
// pair in `bad`.
bool percentDecode(const std::string &text, std::string &out, std::string &bad) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const std::string pair = text.substr(i + 1, 2);
        if (pair.size() != 2 || !std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1]))) {
            bad = pair;
            return false;
        }
        out += static_cast<char>(std::stoi(pair, nullptr, 16));
        i += 2;
    }
    return true;
}

// The text of the issuer's countryName, or "PL".
std::string countryOf(DistinguishedName &issuer) {
    AttributeValue *country = issuer.findAttribute(oids::countryName);
    std::string text;
    if (country) country->valueText(text, 0);
    return text.empty() ? "PL" : text;
}

// dn?attributes?scope?filter of an LDAP address into the record: 0 or 33.
int readLdapPath(const std::string &path, SrvDsc &record, ReportStream *report) {
    record.attributes = {"*"};
    record.filter = "(objectClass=*)";
    record.scope = 0;
    std::string decoded, bad;
    if (!percentDecode(path, decoded, bad)) {
        reportLine(report, true, "Pobieranie listy CRL: niepoprawny format URI - nierozpoznana sekwencja: " + bad);
        return 33;
    }
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t mark = i < 3 ? decoded.find('?', from) : std::string::npos;
        parts.push_back(decoded.substr(from, mark == std::string::npos ? std::string::npos : mark - from));
        if (mark == std::string::npos) break;
        from = mark + 1;
    }
    // A fourth '?' and what follows it are not part of the filter.
    if (parts.size() == 4) parts[3] = parts[3].substr(0, parts[3].find('?'));
    if (!parts[0].empty()) record.rootDn = parts[0];
    if (parts.size() > 1 && !parts[1].empty()) {
        std::vector<std::string> names;
        for (std::string item : splitString(parts[1], ",")) {
            trimString(item);
            if (!item.empty()) names.push_back(item);
        }
        record.attributes = names;
    }
    if (parts.size() > 2 && !parts[2].empty()) {
        std::string scope = parts[2];
        trimString(scope);
        stringToLower(scope);
        if (scope == "base")
            record.scope = 0;
        else if (scope == "one")
            record.scope = 1;
        else if (scope == "sub")
            record.scope = 2;
        else {
            reportLine(report, true, "Pobieranie listy CRL: niepoprawny format URI - nieznany scope: " + scope);
            return 33;
        }
    }
    if (parts.size() > 3) {
        std::string filter = parts[3];
        trimString(filter);
        if (!filter.empty()) record.filter = filter;
    }
    return 0;
}

}  // namespace

int NetworkManager::queryForCRL(DistinguishedName &issuerDN, CrlList &crls, ReportStream *report, bool useCache,
                                bool noIndent) {
    crls.clear();
    if (report) {
        if (!noIndent) *report << '\t';
        *report << "Pobieranie listy CRL urzędu:" << ' ' << issuerDN;
    }
    if (useCache && CacheManager::instance().findCrl(issuerDN, crls, false)) {
        reportLine(report, noIndent, "Lista CRL pobrana z cache");
        debugLog("NetworkManager::queryForCRL. CRL taken from cache");
        return 0;
    }
    const int result = queryForCRLFromServers(issuerDN, crls, report, useCache, noIndent);
    if (result == 0) {
        debugLog("NetworkManager::queryForCRL. Server DB. Downloaded: " + std::to_string(crls.size()));
        return 0;
    }
    std::vector<std::string> supplyPoints;
    if (!ctx_->skipTrustedLists) TSLManager::instance().getCrlSupplyPoints(issuerDN, supplyPoints);
    for (const std::string &address : supplyPoints) {
        if (queryForCRL(address, issuerDN, crls, false, report, noIndent) == 0) {
            debugLog("NetworkManager::queryForCRL. TSL. Downloaded: " + std::to_string(crls.size()));
            return 0;
        }
    }
    crls.clear();
    return result;
}

int NetworkManager::queryForCRLFromServers(DistinguishedName &issuerDN, CrlList &crls, ReportStream *report,
                                           bool useCache, bool noIndent) {
    NetMgrSrvSeekCtx seek;
    seek.skipUnavailable = useCache;
    SrvDsc server;
    CacheManager &cache = CacheManager::instance();
    int found = ctx_->cfgManager.findFirstServer(ctx_, seek, 2, &issuerDN, server);
    if (found == 0 && useCache) {
        while (cache.isServerUnavailable(server.host.c_str(), server.port)) {
            if (ctx_->cfgManager.findNextServer(seek, server) != 0) {
                reportLine(report, noIndent, "Błąd nawiązania połączenia");
                return 16;
            }
        }
    }
    switch (found) {
        case 0: break;
        case 31: reportLine(report, noIndent, "Brak skonfigurowanego serwera"); return 31;
        case 2: return 2;
        case 17: reportLine(report, noIndent, "Błąd nawiązania połączenia"); return 16;
        default: NETMGR_ASSERT(found == 0);
    }
    for (;;) {
        CrlList fetched;
        const int result = fetchCrlFromServer(server, fetched);
        if (result == 0) {
            NETMGR_ASSERT(!fetched.empty());
            reportLine(report, noIndent,
                       "Z serwera: " + server.name + " pobrano listy unieważnień w liczbie: " +
                           std::to_string(fetched.size()));
            if (useCache) cache.addCrl(*fetched.front(), false);
            crls.splice(crls.end(), fetched);
            return 0;
        }
        if (result == 17 || result == 21) cache.markServerUnavailable(server.host.c_str(), server.port);
        reportFailure(report, noIndent, "Nieudana próba pobrania z serwera: " + server.name, result);
        if (nextServer(seek, server) != 0) return 16;
    }
}

int NetworkManager::queryForCRL(const std::string &url, DistinguishedName &issuerDN, CrlList &crls, bool cacheFlag,
                                ReportStream *report, bool fresh) {
    crls.clear();
    std::string scheme, host, path, user, password;
    bool hasPort = false, hasUser = false;
    std::int32_t port = 0;
    if (!analyseURI(url, scheme, host, hasPort, port, path, hasUser, user, password, report)) {
        reportLine(report, true, "Pobieranie listy CRL: analiza URI nie powiodła się");
        return 33;
    }
    SrvDsc record;
    record.type = 2;
    record.setCaName(issuerDN);
    record.name = "NetworkManager::queryForCRL";
    if (hasUser) {
        record.user = user;
        record.password = password;
    }
    trimString(scheme);
    stringToLower(scheme);
    if (scheme == "ldap") {
        record.protocol = 5;
        record.host = host;
        record.port = hasPort ? port : 389;
        record.rootDn = "c=" + countryOf(issuerDN);
        record.scope = 0;
        record.filter.clear();
        if (!path.empty()) {
            const int read = readLdapPath(path, record, report);
            if (read != 0) return read;
        }
    } else if (scheme == "http" || scheme == "https") {
        const bool tls = scheme == "https";
        record.protocol = tls ? 6 : 3;
        record.host = url;
        record.port = hasPort ? port : (tls ? 443 : 80);
    } else if (scheme == "ftp") {
        record.protocol = 2;
        record.host = host;
        record.path = path;
        record.port = hasPort ? port : 21;
        if (!hasUser) {
            record.user = "anonymous";
            record.password = anonymousFtpPassword;
        }
    } else {
        reportLine(report, true, "Pobieranie listy CRL: niepoprawny format URI - nierozpoznany schemat: " + scheme);
        return 33;
    }

    CacheManager &cache = CacheManager::instance();
    if (cache.isServerUnavailable(record.host.c_str(), record.port)) {
        reportLine(report, true,
                   "Pobieranie listy CRL: serwer na liście niedostępnych serwerów sieciowych: " + record.host);
        return 17;
    }
    if (!fresh && cache.findCrl(issuerDN, crls, cacheFlag)) {
        reportLine(report, true, "Pobieranie listy CRL: znaleziono listę CRL");
        return 0;
    }
    crls.clear();
    const int result = fetchCrlFromServer(record, crls);
    if (result != 0) {
        if (const char *text = commonErrorText(result)) reportLine(report, true, text);
        if (result == 17 || result == 21) cache.markServerUnavailable(record.host.c_str(), record.port);
        return result;
    }
    reportLine(report, true, "Pobieranie listy CRL: pobrano listę CRL z serwera sieciowego");
    if (!crls.empty()) cache.addCrl(*crls.front(), cacheFlag);
    return 0;
}

int NetworkManager::fetchCrlFromServer(SrvDsc &server, CrlList &crls) {
    if (networkSwitchedOff(true)) return 16;
    CrlList fetched;
    int result = 0;
    switch (server.protocol) {
        case 1: {
            std::string address;
            result = resolveIPv4(server.host, address)
                         ? queryForCRLBinary(address, server.port, server.caName, nullptr, fetched)
                         : 17;
            break;
        }
        case 2:
            result = queryForCRLFtp(server.host, server.port, server.user, server.password, server.path, fetched);
            break;
        case 3:
        case 6: result = queryForCRLHttp(server.host, fetched); break;
        case 5: {
            LdapClient client(ctx_->cfgManager.getIntOption(ORVOPT_CONNECT_TIMEOUT));
            ASNsequenceList<SignedCertRevList> found;
            result = client.searchCrls(server, found);
            while (found.GetCount() > 0) {
                fetched.emplace_back(found.GetHead());
                found.RemoveHead();
            }
            break;
        }
        default: NETMGR_ASSERT(!"protocol of a CRL server");
    }
    if (result != 0) {
        if (const char *text = commonErrorText(result)) ctx_->report << text;
        return result;
    }
    const std::int64_t now = orvClockNow();
    bool wrongIssuer = false, fromFuture = false;
    for (auto it = fetched.begin(); it != fetched.end();) {
        SignedCertRevList &crl = **it;
        if (!(crl.tbsCertList.issuer == server.caName)) {
            wrongIssuer = true;
            it = fetched.erase(it);
        } else if (crl.tbsCertList.thisUpdate.compareWithTimeT(now) > 0) {
            fromFuture = true;
            it = fetched.erase(it);
        } else {
            ++it;
        }
    }
    if (!fetched.empty()) {
        crls.splice(crls.end(), fetched);
        return 0;
    }
    return fromFuture ? 45 : wrongIssuer ? 32 : 0;
}

int NetworkManager::queryForCRLBinary(const std::string &address, std::int32_t port, DistinguishedName &issuerDN,
                                      const X509time *time, CrlList &crls) {
    MessageClientSocket socket;
    if (socket.connect(address.c_str(), port, ctx_->cfgManager.getIntOption(ORVOPT_CONNECT_TIMEOUT), nullptr) != 0)
        return 17;
    std::vector<std::uint8_t> octets;
    int parts = 0;
    try {
        ASNCrlRequest request;
        request.issuer = issuerDN;
        if (time) {
            request.time = *time;
            request.hasTime = true;
        }
        ASNPelagorRequestFrame frame;
        frame.build(kFrameCrlRequest, request);
        int result = sendFrame(socket, frame);
        if (result != 0) return result;

        std::unique_ptr<std::uint8_t[]> body;
        std::uint32_t length = 0;
        result = mapMessageSocketStatus(socket.receiveMessage(body, length, timeoutMs, nullptr));
        if (result != 0) return result;
        if (length != 1) return 25;
        parts = body[0];
        for (int i = 0; i < parts; ++i) {
            result = mapMessageSocketStatus(socket.receiveMessage(body, length, timeoutMs, nullptr));
            if (result != 0) return result;
            if (length > 0) octets.insert(octets.end(), body.get(), body.get() + length);
        }
        result = closeBinaryExchange(socket, kFrameEndAfterCrl);
        if (result != 0) return result;
    } catch (const std::bad_alloc &) {
        return 1;
    }
    if (parts == 0) return 16;
    return appendCrl(octets.data(), octets.size(), crls, 25);
}

int NetworkManager::queryForCRLFtp(const std::string &host, std::int32_t port, const std::string &user,
                                   const std::string &password, const std::string &path, CrlList &crls) {
    if (breaksFtpCommand(user) || breaksFtpCommand(password) || breaksFtpCommand(path)) return 33;
    std::vector<std::uint8_t> data;
    try {
        FtpClient client(ctx_->cfgManager.getIntOption(ORVOPT_CONNECT_TIMEOUT), timeoutMs / 1000);
        if (client.connect(host, port) != 0) return 17;
        int result = client.login(user, password);
        if (result == 0) result = client.setBinaryType();
        if (result == 0) result = client.retrieve(path, data);
        if (result == 0) result = client.quit();
        if (result != 0) return ftpStepError(result);
    } catch (const VididException &) {
        throw;
    } catch (const std::exception &) {
        NETMGR_ASSERT(!"exception of the FTP client");
    }
    return appendCrl(data.data(), data.size(), crls, 28);
}

int NetworkManager::queryForCRLHttp(const std::string &url, CrlList &crls) {
    std::vector<std::uint8_t> bytes;
    const int result = httpGet(url, bytes);
    if (result != 0) return result;
    debugLog("NetworkManager::queryForCRLHttp. Url: " + url + ". Response length: " + std::to_string(bytes.size()));
    return appendCrl(bytes.data(), bytes.size(), crls, 28);
}
