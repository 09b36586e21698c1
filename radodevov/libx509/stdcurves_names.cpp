/*
 * Answers questions about a curve record by its index: its strength, the names of its standards,
 * its equivalents and a Polish description. The two text builders share one list, made by
 * curveAndEquivalents, which steps through nextEquivalentCurve until that returns -1. Equivalence
 * rests on comparing key domains, so it is worked out on each call and not stored.
 */
#include "libx509/stdcurves.h"

#include <iterator>
#include <vector>

namespace {

// Security strengths of the records in index order.
constexpr int kStrengths[] = {
    0,   0,   0,   0,   80,  80,  80,  96,  96,  112, 112, 128, 128, 192, 256,          // secp
    0,   0,   0,   0,   80,  80,  80,  96,  96,  112, 112, 112, 128, 128, 192, 192,    // sect
    256, 256,                                                                          // sect571
    80,  80,  96,  96,  112, 112, 128, 128, 160, 160, 192, 192, 256, 256,              // brainpool
    96,  96,  96,  112, 112, 112, 128,                                                 // prime
    80,  80,  80,  80,  96,  96,  96,  96,  96,  96,  112, 112, 112, 112, 112, 128,    // c2
    128, 160, 160, 192,                                                                // c2
    0,   80,  0,   80,  0,   80,  0,   80,  112, 112, 112,                             // wtls
};
// The strengths are matched to records by position alone, so a record added to the table needs its
// strength at the same place; a differing count stops the build.
static_assert(std::size(kStrengths) == kStandardCurveCount);

// The record and its equivalents, the record first.
std::vector<const StandardCurve *> curveAndEquivalents(int index) {
    std::vector<const StandardCurve *> curves;
    const StandardCurve *curve = getStandardDomainParameters(index);
    if (curve == nullptr) return curves;
    curves.push_back(curve);
    // Starting at -1 also finds equivalents that stand before the record in the table. Each hit
    // becomes the next starting point, so the walk moves forward and ends.
    for (int next = nextEquivalentCurve(index, -1); next >= 0; next = nextEquivalentCurve(index, next))
        curves.push_back(getStandardDomainParameters(next));
    return curves;
}

}  // namespace

int getStandardCurveStrength(int index) {
    return index >= 0 && index < kStandardCurveCount ? kStrengths[index] : 0;
}

const char *getStandardName(int standard) {
    switch (standard) {
        case 1: return "SECG";
        case 2: return "NIST";
        case 3: return "Brainpool";
        case 4: return "X9.62";
        case 5: return "WTLS";
        default: return nullptr;
    }
}

int nextEquivalentCurve(int index, int after) {
    const LaGeneralDsaKeyDomain *domain = getStandardKeyDomain(index);
    // A record without a key domain has nothing to compare, so its list of equivalents is empty
    // and curveAndEquivalents holds the record alone.
    if (domain == nullptr) return -1;
    // If records 2, 5 and 9 were equal and index is 5, `after` -1 gives 2, `after` 2 skips 5 and
    // gives 9, and `after` 9 gives -1.
    for (int next = nextStandardCurveIndex(*domain, after); next >= 0; next = nextStandardCurveIndex(*domain, next))
        if (next != index) return next;
    return -1;
}

std::string joinedCurveNames(int index) {
    std::string out;
    for (const StandardCurve *curve : curveAndEquivalents(index)) {
        if (!out.empty()) out += '/';
        out += curve->shortName;
    }
    return out;
}

std::string describeStandardCurve(int index) {
    const std::vector<const StandardCurve *> curves = curveAndEquivalents(index);
    if (curves.empty()) return {};
    std::string out = "Krzywa nad ";
    // The front entry is the record asked for; its equivalents have equal domains, so its field
    // size and kind serve for the whole list.
    const int bits = getStandardCurveFieldBits(curves.front());
    if (bits > 0) out += std::to_string(bits) + " bitowym ";
    out += curves.front()->kind == 1 ? "ciałem binarnym" : "ciałem prostym";
    std::vector<std::string> standards;
    for (const StandardCurve *curve : curves) {
        const char *name = getStandardName(curve->group);
        if (name == nullptr) continue;
        bool seen = false;
        // Each standard is named once, in order of first appearance: groups 1, 4, 1 give
        // "SECG/X9.62".
        for (const std::string &s : standards) seen = seen || s == name;
        if (!seen) standards.push_back(name);
    }
    if (!standards.empty()) {
        // Polish needs the singular "normy" for one standard and the plural "norm" for several.
        out += standards.size() == 1 ? " z normy " : " z norm ";
        for (std::size_t i = 0; i < standards.size(); ++i) out += (i ? "/" : "") + standards[i];
    }
    return out;
}
