#pragma once

// Registration of the wrapper module (DllRegisterServer and
// DllUnregisterServer of kalvexcsp-x64.so).

#include <cstdint>

#include "cspwrapper/wrappersettings.h"

namespace cspwrapper {

// 0, or an HRESULT; a failure leaves no provider key behind.
std::int32_t registerWrapper();
// Always 0; the smart-card keys stay.
std::int32_t unregisterWrapper();

}  // namespace cspwrapper
