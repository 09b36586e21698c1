#include "libpkcs15/asnpkcs15pinattributes.h"

#include <new>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/pkcs15assert.h"

namespace {

void setInt(ASNinteger &field, int value) {
    field.setUint64(static_cast<std::uint64_t>(static_cast<unsigned>(value)));
}

}  // namespace

ASNPkcs15PinAttributes::ASNPkcs15PinAttributes(std::uint8_t t) : ASNsequenceF(t) { resetOptional(); }

ASNPkcs15PinAttributes::~ASNPkcs15PinAttributes() = default;

void ASNPkcs15PinAttributes::resetOptional() {
    wasMaxLength = wasPinReference = wasPadChar = wasLastPinChange = wasPath = false;
    pkcs15asn::setExplicitForm(pinReference, false);
    pinReference.setTag(0x80);
}

ASNPkcs15PinAttributes &ASNPkcs15PinAttributes::operator=(const ASNPkcs15PinAttributes &other) {
    PKCS15_ASSERT(!( flags & ASN_FLAG_CONST ), "!( flags & ASN_FLAG_CONST )", "asnpkcs15pinattributes");
    if (&other == this) return *this;
    auto &source = const_cast<ASNPkcs15PinAttributes &>(other);
    wasMaxLength = other.wasMaxLength;
    wasPinReference = other.wasPinReference;
    wasPadChar = other.wasPadChar;
    wasLastPinChange = other.wasLastPinChange;
    wasPath = other.wasPath;
    pinFlags.copyFrom(source.pinFlags);
    pinType.copyFrom(source.pinType);
    minLength.copyFrom(source.minLength);
    storedLength.copyFrom(source.storedLength);
    if (wasMaxLength) maxLength.copyFrom(source.maxLength);
    if (wasPinReference) pinReference.copyFrom(source.pinReference);
    if (wasPadChar) padChar.copyFrom(source.padChar);
    if (wasLastPinChange) lastPinChange.copyValue(other.lastPinChange);
    if (wasPath) path = other.path;
    return *this;
}

void ASNPkcs15PinAttributes::clear() {
    pinFlags.clear();
    pinType.clear();
    minLength.clear();
    storedLength.clear();
    maxLength.clear();
    pinReference.clear();
    padChar.clear();
    lastPinChange.clear();
    path.clear();
    resetOptional();
}

int ASNPkcs15PinAttributes::read_contents(GenericFile &in, int n) {
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    int consumed = 0;
    ASNobject *mandatory[] = {&pinFlags, &pinType, &minLength, &storedLength};
    for (ASNobject *field : mandatory) {
        const int r = field->read(in, n - consumed, readFlags);
        if (r <= 0) return r;
        consumed += r;
    }
    resetOptional();
    const pkcs15asn::OrderedMember optional[] = {
        {0x02, false, &maxLength, &wasMaxLength},
        {0x80, true, &pinReference, &wasPinReference, pkcs15asn::takeEitherForm},
        {0x04, false, &padChar, &wasPadChar},
        {0x18, false, &lastPinChange, &wasLastPinChange},
        {0x30, false, &path, &wasPath},
    };
    return pkcs15asn::readOrderedMembers(in, n - consumed, flags, optional);
}

void ASNPkcs15PinAttributes::presentMembers(ASNobject **out) {
    int k = 0;
    out[k++] = &pinFlags;
    out[k++] = &pinType;
    out[k++] = &minLength;
    out[k++] = &storedLength;
    if (wasMaxLength) out[k++] = &maxLength;
    if (wasPinReference) out[k++] = &pinReference;
    if (wasPadChar) out[k++] = &padChar;
    if (wasLastPinChange) out[k++] = &lastPinChange;
    if (wasPath) out[k++] = &path;
    out[k] = nullptr;
}

int ASNPkcs15PinAttributes::write_contents(GenericFile &out) {
    ASNobject *members[10];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15PinAttributes::lenOfBody() {
    ASNobject *members[10];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15PinAttributes::hashContents(LaHash *hash) {
    ASNobject *members[10];
    presentMembers(members);
    asnHashMembers(members, hash);
}

bool ASNPkcs15PinAttributes::set(unsigned pinFlagsValue, int pinTypeValue, const unsigned short *pathIds,
                                 int pathCount, int minLengthValue, int storedLengthValue, int maxLengthValue,
                                 int pinReferenceValue, unsigned char padCharValue) {
    PKCS15_ASSERT(!( flags & ASN_FLAG_CONST ), "!( flags & ASN_FLAG_CONST )", "asnpkcs15pinattributes");
    try {
        pinFlags.setFromUint(pinFlagsValue);
        setInt(pinType, pinTypeValue);
        setInt(minLength, minLengthValue > 4 ? minLengthValue : 4);
        setInt(storedLength, storedLengthValue);
        wasMaxLength = maxLengthValue != 0;
        if (wasMaxLength)
            setInt(maxLength, maxLengthValue);
        else
            maxLength.clear();
        // The DEFAULT reference 0 is never written.
        wasPinReference = pinReferenceValue != 0;
        if (wasPinReference)
            setInt(pinReference, pinReferenceValue);
        else
            pinReference.clear();
        wasPadChar = (pinFlagsValue & PKCS15_PIN_NEEDS_PADDING) != 0;
        if (wasPadChar) {
            if (!padChar.setValue(&padCharValue, 1)) return false;
        } else {
            padChar.clear();
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    wasPath = pathIds != nullptr;
    if (wasPath) return path.setFileIds(pathIds, pathCount);
    path.clear();
    return true;
}
