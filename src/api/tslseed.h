#pragma once

// Seeding a data folder with the trusted lists shipped in the installation
// folder, so that trusted-list checks have them before the first download.

#include <string>

// Copies the regular files of the installation folder's "tsl" folder into
// `dataFolder`'s "tsl" folder (created when missing; files of the same name
// replaced), unless that folder holds "EU.xml" already. Nothing is copied
// when the installation folder, its "tsl" folder or `dataFolder` does not
// exist. 0, or OrvApiException EORV_DB_ACCESS when the folder cannot be
// created or a file cannot be copied.
int copyTslFromInstallDir(const std::string &dataFolder);
