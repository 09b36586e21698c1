#pragma once

// The renewal error lives with the renewal windows, which raise it too.
#include "src/recert/windows/recertificationexception.h"
