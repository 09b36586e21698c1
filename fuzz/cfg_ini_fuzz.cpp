// INI files from outside, with and without section paths in option names:
// loading never fails on their content, what was read is written back so
// that a fresh load reads the same values, and the configuration manager
// reads every section and option of the file through its enumerations.

#include "cfg_roundtrip.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the file flags and section paths (0x80).
    const std::uint32_t flags = (data[0] & 0x33) | (data[0] & 0x80 ? kCfgFileSectionPaths : 0);
    const bool paths = flags & kCfgFileSectionPaths;
    fuzz::checkLoadAndRoundTrip([paths] { return std::make_unique<CfgIniFile>(paths); }, flags, data + 1, size - 1);

    fuzz::writeScratch(fuzz::scratchFile(0), data + 1, size - 1);
    CfgManager manager;
    manager.GetRootSection().SetFlags(true, kCfgSectionAllOptions | kCfgSectionAllSubsections | kCfgSectionMayBeMissing);
    auto *source = dynamic_cast<CfgIniFile *>(manager.AddSource(kCfgSourceIniFile, fuzz::scratchFile(0).c_str()));
    FUZZ_CHECK(source);
    source->SetFileFlags(true, flags);
    FUZZ_CHECK(manager.Read());
    return 0;
}
