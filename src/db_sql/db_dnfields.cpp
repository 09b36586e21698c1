/*
 * Folds name values to upper case and collects them as unique (type, value) pairs.
 * addUniqueDnField() folds before it compares, so spellings that differ only in the case of the
 * covered letters become one entry.
 */
#include "src/db_sql/db_dnfields.h"

#include <algorithm>

namespace {

struct PairMapping {
    unsigned char lead, from, to;
};

// Keys stored in the certificate database were upper-cased with exactly
// this table (the 0xC5 0xB3 row included).
constexpr PairMapping kPolishUpper[] = {
    {0xC3, 0xB3, 0x93}, {0xC4, 0x85, 0x84}, {0xC4, 0x87, 0x86}, {0xC4, 0x99, 0x98}, {0xC5, 0x82, 0x81},
    {0xC5, 0x84, 0x83}, {0xC5, 0x9B, 0x9A}, {0xC5, 0xB3, 0x93}, {0xC5, 0xBA, 0xB9}, {0xC5, 0xBC, 0xBB},
};

}  // namespace

void toUpperPl(std::string &text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') {
            text[i] = static_cast<char>(c - 'a' + 'A');
            continue;
        }
        // The table has no lead bytes outside this range, so other bytes stay as they are.
        if (c < 0xC3 || c > 0xC5) continue;
        // A lead byte at the very end has no second byte to look up.
        if (i + 1 == text.size()) break;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        for (const PairMapping &m : kPolishUpper) {
            if (m.lead == c && m.from == second) {
                // Only the second byte changes, so the length stays the same: C4 85 becomes C4 84.
                // The extra increment steps over the rewritten byte.
                text[i + 1] = static_cast<char>(m.to);
                ++i;
                break;
            }
        }
    }
}

void addUniqueDnField(DnFieldList &list, char type, const char *value, std::size_t length, std::string &emailOut) {
    std::string text(value ? value : "", value ? length : 0);
    toUpperPl(text);
    // Set before the duplicate check, so a repeated address still reaches emailOut, and a later
    // one replaces an earlier one.
    if (type == 'e') emailOut = text;
    const auto same = [&](const std::pair<char, std::string> &p) { return p.first == type && p.second == text; };
    if (std::find_if(list.begin(), list.end(), same) == list.end()) list.emplace_back(type, std::move(text));
}

void appendFound(FoundCertList &list, std::int32_t recRef, const std::vector<std::uint8_t> &der) {
    list.push_back(FoundCert{recRef, der});
}
