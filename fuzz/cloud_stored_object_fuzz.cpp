// Stored objects of remote tokens from outside: the loader keeps only
// attributes of at most 1024 bytes, and what it loaded (up to the 512-byte
// store limit) is stored and loaded back unchanged.

#include <string>
#include <vector>

#include "cfg_roundtrip.h"
#include "cloud/cloud_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string &path = fuzz::scratchFile(0);
    fuzz::writeScratch(path, data, size);
    quenzelcloud::CloudConfig config;
    config.configPath = path;

    quenzelcloud::CloudStoredObject object;
    if (!config.loadObject("obj", object)) return 0;
    std::vector<CK_ATTRIBUTE> attributes;
    for (auto &[type, value] : object) {
        FUZZ_CHECK(value.size() <= quenzelcloud::CloudConfig::kMaxLoadedAttribute);
        if (value.size() <= quenzelcloud::CloudConfig::kMaxStoredAttribute)
            attributes.push_back({type, value.data(), static_cast<CK_ULONG>(value.size())});
    }
    std::string error;
    if (!config.saveObject("obj", attributes.data(), attributes.size(), error)) return 0;
    quenzelcloud::CloudStoredObject back;
    FUZZ_CHECK(config.loadObject("obj", back));
    FUZZ_CHECK(back.size() == attributes.size());
    for (const CK_ATTRIBUTE &attribute : attributes) {
        const auto found = back.find(attribute.type);
        FUZZ_CHECK(found != back.end());
        const auto *bytes = static_cast<const CK_BYTE *>(attribute.pValue);
        FUZZ_CHECK(found->second == std::vector<CK_BYTE>(bytes, bytes + attribute.ulValueLen));
    }
    return 0;
}
