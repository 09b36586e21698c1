#pragma once

// The network manager and its process-wide list, built before main.

#include "libutils/src/ptrlist.h"

class NetworkManager {};

// Empty at start-up; it does not own its elements.
extern TypedPointerList<NetworkManager> networkManagerList;
