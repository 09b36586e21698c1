// Creating an empty local database directory.

#include <string>

#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/api/apiint.h"
#include "src/api/tslseed.h"
#include "src/base/api/apiguard.h"
#include "src/base/orvexception.h"
#include "src/stores/dbconfig.h"
#include "src/stores/dbmanager.h"

namespace {

void logError(const std::string &text) {
    Logger *logger = getLogger();
    if (logger->enabled) logger->error(text.c_str());
}

// Only kMissing leads to createDb(); a result of 0 goes straight on to the TSL copy, so a call on
// an already usable directory still ends with that copy and its result.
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
        // createDb() reports success as 1, unlike the zero-for-success codes returned around it.
        if (db.createDb() != 1) return EORV_DB;
        break;
    case 2: return EORV_DB;
    case DbOrv::kNoAccess: return EORV_DB_ACCESS;
    default: vididAssertFailed("known database check result", __FILE__, __LINE__);
    }
    // This handler covers the copy alone; an OrvApiException from the database steps above passes
    // to orvCreateDBAPI. A failed copy does not undo the creation.
    try {
        return copyTslFromInstallDir(directory);
    } catch (const OrvApiException &e) {
        logError(std::string("Could not copy TSL from: ") + directory);
        return static_cast<int>(e.code);
    }
}

}  // namespace

int orvCreateDBAPI(const char *directory) {
    return orvApiGuard(0, [&] {
        try {
            return createDatabase(directory);
        } catch (const OrvApiException &e) {
            // An exception with an empty text is not logged, but its code is still returned.
            if (*e.what()) logError(e.what());
            return static_cast<int>(e.code);
        }
    });
}
