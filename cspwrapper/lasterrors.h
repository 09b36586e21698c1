#pragma once

// The last error of a wrapper failure reaches the wrapper's own thread value
// and the caller's, through the FuncSetLastError of the latest table a
// caller handed to CPAcquireContext (the wrapper may carry its own copy of
// the platform library).

#include <cstdint>

namespace cspwrapper {

using SetLastErrorFn = void (*)(std::uint32_t code);

void setWrapperLastError(std::uint32_t code);
void rememberCallerSetLastError(SetLastErrorFn fn);
SetLastErrorFn callerSetLastError();

}  // namespace cspwrapper
