#include "cloud/seal_auth_token.h"

namespace quenzelcloud {

std::string readCloudShared() { return {}; }
std::string readCloudSharedFile(const std::string &) { return {}; }

}  // namespace quenzelcloud
