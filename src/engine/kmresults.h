#pragma once

// Key-manager results as engine results.

#include <span>

// A key-manager result without an engine result in the table.
inline constexpr int kNoEngineResult = -1;

// The engine result of key-manager result `code`: the authentication path's
// translation, and for the codes it does not meet the device set-up's, the
// message layer's and the signing path's; kNoEngineResult for EKM_OK and codes
// outside the table.
int kmEngineResult(int code);
// The same for the codes of the authentication path's translation only.
int kmAuthenticationResult(int code);
// The same for a code among `accepted` (the codes a caller expects), else
// kNoEngineResult.
int kmEngineResult(int code, std::span<const int> accepted);
// Whether the authentication path clears the context's PIN cache on `code`:
// a wrong PIN or roots password, a remote signature cancelled.
bool kmResultClearsPinCache(int code);
