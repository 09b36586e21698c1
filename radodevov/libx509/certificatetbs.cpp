/*
 * Converts the signed part of a certificate, and the validity pair inside it, between encoding and
 * members. Reading looks at the first element to learn whether a version is given, then takes the
 * mandatory members in order, then up to three optional ones chosen by context tag. The presence
 * flags and the extension count left by reading or copying later decide, through one shared member
 * list, what is written, measured and hashed. The read functions answer 1 for success and 0 for a
 * mismatch, and pass stream failures on.
 */
#include <new>

#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/extmembers.h"

namespace {

constexpr std::uint8_t TAG_INTEGER = 0x02;
constexpr std::uint8_t TAG_CONSTRUCTED = 0x20;
// The encoded number is one less than the version it names, so version 3 is stored as 2.
constexpr int VERSION_3 = 2;

// The top two bits of a tag hold its class: 0x30 & 0xC0 is 0, universal, while 0xA3 & 0xC0 is
// 0x80, context.
bool isUniversalClass(const ASNany &element) { return (element.tag & 0xC0) == 0; }
bool isContextClass(const ASNany &element) { return (element.tag & 0xC0) == 0x80; }
// The low five bits hold the number: 0xA3 & 0x1F is 3.
int tagNumber(const ASNany &element) { return element.tag & 0x1F; }

// A unique identifier decoded from an element read ahead, once only: 1, 0
// no match (also a second one), EASN_MEM.
int takeIdentifierOnce(ASNbitstr &identifier, bool &present, ASNany &element) {
    if (present) return 0;
    const int r = extmembers::takeElement(identifier, element);
    // Set only after a successful decode, so a rejected identifier is not encoded later.
    if (r == 1) present = true;
    return r;
}

}  // namespace

// ---------------------------------------------------------------- Validity

Validity::Validity(std::uint8_t timeTag) : ASNsequenceF(0), notBefore(timeTag), notAfter(timeTag) {}

Validity &Validity::operator=(const Validity &other) {
    if (&other == this) return *this;
    notBefore = other.notBefore;
    notAfter = other.notAfter;
    return *this;
}

void Validity::clear() {
    notBefore.clear();
    notAfter.clear();
}

int Validity::read_contents(GenericFile &in, int n) {
    const auto memberFlags = static_cast<std::uint8_t>(flags);
    const int a = notBefore.read(in, n, memberFlags);
    if (a <= 0) return a;
    // notAfter is mandatory, so notBefore must not use up the body.
    if (a >= n) return 0;
    const int b = notAfter.read(in, n - a, memberFlags);
    if (b <= 0) return b;
    // Two UTCTime members of 15 octets each fit n = 30 exactly; with n = 32 the two spare octets
    // make it a mismatch.
    return a + b == n ? 1 : 0;
}

int Validity::write_contents(GenericFile &out) { return extmembers::write(out, {&notBefore, &notAfter}); }

int Validity::lenOfBody() { return extmembers::length({&notBefore, &notAfter}); }

void Validity::hashContents(LaHash *hash) { extmembers::hash(hash, {&notBefore, &notAfter}); }

// ---------------------------------------------------------------- TBSCertificate

TBSCertificate::TBSCertificate()
    : ASNsequenceF(0),
      version(0xA0),
      signature(0x30),
      validity(TAG_GENERAL_TIME),
      issuerUniqueID(0x81),
      subjectUniqueID(0x82),
      extensions(0xA3) {
    // A new object is thus version 1, which is encoded by leaving the field out.
    version.inner.setUint64(0);
}

