#pragma once

// The hash values of the API (options 15, 53 and the low byte of option 25)
// against the engine's digest ids.

// The engine's digest id of an API hash value, 0 when the value is unknown.
int internalDigest(int apiValue);
// The API value of a digest id, 0 when the table has none.
int apiHashValue(int digest);
// Whether the value may be set: every known value but MD5 and RIPEMD-128.
bool hashValueAccepted(int apiValue);
