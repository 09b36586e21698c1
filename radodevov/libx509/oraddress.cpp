/*
 * Decodes and encodes an X.400 address whose optional members are recognized by their identifier
 * octet. Reading takes one element at a time into a generic holder and offers it to the members in
 * their fixed order; a member that accepts it decodes its own object from the holder. Writing,
 * measuring and hashing walk the members that are present in that same order, so the three stay in
 * step.
 */
#include "libx509/oraddress.h"

#include <new>

OctetOrPrintableChoice::OctetOrPrintableChoice(std::uint8_t t) : ASNchoice(t), octets(0), printable(0) {
    octets.flags |= ASN_FLAG_CONTEXT;
    printable.flags |= ASN_FLAG_CONTEXT;
}

namespace {

// CountryName ::= [APPLICATION 1] CHOICE, AdministrationDomainName ::=
// [APPLICATION 2] CHOICE (RFC 5280 A.1); [0] is network-address.
constexpr std::uint8_t kCountryNameTag = 0x61;
constexpr std::uint8_t kAdministrationDomainNameTag = 0x62;

// One element of any tag; null when none can be read.
std::unique_ptr<ASNany> readElement(GenericFile &in, int limit) {
    auto element = std::make_unique<ASNany>(TAG_ANY);
    element->flags |= ASN_FLAG_CONTEXT;
    const int r = element->read(in, limit, 0);
    if (r <= 0) return nullptr;
    return element;
}

// A new member of identifier `id` decoded from `element`: 1 taken, 0 not
// offered (other identifier), -1 decoding failed.
template <class T>
int takeTagged(std::unique_ptr<T> &member, std::uint8_t id, ASNany &element) {
    // A different identifier is no error here: the caller keeps the element and offers it to the
    // next member.
    if (element.tag != id) return 0;
    auto candidate = std::make_unique<T>(id);
    if (candidate->readFromAny(element) != 1) return -1;
    // The member is replaced only after a full decode, so a failed one leaves it as it was.
    member = std::move(candidate);
    return 1;
}

// The wrapped CHOICE forms: a constructed element of identifier `id` whose
// content (two octets at least) begins with an OCTET STRING or a
// PrintableString element.
template <class T>
bool takeChoice(std::unique_ptr<T> &member, std::uint8_t id, ASNany &element) {
    // The length is tested before the first content octet is looked at. Unlike takeTagged, a
    // failed decode is also reported as not taken.
    if (element.tag != id || element.contentLen < 2) return false;
    // Clears the constructed bit, so 0x24 counts as 0x04 and 0x33 as 0x13.
    const std::uint8_t inner = element.contentData()[0] & ~0x20;
    if (inner != 0x04 && inner != 0x13) return false;
    auto candidate = std::make_unique<T>(id);
    if (candidate->readFromAny(element) != 1) return false;
    member = std::move(candidate);
    return true;
}

// Null entries stand for absent members and are skipped. Any write result below 1 is reported as
// 0.
int writeMembers(ASNobject *const *members, int count, GenericFile &out) {
    for (int i = 0; i < count; ++i)
        if (members[i] && members[i]->write(out) < 1) return 0;
    return 1;
}

}  // namespace

// This order is the order of the encoding and must match the cases in read_contents. The pointers
// are borrowed; the unique_ptr members keep ownership.
void BuiltInStandardAttributes::members(ASNobject *out[9]) {
    out[0] = countryName.get();
    out[1] = administrationDomainName.get();
    out[2] = networkAddress.get();
    out[3] = terminalIdentifier.get();
    out[4] = privateDomainName.get();
    out[5] = organizationName.get();
    out[6] = numericUserIdentifier.get();
    out[7] = personalName.get();
    out[8] = organizationalUnitNames.get();
}

