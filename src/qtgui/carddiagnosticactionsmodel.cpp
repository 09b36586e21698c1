#include "src/qtgui/carddiagnosticactionsmodel.h"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <filesystem>

#include "registry/registry.h"
#include "src/config/registryhelpers.h"
#include "src/config/universalconfmgr.h"
#include "src/qtgui/cspcontainers.h"

namespace CardDiagnosticActions {

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

constexpr const char *kEnableLogging = "\\EnableLogging";
constexpr const char *kLogFileName = "\\LogFileName";
constexpr std::string_view kCertificateSuffix = ".crt";

bool isRemoteTokenReader(const std::string &slotDescription) {
    for (const char *reader : kRemoteTokenReaders)
        if (slotDescription == reader) return true;
    return false;
}

}  // namespace

bool readModuleLogging(UniversalConfMgr &options) {
    options.clear();
    options.loadFromRegistry(kModuleOptionsKey, false);
    std::vector<std::uint8_t> value;
    if (!options.getData(kEnableLogging, value, false) || value.empty()) return false;
    return value[0] != 0 && value[0] != '0';
}

LoggingChange switchModuleLogging(UniversalConfMgr &options, bool enable, std::string &folder, std::string &error) {
    folder.clear();
    if (enable) {
        std::string appData;
        if (!getLocalAppDataDir(appData) || appData.empty()) return LoggingChange::NoFolder;
        folder = appData + "/" + kLogFolderName;
        // The module opens its log in this folder but does not create it.
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            std::filesystem::create_directories(folder, ec);
            if (ec) {
                folder.clear();
                return LoggingChange::NoFolder;
            }
            ::chmod(folder.c_str(), 0700);
        }
        options.setData(kLogFileName, (folder + "/" + kLogFilePattern).c_str());
    }
    options.setData(kEnableLogging, enable ? "1" : "0");
    try {
        options.saveToRegistry(kModuleOptionsKey, false);
    } catch (const std::exception &e) {
        error = e.what();
        return LoggingChange::WriteFailed;
    }
    return LoggingChange::Done;
}

bool writeUseDummyPin(std::uint32_t value) {
    RegistryKey key;
    return RegistryKey::create(RegistryHive::CurrentUser, kModuleOptionsKey, key) == 0 &&
           key.setValue(kDummyPinValue, orvalis::platform::registryDword(value)) == 0;
}

int registerWithDummyPin(const std::vector<std::uint8_t> &der, const std::string &reader) {
    writeUseDummyPin(1);
    int result = 0;
    try {
        result = CspContainers::registerInKalvexCsp(der, reader);
    } catch (const std::exception &) {
        result = 0;
    }
    writeUseDummyPin(0);
    return result;
}

int registerCardCertificate(const std::vector<std::uint8_t> &der, const std::string &slotDescription) {
    if (isRemoteTokenReader(slotDescription)) return registerWithDummyPin(der, slotDescription);
    if (CspContainers::registerInBaseCsp(der, "")) return 1;
    return registerWithDummyPin(der, "");
}

std::string certificateFileName(const std::string &chosen) {
    if (chosen.size() >= kCertificateSuffix.size() &&
        chosen.compare(chosen.size() - kCertificateSuffix.size(), kCertificateSuffix.size(), kCertificateSuffix) == 0)
        return chosen;
    return chosen + std::string(kCertificateSuffix);
}

}  // namespace CardDiagnosticActions