TBSCertificate &TBSCertificate::operator=(const TBSCertificate &other) {
    if (&other == this) return *this;
    auto &source = const_cast<TBSCertificate &>(other);
    version.inner.copyFrom(source.version.inner);
    serialNumber.copyFrom(source.serialNumber);
    signature = source.signature;
    issuer = source.issuer;
    validity = source.validity;
    subject = source.subject;
    subjectPublicKeyInfo.assign(source.subjectPublicKeyInfo);
    issuerUniqueIDPresent = source.issuerUniqueIDPresent;
    subjectUniqueIDPresent = source.subjectUniqueIDPresent;
    // An absent identifier is not copied. Whatever this object held before stays in the member,
    // but the cleared flag keeps it out of the encoding.
    if (issuerUniqueIDPresent) issuerUniqueID.copyFrom(source.issuerUniqueID);
    if (subjectUniqueIDPresent) subjectUniqueID.copyFrom(source.subjectUniqueID);

    Extensions &list = extensions.inner;
    list.Clear();
    for (ListPosition pos = source.extensions.inner.GetHeadPosition(); pos;) {
        const Extension *from = source.extensions.inner.GetNext(pos);
        // The non-throwing form lets the list be emptied before bad_alloc is raised, so a failed
        // copy does not leave half of the extensions behind.
        auto *copy = new (std::nothrow) Extension();
        if (!copy) {
            list.Clear();
            throw std::bad_alloc();
        }
        // Until AddTail has taken it, the copy belongs to this function, so the handler deletes it
        // before emptying the list.
        try {
            *copy = *from;
            list.AddTail(copy);
        } catch (const std::bad_alloc &) {
            delete copy;
            list.Clear();
            throw;
        }
    }
    return *this;
}

void TBSCertificate::clear() {
    version.inner.clear();
    version.inner.tag = TAG_INTEGER;
    // Clearing returns the version to its DEFAULT, as in the constructor.
    version.inner.setUint64(0);
    serialNumber.clear();
    serialNumber.tag = TAG_INTEGER;
    signature.clear();
    issuer.clear();
    validity.clear();
    subject.clear();
    subjectPublicKeyInfo.clear();
    issuerUniqueID.clear();
    subjectUniqueID.clear();
    issuerUniqueIDPresent = false;
    subjectUniqueIDPresent = false;
    extensions.inner.Clear();
}

// Tests the value, not whether the field was read: an explicit version of 0 counts as none and is
// left out when encoding.
bool TBSCertificate::hasVersion() { return version.inner.toUint64() != 0; }

bool TBSCertificate::isVersion(std::uint64_t value) {
    // A version without content octets counts as 0, so isVersion(0) holds for it and isVersion(2)
    // does not.
    return version.inner.length == 0 ? value == 0 : version.inner.equalsUint64(value);
}

// Reduces the result to three cases: 1, EASN_MEM for lack of memory, and 0 for every other
// failure.
int TBSCertificate::readWrappedFrom(ASNobject &wrapper, ASNany &element) {
    const int r = wrapper.readFromAny(element);
    if (r == 1) return 1;
    return r == EASN_MEM ? EASN_MEM : 0;
}

int TBSCertificate::readOptionalElement(ASNany &element, bool &extensionsSeen) {
    if (!isContextClass(element)) return 0;
    switch (tagNumber(element)) {
        case 1: return takeIdentifierOnce(issuerUniqueID, issuerUniqueIDPresent, element);
        case 2: return takeIdentifierOnce(subjectUniqueID, subjectUniqueIDPresent, element);
        case 3:
            // Extensions need a constructed tag and at least version 3, so a stored version of 1
            // is refused. Repetition is tracked by a flag because a first list without elements
            // would leave the count at 0.
            if (!(element.tag & TAG_CONSTRUCTED) || version.inner.toUint64() < VERSION_3 || extensionsSeen) return 0;
            extensionsSeen = true;
            return readWrappedFrom(extensions, element);
        default: return 0;
    }
}

