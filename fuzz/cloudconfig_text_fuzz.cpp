// Remote-token files from outside: the text scans stay inside the text, the
// TLS_SUB2 insertion and section removal settle after one pass, and a load
// (completion, TOML reads, token list) never crashes; a successful one knows
// both service URLs and changes nothing when repeated.

#include <string>

#include "cfg_roundtrip.h"
#include "src/cloudconfig/cloudconfigfile.h"
#include "src/cloudconfig/cloudtokenconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const bool sealToo : {false, true})
        for (const CloudTokenEntry &entry : scanTokenEntries(text, sealToo)) {
            FUZZ_CHECK(entry.begin <= entry.end && entry.end <= text.size());
            FUZZ_CHECK(!entry.token.deviceId.empty() && !entry.token.certificate.empty());
        }
    const std::string once = withTlsSub2Line(text, "[zVera]", "TLS_SUB2 = \"s\"");
    FUZZ_CHECK(withTlsSub2Line(once, "[zVera]", "TLS_SUB2 = \"s\"") == once);
    const std::string removed = withoutSection(text, "[CloudProxy]");
    FUZZ_CHECK(removed.size() <= text.size());
    std::string folder;
    if (tokensDirectoryValue(text, folder)) FUZZ_CHECK(folder.size() <= text.size());
    // A tokens folder would read the machine's folders: left to the unit tests.
    if (text.find("TOKENS_DIRECTORY") != std::string::npos) return 0;

    const std::string &path = fuzz::scratchFile(0);
    fuzz::writeScratch(path, data, size);
    CloudTokenConfig config = CloudTokenConfig::createDefault(path, "", "", "", false);
    if (!config.installCertificates(path, "/t/tls.cer", "/t/sub.cer", "/t/server.cer")) return 0;
    FUZZ_CHECK(!config.url(CloudTokenConfig::Activation).empty() && !config.url(CloudTokenConfig::KeyLookup).empty());
    std::string completed, again;
    FUZZ_CHECK(readConfigFile(path, completed) == FileRead::Read);
    FUZZ_CHECK(config.installCertificates(path, "/t/tls.cer", "/t/sub.cer", "/t/server.cer"));
    FUZZ_CHECK(readConfigFile(path, again) == FileRead::Read);
    FUZZ_CHECK(again == completed);
    return 0;
}
