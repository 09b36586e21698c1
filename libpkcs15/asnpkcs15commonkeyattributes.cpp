#include "libpkcs15/asnpkcs15commonkeyattributes.h"

#include <new>
#include <stdexcept>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"

ASNPkcs15CommonKeyAttributes::ASNPkcs15CommonKeyAttributes(std::uint8_t t) : ASNsequenceF(t) { resetForms(); }

ASNPkcs15CommonKeyAttributes::~ASNPkcs15CommonKeyAttributes() = default;

void ASNPkcs15CommonKeyAttributes::resetForms() {
    wasNative = wasAccessFlags = wasKeyReference = wasStartDate = wasEndDate = wasAlgReference = false;
    startDate.tag = TAG_GENERAL_TIME;
    startDate.timeType = TAG_GENERAL_TIME;
    pkcs15asn::setExplicitForm(endDate, false);
    endDate.tag = 0x80;
    endDate.timeType = TAG_GENERAL_TIME;
    pkcs15asn::setExplicitForm(algReference, false);
    algReference.tag = 0xA1;
}

void ASNPkcs15CommonKeyAttributes::clear() {
    iD.clear();
    usage.clear();
    native.clear();
    accessFlags.clear();
    keyReference.clear();
    startDate.clear();
    endDate.clear();
    algReference.clear();
    resetForms();
}

int ASNPkcs15CommonKeyAttributes::read_contents(GenericFile &in, int n) {
    resetForms();
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    int r = iD.read(in, n, readFlags);
    if (r <= 0) return r;
    int consumed = r;
    if (consumed == n) return 1;
    r = usage.read(in, n - consumed, readFlags);
    if (r <= 0) return r;
    consumed += r;

    for (int count = 0; count < 6 && consumed < n; ++count) {
        ASNany any(TAG_ANY);
        r = pkcs15asn::readElement(in, n - consumed, flags, any);
        if (r <= 0) return r;
        int taken = 0;
        switch (any.tag) {
        case 0x01:
            if (wasNative || wasAccessFlags || wasKeyReference || wasStartDate || wasEndDate) return 0;
            taken = native.readFromAny(any);
            wasNative = true;
            break;
        case 0x03:
            if (wasAccessFlags) {
                // A repetition is accepted only when it says the same.
                ASNbitstr again;
                if (again.readFromAny(any) != 1 || !again.equals(accessFlags)) return 0;
                taken = 1;
                break;
            }
            if (wasKeyReference || wasStartDate || wasEndDate || wasAlgReference) return 0;
            taken = accessFlags.readFromAny(any);
            wasAccessFlags = true;
            break;
        case 0x02:
            if (wasKeyReference || wasStartDate || wasEndDate || wasAlgReference) return 0;
            taken = keyReference.readFromAny(any);
            wasKeyReference = true;
            break;
        case 0x17:
        case 0x18:
            if (wasStartDate || wasEndDate || wasAlgReference) return 0;
            startDate.tag = any.tag;
            startDate.timeType = any.tag;
            taken = startDate.readFromAny(any);
            wasStartDate = true;
            break;
        case 0x80:
        case 0xA0:
            if (wasEndDate || wasAlgReference) return 0;
            // The explicit form takes GeneralizedTime and UTCTime alike.
            taken = pkcs15asn::takeEitherForm(endDate, any);
            wasEndDate = true;
            break;
        case 0x81:
        case 0xA1:
            if (wasAlgReference) return 0;
            taken = pkcs15asn::takeEitherForm(algReference, any);
            if (taken == 1) wasAlgReference = true;
            break;
        default:
            return 0;
        }
        if (taken != 1) return taken;
        consumed += r;
    }
    return consumed == n ? 1 : 0;
}

int ASNPkcs15CommonKeyAttributes::presentMembers(ASNobject **out) {
    int k = 0;
    out[k++] = &iD;
    out[k++] = &usage;
    if (wasNative) out[k++] = &native;
    if (wasAccessFlags) out[k++] = &accessFlags;
    if (wasKeyReference) out[k++] = &keyReference;
    if (wasStartDate) out[k++] = &startDate;
    if (wasEndDate) out[k++] = &endDate;
    if (wasAlgReference) out[k++] = &algReference;
    out[k] = nullptr;
    return k;
}

int ASNPkcs15CommonKeyAttributes::write_contents(GenericFile &out) {
    ASNobject *members[9];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15CommonKeyAttributes::lenOfBody() {
    ASNobject *members[9];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15CommonKeyAttributes::hashContents(LaHash *hash) {
    ASNobject *members[9];
    presentMembers(members);
    asnHashMembers(members, hash);
}

int ASNPkcs15CommonKeyAttributes::getKeyReference() {
    if (!wasKeyReference) return -1;
    try {
        const std::uint64_t v = keyReference.toUint64();
        return v >= 0x7FFFFFFF ? -1 : static_cast<int>(v);
    } catch (const std::overflow_error &) {
        return -1;
    }
}

bool ASNPkcs15CommonKeyAttributes::setKeyReference(int ref) {
    if (ref < 0) {
        keyReference.clear();
        wasKeyReference = false;
        return true;
    }
    try {
        keyReference.setUint64(static_cast<std::uint64_t>(ref));
    } catch (const std::bad_alloc &) {
        return false;
    }
    wasKeyReference = true;
    return true;
}

bool ASNPkcs15CommonKeyAttributes::isNative() { return !wasNative || native.value() != 0; }
