#pragma once

// The values the connector exchanges live with the renewal windows, which
// build and show them too.
#include "src/recert/windows/recertdata.h"
