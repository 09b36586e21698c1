/*
 * Implements the GeneralName CHOICE and the structures it can hold, with decoding, encoding and
 * comparison. A GeneralName read lets the base CHOICE pick an alternative, then checks the tag of
 * the one chosen before accepting the result. The index of the chosen alternative ties together
 * the pointer list, the tag table and the cases of the comparison, so these three must keep the
 * same order. Comparison works on decoded members or raw octets, depending on the alternative.
 */
#include "libx509/gennames.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Tag and length are compared first, so memcmp() sees equal sizes, and it is skipped for empty
// contents, which may have no data to point to.
bool sameElement(ASNany &a, ASNany &b) {
    return a.tag == b.tag && a.contentLen == b.contentLen &&
           (a.contentLen == 0 || std::memcmp(a.contentData(), b.contentData(), a.contentLen) == 0);
}

bool sameOctets(ASNoctstr &a, ASNoctstr &b) {
    return a.length == b.length && (a.length == 0 || std::memcmp(a.valueData(), b.valueData(), a.length) == 0);
}

}  // namespace

// ---------------------------------------------------------------- OtherName

OtherName::OtherName(std::uint8_t t) : ASNsequenceF(t), typeId(0u), value(0xA0) {
    value.inner.flags |= ASN_FLAG_CONTEXT;
}

bool OtherName::operator==(OtherName &other) {
    return typeId == other.typeId && sameElement(value.inner, other.value.inner);
}

void OtherName::clear() {
    typeId.clear();
    value.clear();
}

int OtherName::read_contents(GenericFile &in, int n) {
    // Only ASN_FLAG_CONST is handed down to the members; other flags of this object stay with it.
    const std::uint8_t readFlags = flags & ASN_FLAG_CONST;
    const int t = typeId.read(in, n, readFlags);
    if (t <= 0) return t;
    // The value is mandatory, so an identifier that fills the body is a mismatch.
    if (t >= n) return 0;
    const int v = value.read(in, n - t, readFlags);
    if (v <= 0) return v;
    return t + v == n ? 1 : 0;
}

int OtherName::write_contents(GenericFile &out) {
    int r = typeId.write(out);
    if (r <= 0) return r;
    r = value.write(out);
    return r > 0 ? 1 : r;
}

int OtherName::lenOfBody() { return typeId.encodedLength() + value.encodedLength(); }

void OtherName::hashContents(LaHash *hash) {
    typeId.hashEncoding(hash);
    value.hashEncoding(hash);
}

// ---------------------------------------------------------------- Name

Name::Name(std::uint8_t t) : ASNchoice(t), rdnSequence(0x30) { setChosen(&rdnSequence); }

void ASNexplName::setName(DistinguishedName &name) {
    inner.rdnSequence = name;
    inner.setChosen(&inner.rdnSequence);
}

// ---------------------------------------------------------------- EDIPartyName

EDIPartyName::EDIPartyName(std::uint8_t t) : ASNsequenceF(t), nameAssigner(0x80), partyName(0x81) {
    nameAssigner.flags |= ASN_FLAG_CONTEXT;
    partyName.flags |= ASN_FLAG_CONTEXT;
}

// A name assigner on one side only makes the two unequal; if both lack it, partyName alone
// decides.
bool EDIPartyName::operator==(EDIPartyName &other) {
    if (nameAssignerPresent != other.nameAssignerPresent) return false;
    if (nameAssignerPresent && !sameElement(nameAssigner, other.nameAssigner)) return false;
    return sameElement(partyName, other.partyName);
}

void EDIPartyName::clear() {
    nameAssigner.clear();
    partyName.clear();
    nameAssignerPresent = false;
}

// Consumption is measured by stream position: an element that moves Tell() from 100 to 106 with n
// = 10 leaves 4 octets for the next.
int EDIPartyName::read_contents(GenericFile &in, int n) {
    const int start = in.Tell();
    bool partyRead = false;
    for (int i = 0; i < 2 && in.Tell() - start < n; ++i) {
        ASNany element(TAG_ANY);
        element.flags |= ASN_FLAG_CONTEXT;
        const int r = element.read(in, n - (in.Tell() - start), static_cast<std::uint8_t>(flags));
        if (r <= 0) return r;
        if ((element.tag & 0xC0) != 0x80) return 0;
        try {
            switch (element.tag & 0x1F) {
                case 0:
                    nameAssigner.copyFrom(element);
                    nameAssignerPresent = true;
                    break;
                case 1:
                    partyName.copyFrom(element);
                    partyRead = true;
                    break;
                default:
                    return 0;
            }
        } catch (const std::bad_alloc &) {
            // copyFrom() may allocate, so a failed allocation is reported as a result code like
            // other read failures.
            return EASN_MEM;
        }
    }
    // partyName is mandatory: a body holding only [0] is fully consumed but still gives 0.
    return in.Tell() - start == n && partyRead ? 1 : 0;
}

