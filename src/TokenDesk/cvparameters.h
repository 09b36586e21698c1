#pragma once

// One set of card-verifiable request parameters and its text form in the
// registry (UserCVReq and the values of SavedCVReqs): fields joined by line
// feeds, numbers in unsigned decimal.

#include <cstdint>
#include <vector>

#include "src/TokenDesk/textconv.h"

struct CVRequestParameters {
    CString name = EmptyCString();
    std::uint32_t signatureAlgorithm = 0;
    CString car = EmptyCString();
    CString chr = EmptyCString();
    int externalKind = 0;  // 0 none, 1 card key, 2 key file
    std::uint32_t externalAlgorithm = 0;
    CString previousCar = EmptyCString();
    CString keyId = EmptyCString();  // kind 1: the card key's CKA_ID as hexadecimal text
    CString keyLabel = EmptyCString();
    CString keyFile = EmptyCString();

    // Empties every field but the name.
    void Clear();
    // Names take no part; the algorithms unless ignored.
    bool Equals(const CVRequestParameters &other, bool ignoreAlgorithms) const;
    CString ToText() const;
    // False (fields unspecified) when the text is not a set.
    bool FromText(const CString &text);
};

// Hexadecimal text of bytes, pairs separated by blanks; shortened for
// display past 20 characters to 9, "..." and 9.
CString HexIdText(const std::uint8_t *bytes, std::size_t count);
CString ShortenedHexText(const CString &text);
// Pairs of hexadecimal digits, white space allowed between them.
bool ParseHexIdText(const CString &text, std::vector<std::uint8_t> &out);
