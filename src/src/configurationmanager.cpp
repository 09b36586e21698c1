#include "src/src/configurationmanager.h"

#include <map>

#include "libutils/src/vidid.h"
#include "src/api/orvctx.h"
#include "src/src/commonerror.h"
#include "src/src/conv_xml.h"

std::int32_t ServerSeek::findFirst(SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer,
                                   SrvDsc &out) const {
    seek.servers.clear();
    seek.cursor = 0;
    if (!context_) return kServerSearchEnd;
    std::string issuerText;
    if (issuer) distinguishedNameToString(issuer, issuerText);
    const OrvProfile *profile = context_->configurationManager.currentProfile();
    if (!profile) return kServerSearchEnd;
    std::map<std::int32_t, ServerEntry> found;
    profile->collectServers(issuerText, usage, found);
    for (const auto &[sequence, entry] : found) seek.servers.emplace_back(entry);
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
    if (this != &other) {
        std::unique_ptr<OrvProfile> copy;
        if (other.profile_) {
            copy = createProfile(other.profile_->getKind());
            VIDID_ASSERT(copy != nullptr);
            copy->copyFrom(*other.profile_);
        }
        profile_ = std::move(copy);
    }
    serverSeek_.setContext(engineContext_);
    return *this;
}

int ConfigurationManager::setProfile(std::unique_ptr<OrvProfile> profile) {
    if (!profile) return CE_BAD_PARAM;
    profile_ = std::move(profile);
    serverSeek_.setContext(engineContext_);
    return CE_OK;
}

std::int32_t ConfigurationManager::findFirstServer(ORVctx *context, SrvSeekCtx &seek, std::int32_t usage,
                                                   DistinguishedName *issuer, SrvDsc &out) const {
    (void)context;
    return serverSeek_.findFirst(seek, usage, issuer, out);
}

std::int32_t ConfigurationManager::findNextServer(SrvSeekCtx &seek, SrvDsc &out) const {
    return serverSeek_.findNext(seek, out);
}
