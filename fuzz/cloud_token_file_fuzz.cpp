// Remote-token files from outside as the PKCS#11 module reads them: a load
// never crashes and a successful one holds only complete accounts with their
// service URLs; whatever parses is written back as TOML that parses to the
// same text again, or refused.

#include <cstdlib>
#include <string>

#include "cfg_roundtrip.h"
#include "cloud/cloud_config.h"
#include "cloud/cloud_config_toml.h"

namespace {

// The default stored-password key; registry lock files in a folder of ours.
void privateRegistry()
{
    static const bool done = [] {
        const std::string &root = fuzz::scratchFile(1);
        std::remove(root.c_str());
        ::setenv("ORVALIS_REGISTRY_ROOT", root.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", "/tmp", 0);
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    privateRegistry();
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string &path = fuzz::scratchFile(0);
    fuzz::writeScratch(path, data, size);

    quenzelcloud::CloudConfig config;
    if (config.reload(path)) {
        FUZZ_CHECK(config.configPath == path);
        FUZZ_CHECK(config.validate());
        for (const auto &token : config.zVeraTokens) FUZZ_CHECK(!token.devId.empty() && !token.certificate.empty());
        for (const auto &token : config.kLomaTokens) FUZZ_CHECK(!token.devId.empty() && !token.certificate.empty());
        for (const auto &token : config.jPeltTokens)
            FUZZ_CHECK(!token.devId.empty() && !token.certificate.empty() && !token.password.empty());
        if (!config.zVeraTokens.empty() || !config.kLomaTokens.empty()) FUZZ_CHECK(!config.signUrl.empty());
        if (!config.jPeltTokens.empty()) FUZZ_CHECK(!config.sealUrl.empty());
    }

    namespace cfg = quenzelcloud::configfile;
    cfg::Document document;
    try {
        document = cfg::parseText(text);
    } catch (const std::exception &) {
        return 0;
    }
    std::string written;
    try {
        written = cfg::writeText(*document);
    } catch (const std::runtime_error &) {
        return 0;  // refused: a key or text the writer cannot keep
    }
    const cfg::Document again = cfg::parseText(written);
    FUZZ_CHECK(cfg::writeText(*again) == written);
    return 0;
}
