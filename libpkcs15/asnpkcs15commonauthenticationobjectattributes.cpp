/*
 * Handles a sequence whose three fields are all optional, so its body may be empty. Reading, set
 * and assignment decide the presence flags, and presentMembers turns them into the list used for
 * writing, length and hashing. The tag 0x80 of seIdentifier is put back on construction, on clear
 * and before each read. Assignment and set assert that the object does not carry ASN_FLAG_CONST.
 */
#include "libpkcs15/asnpkcs15commonauthenticationobjectattributes.h"

#include <climits>
#include <new>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15members.h"
#include "libpkcs15/asnpkcs15read.h"
#include "libpkcs15/pkcs15assert.h"

ASNPkcs15CommonAuthObjectAttributes::ASNPkcs15CommonAuthObjectAttributes(std::uint8_t t) : ASNsequenceF(t) {
    // Both authReference and seIdentifier hold integers. Without a tag of its own the second would
    // look like the first whenever only one is present.
    seIdentifier.setTag(0x80);
}

ASNPkcs15CommonAuthObjectAttributes::~ASNPkcs15CommonAuthObjectAttributes() = default;

ASNPkcs15CommonAuthObjectAttributes &ASNPkcs15CommonAuthObjectAttributes::operator=(
    const ASNPkcs15CommonAuthObjectAttributes &other) {
    PKCS15_ASSERT(!( flags & ASN_FLAG_CONST ), "!( flags & ASN_FLAG_CONST )", "asnpkcs15commonauthenticationobjectattributes");
    if (&other == this) return *this;
    // The cast lets the source's fields be passed to copyFrom as non-const objects.
    auto &source = const_cast<ASNPkcs15CommonAuthObjectAttributes &>(other);
    wasAuthId = other.wasAuthId;
    wasAuthReference = other.wasAuthReference;
    wasSeIdentifier = other.wasSeIdentifier;
    // Only fields present in the source are copied. For the others the lowered flag alone keeps
    // them out of the output.
    if (wasAuthId) authId.copyFrom(source.authId);
    if (wasAuthReference) authReference.copyFrom(source.authReference);
    if (wasSeIdentifier) seIdentifier.copyFrom(source.seIdentifier);
    return *this;
}

void ASNPkcs15CommonAuthObjectAttributes::clear() {
    authId.clear();
    authReference.clear();
    seIdentifier.clear();
    // Set after the field's own clear, so the tag holds whatever that call does to it.
    seIdentifier.setTag(0x80);
    wasAuthId = wasAuthReference = wasSeIdentifier = false;
}

int ASNPkcs15CommonAuthObjectAttributes::read_contents(GenericFile &in, int n) {
    // Lowered first, so a flag raised by an earlier read cannot outlast this one.
    wasAuthId = wasAuthReference = wasSeIdentifier = false;
    seIdentifier.setTag(0x80);
    const pkcs15asn::OrderedMember optional[] = {
        {0x04, true, &authId, &wasAuthId},
        {0x02, false, &authReference, &wasAuthReference},
        {0x80, true, &seIdentifier, &wasSeIdentifier},
    };
    return pkcs15asn::readOrderedMembers(in, n, flags, optional);
}

void ASNPkcs15CommonAuthObjectAttributes::presentMembers(ASNobject **out) {
    int k = 0;
    if (wasAuthId) out[k++] = &authId;
    if (wasAuthReference) out[k++] = &authReference;
    if (wasSeIdentifier) out[k++] = &seIdentifier;
    out[k] = nullptr;
}

int ASNPkcs15CommonAuthObjectAttributes::write_contents(GenericFile &out) {
    // Three fields and the terminating null.
    ASNobject *members[4];
    presentMembers(members);
    return asnWriteMembers(members, out);
}

int ASNPkcs15CommonAuthObjectAttributes::lenOfBody() {
    ASNobject *members[4];
    presentMembers(members);
    return asnMembersLength(members);
}

void ASNPkcs15CommonAuthObjectAttributes::hashContents(LaHash *hash) {
    ASNobject *members[4];
    presentMembers(members);
    asnHashMembers(members, hash);
}

// A null authIdBytes or a value of -1 means that the field is absent. A refused identifier returns
// false before the two integers are touched.
bool ASNPkcs15CommonAuthObjectAttributes::set(const std::uint8_t *authIdBytes, unsigned authIdLength,
                                              int authReferenceValue, int seIdentifierValue) {
    PKCS15_ASSERT(!( flags & ASN_FLAG_CONST ), "!( flags & ASN_FLAG_CONST )", "asnpkcs15commonauthenticationobjectattributes");
    try {
        if (authIdBytes) {
            // Lowered before the attempt, so a failed or throwing setValue leaves the identifier
            // marked absent.
            wasAuthId = false;
            // The length is checked before the cast, since a value above INT_MAX does not fit in
            // an int.
            if (authIdLength > INT_MAX || !authId.setValue(authIdBytes, static_cast<int>(authIdLength))) return false;
            wasAuthId = true;
        } else {
            authId.clear();
            wasAuthId = false;
        }
        // Only -1 means absent. Any other negative value is stored as its unsigned 32-bit form and
        // is not sign-extended: -2 becomes 4294967294.
        wasAuthReference = authReferenceValue != -1;
        if (wasAuthReference)
            authReference.setUint64(static_cast<std::uint64_t>(static_cast<unsigned>(authReferenceValue)));
        else
            authReference.clear();
        wasSeIdentifier = seIdentifierValue != -1;
        if (wasSeIdentifier)
            seIdentifier.setUint64(static_cast<std::uint64_t>(static_cast<unsigned>(seIdentifierValue)));
        else
            seIdentifier.clear();
    } catch (const std::bad_alloc &) {
        // Only running out of memory is turned into false; other exceptions reach the caller.
        return false;
    }
    return true;
}
