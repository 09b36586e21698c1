#pragma once

// The digest length in octets of a library digest number (1 SHA-1, 2 SHA-224,
// 3 SHA-256, 4 SHA-384, 5 SHA-512, 6 RIPEMD-128, 7 RIPEMD-160, 8 MD5, 10 to 13
// SHA3-224 to SHA3-512); 0 for any other number.
int hashAlgoDigestLength(int algo);
