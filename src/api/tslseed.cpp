/*
 * Seeds a data folder with trusted lists from the installation, treating a missing folder as
 * nothing to do and a filesystem failure during the copy as an API exception.
 */
#include "src/api/tslseed.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"

int copyTslFromInstallDir(const std::string &dataFolder) {
    namespace fs = std::filesystem;
    std::string installDir;
    if (!getInstallDir(installDir)) return ORV_OK;
    const fs::path source = fs::path(installDir) / "tsl";
    const fs::path target = fs::path(dataFolder) / "tsl";
    std::error_code error;
    // EU.xml marks a folder as already seeded, so newer lists are not overwritten. The error_code
    // overloads report a failed lookup as false instead of throwing.
    if (fs::exists(target / "EU.xml", error) || !fs::is_directory(source, error) ||
        !fs::is_directory(dataFolder, error))
        return ORV_OK;
    try {
        // The folder of the database's owner, as the database folder itself.
        if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST)
            throw fs::filesystem_error("mkdir", target, std::error_code(errno, std::generic_category()));
        // Subfolders are skipped, and files left in a folder without EU.xml are replaced.
        for (const fs::directory_entry &entry : fs::directory_iterator(source))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::overwrite_existing);
    } catch (const fs::filesystem_error &) {
        throw OrvApiException(EORV_DB_ACCESS, "Kopiowanie list TSL z katalogu instalacyjnego");
    }
    return ORV_OK;
}
