#pragma once

// The table of 85 standard elliptic curves (SEC 2, Brainpool, ANSI X9.62,
// WTLS), its lookups by index, identifier and key domain, and the explicit
// form of each curve.

#include "laasym/lae2ndsakeydomain.h"
#include "laasym/laepdsakeydomain.h"
#include "libasn/asnobjid.h"

#include <string>

class ECSpecifiedDomain;

struct StandardCurve {
    int index;  // 0-84, the position in the table
    int flag;
    int kind;   // 0 prime field, 1 characteristic two
    int group;  // 1 SEC 2, 3 Brainpool, 4 ANSI X9.62, 5 WTLS
    const ASNobjectId *oid;
    const char *longName;
    const char *shortName;
    const char *alias;                // null when none
    LaEpDsaKeyDomain *primeDomain;    // kind 0; shared, read only
    LaE2nDsaKeyDomain *binaryDomain;  // kind 1; null for the normal-basis curves
};

inline constexpr int kStandardCurveCount = 85;

// Null outside 0-84.
const StandardCurve *getStandardDomainParameters(int index);
// The first record in index order with that identifier, or null.
const StandardCurve *findStandardCurve(const ASNobjectId &oid);
LaGeneralDsaKeyDomain *getStandardKeyDomain(int index);
LaGeneralDsaKeyDomain *getNamedCurveKeyDomain(const ASNobjectId &oid);

// The first record after index `after` whose key domain of the same kind
// equals `domain`; null (or -1) when none.
const StandardCurve *findStandardCurveByDomain(const LaGeneralDsaKeyDomain &domain, int after);
int nextStandardCurveIndex(const LaGeneralDsaKeyDomain &domain, int after);
// Equality of two key domains by their values (same kind, curve, generator,
// order and cofactor).
bool keyDomainsEqual(const LaGeneralDsaKeyDomain &x, const LaGeneralDsaKeyDomain &y);

// Field size in bits of a key domain (0 for null) and of a record (191 or
// 239 for the normal-basis curves).
int getFieldBits(const LaGeneralDsaKeyDomain *domain);
int getStandardCurveFieldBits(const StandardCurve *curve);

// The explicit description of record `index`; false when there is none.
bool specifiedDomainOfStandardCurve(int index, ECSpecifiedDomain &out);

// Security strength in bits of record `index` (0: below 80, and outside 0-84).
int getStandardCurveStrength(int index);
// 1 "SECG", 2 "NIST", 3 "Brainpool", 4 "X9.62", 5 "WTLS"; null otherwise.
const char *getStandardName(int standard);
// The next index after `after` (-1: from the start) whose record has the
// parameters of record `index`, the record itself left out; -1 when none.
int nextEquivalentCurve(int index, int after);
// The short names of record `index` and of its equivalents, its own first,
// joined by "/"; empty outside 0-84.
std::string joinedCurveNames(int index);
// "Krzywa nad [n bitowym ]ciałem prostym|binarnym[ z normy|z norm A/B]" of
// record `index` and its equivalents (UTF-8); empty outside 0-84.
std::string describeStandardCurve(int index);