int EDIPartyName::write_contents(GenericFile &out) {
    if (nameAssignerPresent) {
        const int r = nameAssigner.write(out);
        if (r <= 0) return r;
    }
    const int r = partyName.write(out);
    return r > 0 ? 1 : r;
}

int EDIPartyName::lenOfBody() {
    return (nameAssignerPresent ? nameAssigner.encodedLength() : 0) + partyName.encodedLength();
}

void EDIPartyName::hashContents(LaHash *hash) {
    if (nameAssignerPresent) nameAssigner.hashEncoding(hash);
    partyName.hashEncoding(hash);
}

// ---------------------------------------------------------------- GeneralName

GeneralName::GeneralName(std::uint8_t t)
    : ASNchoice(t),
      otherName(0xA0),
      rfc822Name(0x81),
      dNSName(0x82),
      x400Address(0xA3),
      directoryName(0xA4),
      ediPartyName(0xA5),
      uniformResourceIdentifier(0x86),
      iPAddress(0x87),
      registeredID(0x88u),
      list{&otherName, &rfc822Name, &dNSName, &x400Address, &directoryName, &ediPartyName,
           &uniformResourceIdentifier, &iPAddress, &registeredID, nullptr} {
    // The null at the end of the list stops the loop, so it must stay last.
    for (int i = 0; list[i]; ++i) list[i]->flags |= ASN_FLAG_CONTEXT;
}

namespace {

// Indexed by chosenIndex(), in the same order as `list`.
constexpr std::uint8_t alternativeTags[9] = {0xA0, 0x81, 0x82, 0xA3, 0xA4, 0xA5, 0x86, 0x87, 0x88};

}  // namespace

bool GeneralName::chosenTagExpected() {
    const int index = chosenIndex();
    if (index < 0) return false;
    // The constructed bit 0x20 is ignored. For dNSName, 0xA2 ^ 0x82 is 0x20 and passes, whereas
    // 0x16 ^ 0x82 is 0x94 and fails.
    if (((list[index]->tag ^ alternativeTags[index]) & ~0x20) == 0) return true;
    // Without this the alternative would keep the foreign tag after the refused read.
    list[index]->tag = alternativeTags[index];
    setChosen(nullptr);
    return false;
}

int GeneralName::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    const int r = ASNchoice::read(in, maxLength, readFlags);
    // The tag is checked only after a successful read; failures are returned unchanged and a wrong
    // tag becomes 0.
    return r > 0 && !chosenTagExpected() ? 0 : r;
}

int GeneralName::readFromAny(ASNany &any) {
    const int r = ASNchoice::readFromAny(any);
    return r > 0 && !chosenTagExpected() ? 0 : r;
}

// Text alternatives are compared octet by octet, so names that differ only in letter case are
// unequal.
bool GeneralName::operator==(GeneralName &other) {
    const int index = chosenIndex();
    // Two names with nothing chosen share a negative index, pass this test and end in the
    // exception below.
    if (index != other.chosenIndex()) return false;
    switch (index) {
        case 0: return otherName == other.otherName;
        case 1: return sameOctets(rfc822Name, other.rfc822Name);
        case 2: return sameOctets(dNSName, other.dNSName);
        // The names inside the explicit wrapper are compared, not their encodings.
        case 4: return directoryName.inner.rdnSequence == other.directoryName.inner.rdnSequence;
        case 5: return ediPartyName == other.ediPartyName;
        case 6: return sameOctets(uniformResourceIdentifier, other.uniformResourceIdentifier);
        case 7: return sameOctets(iPAddress, other.iPAddress);
        case 8: return registeredID == other.registeredID;
        default: throw ASNexception("Nieobsługiwany typ GeneralName: " + std::to_string(index));
    }
}
