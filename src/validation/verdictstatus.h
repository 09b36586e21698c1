#pragma once

// Verdict status of a signature, timestamp token or certificate.
enum : int {
    SGN_NOT_VER = 1,
    SGN_INV = 2,
    SGN_PART_OK = 3,
    SGN_OK = 4,
};
