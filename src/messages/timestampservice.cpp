#include "src/messages/timestampservice.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "labasic/lasecure.h"
#include "libutils/src/hexcodec.h"
#include "libx509/certificate.h"
#include "registry/registry.h"
#include "registry/registrystring.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "src/config/srvdsc.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvhash.h"
#include "src/engine/timestamptoken.h"

using orvalis::platform::readRegistryString;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

namespace {

constexpr int kTimeStampServers = 3;
constexpr int kMaxServersExamined = 32;
constexpr std::size_t kDomainMax = 512;

// The secret setting; std::runtime_error when it is missing or of another size.
std::string readTsaSecret() {
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::LocalMachine, kEngineRegistryKey, key) != 0 ||
        key.queryValue(kTsaSecretValue, value) != 0 || value.type != orvalis::platform::kRegBinary ||
        value.data.size() != kTsaSecretLength) {
        laSecureZero(value.data.data(), value.data.size());
        throw std::runtime_error("Brak ustawienia TsaSecret (25 bajtów)");
    }
    std::string secret(value.data.begin(), value.data.end());
    laSecureZero(value.data.data(), value.data.size());
    return secret;
}

}  // namespace

CaTsaSettings readCaTsaSettings() {
    CaTsaSettings settings;
    for (auto [name, out] : {std::pair{kTsaDomainValue, &settings.domain},
                             std::pair{kTsaExcludedHostValue, &settings.excludedHost},
                             std::pair{kTsaExcludedIssuerValue, &settings.excludedIssuerName}})
        if (!readRegistryString(RegistryHive::LocalMachine, kEngineRegistryKey, name, kDomainMax, *out)) out->clear();
    return settings;
}

std::string sha256Hex(const std::string &text) {
    // orvHashMem takes no empty input.
    if (text.empty()) return "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw std::runtime_error("orvHashMem error: text too long");
    std::uint8_t digest[32];
    std::uint32_t length = sizeof digest;
    const std::int32_t rc =
        orvHashMem(text.data(), static_cast<int>(text.size()), ORV_HASH_SHA256, digest, &length);
    if (rc != 0) {
        const char *text = orvErrorText(nullptr, rc);
        throw std::runtime_error("orvHashMem error: " + std::to_string(rc) + " - " + (text ? text : ""));
    }
    std::string hex;
    binaryToHexLowerString(digest, static_cast<std::int32_t>(length), nullptr, hex);
    return hex;
}

std::int32_t findCaTimeStampServer(ORVctx *context, std::string &address) {
    if (!context) return EORV_API_INV_PAR;
    std::string domain;
    // Without a domain every address would match and the service's
    // credentials would go to any timestamp server.
    if (!readRegistryString(RegistryHive::LocalMachine, kEngineRegistryKey, kTsaDomainValue, kDomainMax, domain) ||
        domain.empty())
        return EORV_TS_ALL_SERVERS_FAIL;
    const ConfigurationManager &manager = context->cfgManager;
    SrvSeekCtx seek;
    SrvDsc server;
    std::int32_t rc = manager.findFirstServer(context, seek, kTimeStampServers, nullptr, server);
    for (int examined = 0; rc == 0; rc = manager.findNextServer(seek, server)) {
        if (examined++ == kMaxServersExamined) return EORV_API_INV_PAR;
        if (server.host.size() >= domain.size() && server.host.find(domain) != std::string::npos) {
            address = server.host;
            return 0;
        }
    }
    return EORV_TS_ALL_SERVERS_FAIL;
}

std::int32_t deriveTsaCredentials(SignedCertificate *certificate, std::string &login, std::string &password) {
    if (!certificate) return EORV_API_INV_PAR;
    TBSCertificate &tbs = certificate->tbsCertificate;
    std::string serial;
    tbs.serialNumber.getHex(serial, true);
    if (serial == "empty") serial = "0";
    serial.resize(4, '\0');
    char date[16];
    const X509time &notAfter = tbs.validity.notAfter;
    std::snprintf(date, sizeof date, "%d%02d%02d", static_cast<int>(notAfter.year), static_cast<int>(notAfter.month),
                  static_cast<int>(notAfter.day));
    login = serial + date;
    std::string secret = readTsaSecret();
    std::string input = secret + login;
    laSecureZero(secret.data(), secret.size());
    try {
        password = sha256Hex(input).substr(0, 8);
    } catch (...) {
        laSecureZero(input.data(), input.size());
        throw;
    }
    laSecureZero(input.data(), input.size());
    return 0;
}

bool timeStampTokensEqual(const TimeStampToken &a, const TimeStampToken &b) {
    if (&a == &b) return true;
    auto &serialA = const_cast<ASNinteger &>(a.info.serialNumber);
    auto &serialB = const_cast<ASNinteger &>(b.info.serialNumber);
    return a.info.policy == b.info.policy && a.info.imprint == b.info.imprint && serialA.equals(serialB) &&
           a.info.genTime.equals(b.info.genTime);
}
