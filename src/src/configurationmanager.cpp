#include "src/src/configurationmanager.h"

#include "src/api/orvctx.h"
#include "src/src/conv_xml.h"

void OrvProfile::findServers(const char *issuer, std::int32_t usage, SrvSeekCtx &out) const {
    (void)issuer;
    out.servers.clear();
    out.cursor = 0;
    for (const SrvDsc &server : servers) {
        if (server.type == usage) out.servers.push_back(server);
    }
}

std::int32_t ServerSeek::findFirst(SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer,
                                   SrvDsc &out) const {
    seek.servers.clear();
    seek.cursor = 0;
    if (!context_) return kServerSearchEnd;
    std::string issuerText;
    if (issuer) distinguishedNameToString(issuer, issuerText);
    context_->configurationManager.currentProfile().findServers(issuer ? issuerText.c_str() : nullptr, usage, seek);
    if (seek.servers.empty()) return kServerSearchEnd;
    out = seek.servers.front();
    return 0;
}

std::int32_t ServerSeek::findNext(SrvSeekCtx &seek, SrvDsc &out) const {
    if (seek.cursor + 1 >= seek.servers.size()) {
        seek.cursor = seek.servers.size();
        return kServerSearchEnd;
    }
    ++seek.cursor;
    out = seek.servers[seek.cursor];
    return 0;
}

ConfigurationManager &ConfigurationManager::operator=(const ConfigurationManager &other) {
    if (this != &other) profile_ = other.profile_;
    serverSeek_.setContext(engineContext_);
    return *this;
}

void ConfigurationManager::useProfile(const OrvProfile &profile) {
    profile_ = profile;
    serverSeek_.setContext(engineContext_);
}

std::int32_t ConfigurationManager::findFirstServer(ORVctx *context, SrvSeekCtx &seek, std::int32_t usage,
                                                   DistinguishedName *issuer, SrvDsc &out) const {
    (void)context;
    return serverSeek_.findFirst(seek, usage, issuer, out);
}

std::int32_t ConfigurationManager::findNextServer(SrvSeekCtx &seek, SrvDsc &out) const {
    return serverSeek_.findNext(seek, out);
}
