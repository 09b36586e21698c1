/*
 * Looks results up by key and, once kMaxEntries are held, empties the whole map before storing
 * another.
 */
#include "libx509/signaturememo.h"

// The pointer leads into the map and is invalid once the map is emptied.
const int *SignatureCheckMemo::find(const std::string &key) const {
    const auto found = results_.find(key);
    return found == results_.end() ? nullptr : &found->second;
}

void SignatureCheckMemo::store(const std::string &key, int result) {
    if (results_.size() >= kMaxEntries) results_.clear();
    results_[key] = result;
}
