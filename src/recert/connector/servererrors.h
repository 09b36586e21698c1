#pragma once

// The renewal services' error list in a fault's detail: the remote
// services' one scan.

#include <string_view>
#include <vector>

#include "src/remote/servererrors.h"

using RecertServerError = ServiceErrorEntry;

inline std::vector<RecertServerError> parseServerErrors(std::string_view detail) { return parseServiceErrors(detail); }
