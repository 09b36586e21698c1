#include "src/engine/networkmanager.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "libutils/src/strutil.h"
#include "registry/registry.h"
#include "src/config/srvparams.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/tls_socket.h"
#include "src/engine/tslmanager.h"
#include "src/netclients/msgclientsocket.h"
#include "src/netclients/pelagorframe.h"
#include "src/quenzellibs/abs_socket.h"
#include "src/stores/cachemgr.h"

using orvalis::platform::kRegDword;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

TypedPointerList<NetworkManager> networkManagerList(0);

namespace {

constexpr const char *kEngineKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";

// The DWORD "nettimeout" of the engine's key in `hive`; false when the key
// or the value cannot be read.
bool readTimeout(RegistryHive hive, std::uint32_t &seconds) {
    RegistryKey key;
    if (RegistryKey::open(hive, kEngineKey, key) != 0) return false;
    RegistryValue value;
    if (key.queryValue("nettimeout", value) != 0 || value.type != kRegDword || value.data.size() != 4) return false;
    seconds = static_cast<std::uint32_t>(value.data[0]) | static_cast<std::uint32_t>(value.data[1]) << 8 |
              static_cast<std::uint32_t>(value.data[2]) << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
    return true;
}

// "a.b.c.d" with four decimal numbers up to 255 and nothing else.
bool isDottedIPv4(const std::string &text) {
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
    }
    return pos == text.size();
}

std::string serverLabel(const SrvDsc &server) { return server.name + "(" + server.host + ")"; }

}  // namespace

NetworkManager::NetworkManager() = default;
NetworkManager::~NetworkManager() = default;

int NetworkManager::init(ORVctx *context) {
    ctx_ = context;
    std::uint32_t seconds = 0;
    if (!readTimeout(RegistryHive::CurrentUser, seconds) && !readTimeout(RegistryHive::LocalMachine, seconds))
        seconds = 0;
    if (seconds != 0 && seconds <= static_cast<std::uint32_t>(INT32_MAX / 1000))
        timeoutMs = static_cast<std::int32_t>(seconds * 1000);
    // Sockets need no start-up on this platform.
    return 0;
}

bool NetworkManager::networkSwitchedOff(bool revocation) {
    if (ctx_->cfgManager.getIntOption(ORVOPT_NO_NET) != 0) {
        ctx_->report.entry(ReportEntryTag::warning()) << "Praca sieciowa jest wyłączona";
        return true;
    }
    if (revocation && ctx_->cfgManager.getIntOption(ORVOPT_NO_NET_REVOCATION) != 0) {
        ctx_->report.entry(ReportEntryTag::warning()) << "Pobieranie list CRL/odpowiedzi OSCP z sieci jest wyłączone";
        return true;
    }
    return false;
}

bool NetworkManager::checkNetworkEnabled(std::int32_t usage, DistinguishedName *issuer) {
    if (networkSwitchedOff(usage == SRV_CRL || usage == SRV_OCSP)) return false;
    NetMgrSrvSeekCtx seek;
    SrvDsc server;
    if (ctx_->cfgManager.findFirstServer(ctx_, seek, usage, issuer, server) == 0) return true;
    if (!issuer || ctx_->skipTrustedLists) return false;
    return TSLManager::instance().hasCrlSupplyPoints(usage, *issuer);
}

QUENZELLIBS::Abs_Socket *NetworkManager::createSocket(int protocol) {
    NETMGR_ASSERT(protocol == kUrlHttp || protocol == kUrlHttps);
    QUENZELLIBS::Abs_Socket *socket =
        protocol == kUrlHttp ? new QUENZELLIBS::Abs_Socket(SOCK_STREAM) : newTlsSocket();
    // Every read and write, a TLS handshake's included, waits at most this.
    socket->ioTimeout = timeoutMs;
    return socket;
}

int NetworkManager::nextServer(NetMgrSrvSeekCtx &seek, SrvDsc &server) {
    bool skipped = false;
    for (;;) {
        const int result = ctx_->cfgManager.findNextServer(seek, server);
        if (result != 0) return skipped ? 17 : result;
        if (!seek.skipUnavailable ||
            !CacheManager::instance().isServerUnavailable(server.host.c_str(), server.port))
            return 0;
        skipped = true;
    }
}

