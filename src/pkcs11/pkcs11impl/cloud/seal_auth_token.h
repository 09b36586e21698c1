#pragma once

// The seal authorisation token that a program outside the module publishes
// as text, either as a named shared-memory object or as a file in the
// account's token folder. The module only reads it; an empty text means
// nothing could be read.

#include <string>

namespace quenzelcloud {

// The name of the shared-memory object and of the file.
inline constexpr const char kCloudSharedName[] = "QuenzelCloudShered";

// The text of the shared-memory object up to its first NUL byte.
std::string readCloudShared();
// The whole content of the regular file kCloudSharedName in `folder` (at
// most 1 MiB), read without waiting for a FIFO's writer.
std::string readCloudSharedFile(const std::string &folder);

}  // namespace quenzelcloud
