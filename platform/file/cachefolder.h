#pragma once

#include <string>

namespace orvalis::platform {

// The program's private folder for temporary copies and caches:
// $XDG_CACHE_HOME/orvalis when XDG_CACHE_HOME is an absolute path, else
// ~/.cache/orvalis. Created 0700 when missing; an existing one is narrowed
// to 0700. Empty when it cannot be made or is not a real folder (no link)
// owned by this user.
std::string orvalisCacheFolder();

}  // namespace orvalis::platform
