#pragma once

// The configuration manager's server search over the profile in force.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A signing profile: its configured servers.
class OrvProfile {
public:
    std::vector<SrvDsc> servers;

    // Fills `out` with the servers of `usage` in their order. The issuer text
    // is the search's issuer name or null.
    void findServers(const char *issuer, std::int32_t usage, SrvSeekCtx &out) const;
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
    // Takes the other's profile; keeps this manager's engine context.
    ConfigurationManager &operator=(const ConfigurationManager &other);

    void setEngineContext(ORVctx *context) { engineContext_ = context; }
    ORVctx *engineContext() const { return engineContext_; }

    // Takes `profile` into use.
    void useProfile(const OrvProfile &profile);
    const OrvProfile &currentProfile() const { return profile_; }
    const ServerSeek &serverSeek() const { return serverSeek_; }

    std::int32_t findFirstServer(ORVctx *context, SrvSeekCtx &seek, std::int32_t usage, DistinguishedName *issuer,
                                 SrvDsc &out) const;
    std::int32_t findNextServer(SrvSeekCtx &seek, SrvDsc &out) const;

private:
    ORVctx *engineContext_ = nullptr;
    OrvProfile profile_;
    ServerSeek serverSeek_;
};
