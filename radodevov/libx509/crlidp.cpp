#include "libx509/crl.h"
#include "libx509/crlread.h"
#include "libx509/extmembers.h"

namespace {

// distributionPoint, three booleans, onlySomeReasons.
constexpr int kMaxElements = 5;

bool isContextClass(const ASNany &element) { return (element.tag & 0xC0) == 0x80; }

bool isTrue(const ASNbool &value) { return value.notEquals(0); }

ASNbool *ifTrue(ASNbool &value) { return isTrue(value) ? &value : nullptr; }

void resetFlag(ASNbool &value, std::uint8_t tag) {
    value.set(false);
    value.tag = tag;
}

// A BOOLEAN DEFAULT FALSE from `element`, refused when it already holds TRUE.
int takeFlag(ASNbool &member, ASNany &element) {
    if (isTrue(member)) return 0;
    return extmembers::takeElement(member, element);
}

// An OPTIONAL member from `element`, refused when already present.
int takeOptional(ASNobject &member, bool &present, ASNany &element) {
    if (present) return 0;
    const int r = extmembers::takeElement(member, element);
    if (r == 1) present = true;
    return r;
}

}  // namespace

IssuingDistributionPoint::IssuingDistributionPoint(std::uint8_t t)
    : ASNsequenceF(t),
      distributionPoint(0xA0),
      onlyContainsUserCerts(0x81),
      onlyContainsCACerts(0x82),
      onlySomeReasons(0x83),
      indirectCRL(0x84) {
    clear();
}

void IssuingDistributionPoint::clear() {
    distributionPoint.clear();
    distributionPointPresent = false;
    resetFlag(onlyContainsUserCerts, 0x81);
    resetFlag(onlyContainsCACerts, 0x82);
    onlySomeReasons.clear();
    onlySomeReasons.tag = 0x83;
    onlySomeReasonsPresent = false;
    resetFlag(indirectCRL, 0x84);
}

int IssuingDistributionPoint::takeElement(ASNany &element) {
    if (!isContextClass(element)) return 0;
    switch (crlread::tagNumber(element)) {
        case 0: return takeOptional(distributionPoint, distributionPointPresent, element);
        case 1: return takeFlag(onlyContainsUserCerts, element);
        case 2: return takeFlag(onlyContainsCACerts, element);
        case 3: return takeOptional(onlySomeReasons, onlySomeReasonsPresent, element);
        case 4: return takeFlag(indirectCRL, element);
        default: return 0;
    }
}

int IssuingDistributionPoint::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    for (int count = 0; !members.atEnd(); ++count) {
        if (count == kMaxElements) return 0;
        ASNany element;
        int r = members.readElement(element);
        if (r <= 0) return r;
        r = takeElement(element);
        if (r != 1) return r;
    }
    return 1;
}

int IssuingDistributionPoint::write_contents(GenericFile &out) {
    return extmembers::write(out, {distributionPointPresent ? &distributionPoint : nullptr,
                                   ifTrue(onlyContainsUserCerts), ifTrue(onlyContainsCACerts),
                                   onlySomeReasonsPresent ? &onlySomeReasons : nullptr, ifTrue(indirectCRL)});
}

int IssuingDistributionPoint::lenOfBody() {
    return extmembers::length({distributionPointPresent ? &distributionPoint : nullptr,
                               ifTrue(onlyContainsUserCerts), ifTrue(onlyContainsCACerts),
                               onlySomeReasonsPresent ? &onlySomeReasons : nullptr, ifTrue(indirectCRL)});
}

void IssuingDistributionPoint::hashContents(LaHash *hash) {
    extmembers::hash(hash, {distributionPointPresent ? &distributionPoint : nullptr, ifTrue(onlyContainsUserCerts),
                            ifTrue(onlyContainsCACerts), onlySomeReasonsPresent ? &onlySomeReasons : nullptr,
                            ifTrue(indirectCRL)});
}
