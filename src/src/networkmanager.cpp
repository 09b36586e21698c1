#include "src/src/networkmanager.h"

TypedPointerList<NetworkManager> networkManagerList(0);
