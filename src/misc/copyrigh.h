#pragma once

// The product information: fixed-size, zero-padded text fields that a
// packaging step may overwrite in place. Kinds: 0 copyright, 1 product name,
// 2 and 3 reserved, 4 engine version, 5 build tag.

const char *getProductInfo(int kind);
