#pragma once

// The order of the timestamp lists of a signature: the latest token first,
// tokens of one time by ascending serial number; and the identity of a
// token by its information.

#include <algorithm>
#include <memory>

#include "src/engine/timestamptoken.h"

// The big-endian magnitudes of two serial numbers: negative, 0 or positive.
int compareSerialNumbers(ASNinteger &a, ASNinteger &b);

// `a` comes before `b`: a later generation time, or the same time and a
// smaller serial number. Same time and serial number: OrvApiException 89.
bool compareTimeStampTokens(TimeStampToken &a, TimeStampToken &b);

// Same policy, message imprint, serial number and generation time.
bool sameTimeStampToken(TimeStampInfo &a, TimeStampInfo &b);

// Appends `token` unless a held token has its serial number, then sorts the
// list by compareTimeStampTokens (OrvApiException 89, the list unsorted,
// when two held tokens share time and serial number).
template <class Container>
void addTimeStampToList(Container &tokens, std::shared_ptr<TimeStampToken> token) {
    const bool held = std::any_of(tokens.begin(), tokens.end(), [&](const std::shared_ptr<TimeStampToken> &t) {
        return compareSerialNumbers(t->info.serialNumber, token->info.serialNumber) == 0;
    });
    if (!held) tokens.push_back(std::move(token));
    // Ties are refused before sorting, so that the sort itself never throws.
    for (auto i = tokens.begin(); i != tokens.end(); ++i)
        for (auto j = std::next(i); j != tokens.end(); ++j) compareTimeStampTokens(**i, **j);
    auto before = [](const std::shared_ptr<TimeStampToken> &a, const std::shared_ptr<TimeStampToken> &b) {
        return compareTimeStampTokens(*a, *b);
    };
    if constexpr (requires { tokens.sort(before); })
        tokens.sort(before);
    else
        std::stable_sort(tokens.begin(), tokens.end(), before);
}
