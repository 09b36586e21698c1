// The module's file version as a note in the file, read by programs that
// check the version of the module they load.

#include <string_view>

#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"
#include "version/fileversion.h"

ORVALIS_VERSION_NOTE(4, 99, 5, 32);
static_assert(std::string_view(kVersionFull) == "4.99.5.32", "the note carries the module's version");
