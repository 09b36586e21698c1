// Creating an empty local database directory.

#include <filesystem>
#include <string>
#include <system_error>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/api/apiguard.h"
#include "src/api/apiint.h"
#include "src/src/dbconfig.h"
#include "src/src/dbmanager.h"
#include "src/src/orvexception.h"
#include "src/src/registryhelpers.h"

namespace {

namespace fs = std::filesystem;

void logError(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->enabled) logger->error(text.c_str());
}

// The trusted lists of the installation folder into the database's "tsl"
// folder, unless that folder holds "EU.xml" already: 0, or OrvApiException
// EORV_DB_ACCESS when the copy fails.
int copyTrustedLists(const char *directory) {
    std::string installDir;
    if (!getInstallDir(installDir)) return ORV_OK;
    const fs::path source = fs::path(installDir) / "tsl";
    const fs::path target = fs::path(directory) / "tsl";
    std::error_code error;
    if (fs::exists(target / "EU.xml", error) || !fs::is_directory(source, error) || !fs::is_directory(directory, error))
        return ORV_OK;
    try {
        fs::create_directories(target);
        for (const fs::directory_entry &entry : fs::directory_iterator(source))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing);
    } catch (const fs::filesystem_error &) {
        throw OrvApiException(EORV_DB_ACCESS, "Kopiowanie list TSL z katalogu instalacyjnego");
    }
    return ORV_OK;
}

int createDatabase(const char *directory) {
    if (!directory) return EORV_API_INV_PAR;
    DbConfig config;
    config.setParam("dbtype", "orvalis");
    config.setParam("db", directory);
    DbManager db(config);
    switch (db.checkDb()) {
    case 0: break;
    case DbOrv::kOldLayout: return EORV_DB_VER;
    case DbOrv::kMissing:
        if (db.createDb() != 1) return EORV_DB;
        break;
    case 2: return EORV_DB;
    case DbOrv::kNoAccess: return EORV_DB_ACCESS;
    default: vididAssertFailed("known database check result", __FILE__, __LINE__);
    }
    if (const int copied = copyTrustedLists(directory)) {
        logError(std::string("Could not copy TSL from: ") + directory);
        return copied;
    }
    return ORV_OK;
}

}  // namespace

int orvCreateDBAPI(const char *directory) {
    return orvApiGuard(0, [&] {
        try {
            return createDatabase(directory);
        } catch (const OrvApiException &e) {
            if (*e.what()) logError(e.what());
            return static_cast<int>(e.code);
        }
    });
}
