/*
 * Reads, writes, measures and hashes the CRL index and its items as ASN.1 sequences. Reading takes
 * the members in turn and tells the optional ones apart by their tags, passing on a result of 0 or
 * below from a failed step. Writing, length and hash each build the same member list, with a null
 * pointer for an absent optional member. These lists must stay alike, or the length would not
 * match the bytes written.
 */
#include "src/db_sql/crl_index.h"

#include "libx509/crlread.h"
#include "libx509/extmembers.h"

namespace {

constexpr int kIntegerTagNumber = 2;
constexpr int kExtensionsTagNumber = 0;
// nextUpdate and crlExtensions.
constexpr int kOptionalElements = 2;

}  // namespace

// 0xA0 is the constructed, context-specific tag [0] that wraps the extensions.
CrlItem::CrlItem() : ASNsequenceF(0), thisUpdate(TAG_UTCT_TIME), nextUpdate(TAG_UTCT_TIME), crlExtensions(0xA0) {
    fileNumber.setUint64(0);
    version.setUint64(0);
}

void CrlItem::clear() {
    fileNumber.setUint64(0);
    version.setUint64(0);
    versionPresent = false;
    issuer.clear();
    thisUpdate = X509time(TAG_UTCT_TIME);
    nextUpdate = X509time(TAG_UTCT_TIME);
    nextUpdatePresent = false;
    crlExtensions.inner.clear();
}

// The value decides, not versionPresent: a version of 0 that was read from a file counts as absent
// when the item is written.
bool CrlItem::hasVersion() { return !version.equalsUint64(0); }

bool CrlItem::hasExtensions() { return !crlExtensions.inner.IsEmpty(); }

// A result of 0 also stands for a member of the wrong kind or in excess. Members read before a
// failure keep their new values.
int CrlItem::read_contents(GenericFile &in, int n) {
    versionPresent = false;
    nextUpdatePresent = false;
    crlExtensions.inner.clear();
    crlread::Members members(in, n, flags);

    int r = members.read(fileNumber);
    if (r <= 0) return r;
    // This element is either the optional version or the issuer, so it is read whole first and
    // then assigned by its tag.
    ASNany second;
    r = members.readElement(second);
    if (r <= 0) return r;
    if (crlread::tagNumber(second) == kIntegerTagNumber && !crlread::isConstructed(second)) {
        r = extmembers::takeElement(version, second);
        if (r != 1) return r;
        versionPresent = true;
        r = members.read(issuer);
        if (r <= 0) return r;
    } else {
        // Without this, an object used before would keep its old version and write it out.
        version.setUint64(0);
        r = extmembers::takeElement(issuer, second);
        if (r != 1) return r;
    }

    ASNany update;
    r = members.readElement(update);
    if (r <= 0) return r;
    if (!crlread::isTimeTagNumber(update)) return 0;
    r = crlread::takeTime(thisUpdate, update);
    if (r != 1) return r;

    bool extensionsSeen = false;
    for (int count = 0; !members.atEnd(); ++count) {
        // A third element after thisUpdate is one too many.
        if (count == kOptionalElements) return 0;
        ASNany element;
        r = members.readElement(element);
        if (r <= 0) return r;
        if (crlread::isTimeTagNumber(element)) {
            if (nextUpdatePresent) return 0;
            r = crlread::takeTime(nextUpdate, element);
            if (r != 1) return r;
            nextUpdatePresent = true;
        } else if (crlread::tagNumber(element) == kExtensionsTagNumber && (element.tag & 0xC0) == 0x80 &&
                   crlread::isConstructed(element)) {
            // Extensions are accepted once, and only with a version that is present and not 0, so
            // a version 1 item may have them.
            if (extensionsSeen || !versionPresent || !hasVersion()) return 0;
            extensionsSeen = true;
            r = extmembers::takeElement(crlExtensions, element);
            if (r != 1) return r;
        } else {
            return 0;
        }
    }
    return members.finish();
}

int CrlItem::write_contents(GenericFile &out) {
    return extmembers::write(out, {&fileNumber, hasVersion() ? &version : nullptr, &issuer, &thisUpdate,
                                   nextUpdatePresent ? &nextUpdate : nullptr,
                                   hasExtensions() ? &crlExtensions : nullptr});
}

int CrlItem::lenOfBody() {
    return extmembers::length({&fileNumber, hasVersion() ? &version : nullptr, &issuer, &thisUpdate,
                               nextUpdatePresent ? &nextUpdate : nullptr, hasExtensions() ? &crlExtensions : nullptr});
}

void CrlItem::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&fileNumber, hasVersion() ? &version : nullptr, &issuer, &thisUpdate,
                            nextUpdatePresent ? &nextUpdate : nullptr, hasExtensions() ? &crlExtensions : nullptr});
}

CrlIndex::CrlIndex() : ASNsequenceF(0) { nextFileNumber.setUint64(0); }

void CrlIndex::clear() {
    nextFileNumber.setUint64(0);
    items.clear();
}

int CrlIndex::read_contents(GenericFile &in, int n) {
    // Entries from an earlier read are dropped first, even if this read then fails.
    items.clear();
    crlread::Members members(in, n, flags);
    int r = members.read(nextFileNumber);
    if (r <= 0) return r;
    r = members.read(items);
    if (r <= 0) return r;
    return members.finish();
}

int CrlIndex::write_contents(GenericFile &out) { return extmembers::write(out, {&nextFileNumber, &items}); }

int CrlIndex::lenOfBody() { return extmembers::length({&nextFileNumber, &items}); }

void CrlIndex::hashContents(LaHash *hash) { extmembers::hash(hash, {&nextFileNumber, &items}); }
