#pragma once

// Names of the engine's hash numbers in the micalg parameter of
// multipart/signed: 1 "sha1" ... 13 "sha3_512"; null for a number without one.
const char *micalgName(int hash);