int NetworkManager::sendFrame(MessageClientSocket &socket, ASNPelagorRequestFrame &frame) {
    MemFile encoding;
    if (frame.write(encoding) <= 0) return 1;
    const int queued = socket.queueMessage(encoding.GetPointer(0), static_cast<std::uint32_t>(encoding.GetSize()));
    if (queued == kMsgNoMemory) return 1;
    NETMGR_ASSERT(queued == kMsgOk);
    return mapMessageSocketStatus(socket.sendQueued(timeoutMs, nullptr));
}

int NetworkManager::closeBinaryExchange(MessageClientSocket &socket, int endFrame) {
    ASNnull none;
    ASNPelagorRequestFrame closing;
    closing.build(endFrame, none);
    const int sent = sendFrame(socket, closing);
    if (sent != 0) return sent;
    return mapMessageSocketStatus(socket.disconnect());
}

int mapMessageSocketStatus(int status) {
    switch (status) {
    case 0: return 0;
    case 1: return 20;
    case 2: return 19;
    case 3: return 24;
    case 4: return 21;
    case 5: return 1;
    case 6: return 22;
    default: vididAssertFailed("status <= 6", "src/netmgr", __LINE__);
    }
}

int seekServers(ORVctx *context, DistinguishedName *issuer, std::int32_t usage, bool force,
                const ServerCallback &callback) {
    context->report.entry(ReportEntryTag::info()) << ("Wyszukiwanie serwerów o zastosowaniu: " + serverTypeName(usage));
    if (issuer)
        context->report.entry(ReportEntryTag("Dla CCK")) << *issuer;
    else
        context->report.entry(ReportEntryTag("Dla CCK")) << "";
    NetMgrSrvSeekCtx seek;
    SrvDsc server;
    const int first = context->cfgManager.findFirstServer(context, seek, usage, issuer, server);
    if (first == kServerSearchEnd) {
        context->report.entry(ReportEntryTag::warning()) << "Nie znaleziono żadnego serwera";
        return kServerSearchEnd;
    }
    NETMGR_ASSERT(first == 0);
    CacheManager &cache = CacheManager::instance();
    for (;;) {
        int result;
        if (!force && cache.isServerUnavailable(server.host.c_str(), server.port)) {
            context->report << ("Serwer " + serverLabel(server) + " jest na liscie niedostępnych serwerów sieciowych");
            result = 17;
        } else {
            context->report << ("Wykonanie zapytania do serwera " + serverLabel(server));
            result = callback(context, server);
            if (result == 0) {
                context->report << ("Serwer " + serverLabel(server) + " zwrócił sukces");
                return 0;
            }
            context->report << ("Pobranie odpowiedzi z serwera sieciowego " + serverLabel(server) +
                                " zakończyło się niepowodzeniem.\r\n");
            if (result == 17 || result == 21) cache.markServerUnavailable(server.host.c_str(), server.port);
        }
        if (context->netManager.nextServer(seek, server) != 0) return result;
    }
}

void findServerCredentials(ORVctx *context, const std::string &url, DistinguishedName *issuer, std::int32_t usage,
                           std::string &user, std::string &password) {
    std::string wanted = url;
    trimString(wanted);
    stringToLower(wanted);
    NetMgrSrvSeekCtx seek;
    SrvDsc server;
    int result = context->cfgManager.findFirstServer(context, seek, usage, issuer, server);
    while (result == 0) {
        std::string address = server.host;
        trimString(address);
        stringToLower(address);
        if (address == wanted) {
            user = server.user;
            password = server.password;
            return;
        }
        result = context->cfgManager.findNextServer(seek, server);
    }
}

bool resolveIPv4(const std::string &host, std::string &out) {
    if (isDottedIPv4(host)) {
        out = host;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    const auto *b = reinterpret_cast<const unsigned char *>(&address->sin_addr.s_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    freeaddrinfo(found);
    out = text;
    return true;
}