int TBSCertificate::read_contents(GenericFile &in, int n) {
    const auto memberFlags = static_cast<std::uint8_t>(flags);
    int consumed = 0;
    // Reads one member from the stream within the remaining octets.
    auto readMember = [&](ASNobject &member) {
        // consumed grows only on success, so n - consumed stays the number of octets left for the
        // next member.
        const int r = member.read(in, n - consumed, memberFlags);
        if (r > 0) consumed += r;
        return r;
    };

    // The version is optional, so the first element is read before its role is known: 0xA0 is the
    // version wrapper, while 0x02 is already the serial number.
    ASNany first;
    int r = extmembers::readElement(in, n, first);
    if (r <= 0) return r;
    consumed += r;
    if (!isUniversalClass(first) && tagNumber(first) == 0 && (first.tag & TAG_CONSTRUCTED)) {
        r = readWrappedFrom(version, first);
        if (r != 1) return r;
        r = readMember(serialNumber);
        if (r <= 0) return r;
    } else {
        r = serialNumber.decodeFromAny(first);
        // decodeFromAny uses different result codes: its 0 becomes EASN_MEM here, and anything
        // else but 1 becomes a mismatch.
        if (r != 1) return r == 0 ? EASN_MEM : 0;
        // An object that is read again would otherwise keep the version of the previous
        // certificate.
        version.inner.setUint64(0);
    }
    // The array order is the encoding order. The stream is read straight through, so changing it
    // would hand members the wrong elements.
    ASNobject *const mandatory[] = {&signature, &issuer, &validity, &subject, &subjectPublicKeyInfo};
    for (ASNobject *member : mandatory) {
        r = readMember(*member);
        if (r <= 0) return r;
    }

    // Reset before the early return below, so that a certificate without optional fields does not
    // show those of an earlier read.
    issuerUniqueIDPresent = false;
    subjectUniqueIDPresent = false;
    extensions.inner.Clear();
    if (consumed == n) return 1;
    // Octets remain, but optional fields are not accepted when the version is 0.
    if (!hasVersion()) return 0;

    bool extensionsSeen = false;
    // Three rounds suffice because each kind is accepted once. A fourth element would stay unread
    // and fail the final length check.
    for (int count = 0; count < 3 && consumed < n; ++count) {
        ASNany element;
        r = extmembers::readElement(in, n - consumed, element);
        if (r <= 0) return r;
        consumed += r;
        r = readOptionalElement(element, extensionsSeen);
        if (r != 1) return r;
    }
    return consumed == n ? 1 : 0;
}

// The members in encoding order, null for those left out: the optional ones
// by presence (the version when not 0), so that writing, measuring and
// hashing agree whatever the version says.
std::vector<ASNobject *> TBSCertificate::encodedMembers() {
    // An empty extension list is left out together with its wrapper, instead of being encoded as
    // an empty sequence.
    return {hasVersion() ? &version : nullptr,
            &serialNumber,
            &signature,
            &issuer,
            &validity,
            &subject,
            &subjectPublicKeyInfo,
            issuerUniqueIDPresent ? &issuerUniqueID : nullptr,
            subjectUniqueIDPresent ? &subjectUniqueID : nullptr,
            extensions.inner.GetCount() > 0 ? &extensions : nullptr};
}

int TBSCertificate::write_contents(GenericFile &out) {
    for (ASNobject *member : encodedMembers()) {
        if (!member) continue;
        const int r = member->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

// Must count just the members that write_contents emits, as the length precedes the content in the
// encoding.
int TBSCertificate::lenOfBody() {
    int total = 0;
    for (ASNobject *member : encodedMembers())
        if (member) total += member->encodedLength();
    return total;
}

void TBSCertificate::hashContents(LaHash *hash) {
    for (ASNobject *member : encodedMembers())
        if (member) member->hashEncoding(hash);
}

int TBSCertificate::getKeyType() { return subjectPublicKeyInfo.getKeyType(); }

int TBSCertificate::getKeySize() {
    // The unit depends on the algorithm, so sizes are comparable only between keys of the same
    // kind.
    if (subjectPublicKeyInfo.algorithm.algorithm == oids::id_ecPublicKey) return subjectPublicKeyInfo.getKeyBits();
    return subjectPublicKeyInfo.getKeyBytes();
}

int TBSCertificate::checkValidity(const X509time &t) {
    // Both comparisons are strict, so a time equal to either bound yields 0.
    if (t.compare(validity.notBefore) < 0) return -1;
    if (t.compare(validity.notAfter) > 0) return 1;
    return 0;
}
