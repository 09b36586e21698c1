#pragma once

// The configuration manager's server search over the profile in force.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/src/orvprofile.h"
#include "src/src/srvdsc.h"

class DistinguishedName;
struct ORVctx;

// Result of a server search that found nothing (more).
inline constexpr std::int32_t kServerSearchEnd = 31;

// The servers a search found, in order, and a cursor into them.
class SrvSeekCtx {
public:
    virtual ~SrvSeekCtx() = default;

    std::vector<SrvDsc> servers;
    std::size_t cursor = 0;
};

// The search through the engine context's configuration manager.
class ServerSeek {
public:
    void setContext(ORVctx *context) { context_ = context; }
    ORVctx *context() const { return context_; }

    // 0 and a copy of the first hit, kServerSearchEnd when there is none.
    std::int32_t findFirst(SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer, SrvDsc &out) const;
    // 0 and a copy of the next hit, kServerSearchEnd when none is left.
    std::int32_t findNext(SrvSeekCtx &seek, SrvDsc &out) const;

private:
    ORVctx *context_ = nullptr;
};

class ConfigurationManager {
public:
    ConfigurationManager() = default;
    ConfigurationManager(const ConfigurationManager &) = delete;
    // A copy of the other's profile (of its kind); keeps this manager's
    // engine context.
    ConfigurationManager &operator=(const ConfigurationManager &other);

    void setEngineContext(ORVctx *context) { engineContext_ = context; }
    ORVctx *engineContext() const { return engineContext_; }

    // Takes `profile` over (the manager owns it from then on): 0, or
    // CE_BAD_PARAM for none.
    int setProfile(std::unique_ptr<OrvProfile> profile);
    // Null until a profile is taken over.
    const OrvProfile *currentProfile() const { return profile_.get(); }
    const ServerSeek &serverSeek() const { return serverSeek_; }

    std::int32_t findFirstServer(ORVctx *context, SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer,
                                 SrvDsc &out) const;
    std::int32_t findNextServer(SrvSeekCtx &seek, SrvDsc &out) const;

private:
    ORVctx *engineContext_ = nullptr;
    std::unique_ptr<OrvProfile> profile_;
    ServerSeek serverSeek_;
};
