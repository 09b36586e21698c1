#pragma once

#include <string>

namespace orvalis::platform {

// The home folder of the effective user in the password database; empty when
// there is none or it is not an absolute path.
std::string passwdHomeFolder();

// HOME when it is an absolute path, else passwdHomeFolder().
std::string userHomeFolder();

}  // namespace orvalis::platform
