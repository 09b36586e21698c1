#pragma once

#include <memory>

#include "lahash/lahash.h"

// Makes `dst` a hash of the same class and state as `src`. When `dst`
// already holds an object of that class, its state is overwritten in place
// without allocating; otherwise `dst` is replaced by a clone of `src`.
void laCopyHashState(std::unique_ptr<LaHash> &dst, const LaHash &src);