int BuiltInStandardAttributes::read_contents(GenericFile &in, int n) {
    const int start = in.Tell();
    std::unique_ptr<ASNany> pending;
    // Members are passed once, in order, while an element waits in `pending` until one takes it.
    // If the first element is 0xA3, members 0 to 4 decline and member 5 takes it; a following 0xA1
    // finds only members 6 to 8 left, so out-of-order and repeated elements make the read fail.
    for (int member = 0; member < 9; ++member) {
        if (!pending) {
            const int consumed = in.Tell() - start;
            // The content is used up, so the remaining members are absent. Empty content ends here
            // at once and reads successfully.
            if (consumed >= n) break;
            pending = readElement(in, n - consumed);
            if (!pending) return 0;
        }
        ASNany &element = *pending;
        int taken = 0;
        try {
            switch (member) {
                case 0: taken = takeChoice(countryName, kCountryNameTag, element) ? 1 : 0; break;
                case 1: taken = takeChoice(administrationDomainName, kAdministrationDomainNameTag, element) ? 1 : 0; break;
                case 2: taken = takeTagged(networkAddress, 0xA0, element); break;
                case 3: taken = takeTagged(terminalIdentifier, 0xA1, element); break;
                case 4: taken = takeTagged(privateDomainName, 0xA2, element); break;
                case 5: taken = takeTagged(organizationName, 0xA3, element); break;
                case 6: taken = takeTagged(numericUserIdentifier, 0xA4, element); break;
                case 7: taken = takeTagged(personalName, 0xA5, element); break;
                default: taken = takeTagged(organizationalUnitNames, 0xA6, element); break;
            }
        } catch (const std::bad_alloc &) {
            return EASN_MEM;
        }
        // The identifier matched but the content did not decode, so no later member could take the
        // element either.
        if (taken < 0) return 0;
        // Frees the slot, so the next member reads a new element.
        if (taken == 1) pending.reset();
    }
    // An element that no member took, or octets left after the ninth member, makes the result 0.
    return !pending && in.Tell() - start == n ? 1 : 0;
}

int BuiltInStandardAttributes::write_contents(GenericFile &out) {
    ASNobject *present[9];
    members(present);
    return writeMembers(present, 9, out);
}

int BuiltInStandardAttributes::lenOfBody() {
    ASNobject *present[9];
    members(present);
    int total = 0;
    for (ASNobject *m : present)
        if (m) total += m->encodedLength();
    return total;
}

void BuiltInStandardAttributes::hashContents(LaHash *hash) {
    ASNobject *present[9];
    members(present);
    for (ASNobject *m : present)
        if (m) m->hashEncoding(hash);
}

int BuiltInDomainDefinedAttribute::read_contents(GenericFile &in, int n) {
    const int t = type.read(in, n, 0);
    if (t <= 0) return t;
    const int v = value.read(in, n - t, 0);
    if (v <= 0) return v;
    // Both strings are required and together must fill the content exactly.
    return t + v == n ? 1 : 0;
}

int BuiltInDomainDefinedAttribute::write_contents(GenericFile &out) {
    ASNobject *both[] = {&type, &value};
    return writeMembers(both, 2, out);
}

int BuiltInDomainDefinedAttribute::lenOfBody() { return type.encodedLength() + value.encodedLength(); }

void BuiltInDomainDefinedAttribute::hashContents(LaHash *hash) {
    type.hashEncoding(hash);
    value.hashEncoding(hash);
}

int ORAddress::read_contents(GenericFile &in, int n) {
    const int start = in.Tell();
    // This part is mandatory; its failure code is passed on unchanged.
    const int standard = builtInStandardAttributes.read(in, n, 0);
    if (standard < 1) return standard;
    // At most one more element is read. With n = 30, 18 octets of standard attributes and an
    // element of 8, 4 octets remain and the final comparison gives 0.
    if (in.Tell() - start < n) {
        std::unique_ptr<ASNany> element = readElement(in, n - (in.Tell() - start));
        if (!element) return 0;
        try {
            builtInDomainDefinedAttributes = std::make_unique<ASNsequenceList<BuiltInDomainDefinedAttribute>>();
        } catch (const std::bad_alloc &) {
            return EASN_MEM;
        }
        if (builtInDomainDefinedAttributes->readFromAny(*element) != 1) {
            // Drops the half-filled list, so that a non-null pointer does not stand for a failed
            // decode.
            builtInDomainDefinedAttributes.reset();
            return 0;  // the element stays unconsumed
        }
    }
    return in.Tell() - start == n ? 1 : 0;
}

int ORAddress::write_contents(GenericFile &out) {
    // The second pointer is null when there are no domain-defined attributes, and writeMembers
    // then skips it.
    ASNobject *both[] = {&builtInStandardAttributes, builtInDomainDefinedAttributes.get()};
    return writeMembers(both, 2, out);
}

// Has to count the same parts that write_contents emits, the optional list only when present.
int ORAddress::lenOfBody() {
    return builtInStandardAttributes.encodedLength() +
           (builtInDomainDefinedAttributes ? builtInDomainDefinedAttributes->encodedLength() : 0);
}

void ORAddress::hashContents(LaHash *hash) {
    builtInStandardAttributes.hashEncoding(hash);
    if (builtInDomainDefinedAttributes) builtInDomainDefinedAttributes->hashEncoding(hash);
}
