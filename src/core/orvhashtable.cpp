#include "src/core/orvhashtable.h"

namespace {

struct HashRow {
    int apiValue;
    int digest;
};

constexpr HashRow kHashes[] = {
    {1, 1}, {2, 8}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 10}, {10, 11}, {11, 12}, {12, 13},
};

}  // namespace

int internalDigest(int apiValue) {
    for (const HashRow &row : kHashes)
        if (row.apiValue == apiValue) return row.digest;
    return 0;
}

int apiHashValue(int digest) {
    for (const HashRow &row : kHashes)
        if (row.digest == digest) return row.apiValue;
    return 0;
}

bool hashValueAccepted(int apiValue) { return internalDigest(apiValue) != 0 && apiValue != 2 && apiValue != 7; }
