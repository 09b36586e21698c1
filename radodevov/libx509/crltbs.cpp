#include "libx509/crl.h"
#include "libx509/crlread.h"
#include "libx509/extmembers.h"

namespace {

constexpr int kIntegerTagNumber = 2;
constexpr int kSequenceTagNumber = 16;
constexpr int kExtensionsTagNumber = 0;
// nextUpdate, revokedCertificates, crlExtensions.
constexpr int kOptionalElements = 3;

}  // namespace

TBSCertRevList::TBSCertRevList()
    : ASNsequenceF(0), signature(0), thisUpdate(TAG_UTCT_TIME), nextUpdate(TAG_UTCT_TIME), crlExtensions(0xA0) {
    version.setUint64(0);
}

TBSCertRevList &TBSCertRevList::operator=(const TBSCertRevList &other) {
    if (this == &other) return *this;
    // The copy only reads the source; the value accessors of libasn are not const.
    auto &source = const_cast<TBSCertRevList &>(other);
    version.copyFrom(source.version);
    signature = other.signature;
    issuer = source.issuer;
    thisUpdate = other.thisUpdate;
    nextUpdate = other.nextUpdate;
    nextUpdatePresent = other.nextUpdatePresent;
    revokedCertificatesPresent = other.revokedCertificatesPresent;
    crlread::copyElements(revokedCertificates, other.revokedCertificates);
    crlread::copyElements(crlExtensions.inner, other.crlExtensions.inner);
    return *this;
}

void TBSCertRevList::clear() {
    version.setUint64(0);
    signature.clear();
    issuer.clear();
    thisUpdate = X509time(TAG_UTCT_TIME);
    nextUpdate = X509time(TAG_UTCT_TIME);
    nextUpdatePresent = false;
    revokedCertificates.clear();
    revokedCertificatesPresent = false;
    crlExtensions.inner.clear();
}

bool TBSCertRevList::hasVersion() { return version.toUint64() != 0; }

bool TBSCertRevList::hasExtensions() { return !crlExtensions.inner.IsEmpty(); }

int TBSCertRevList::read_contents(GenericFile &in, int n) {
    nextUpdatePresent = false;
    revokedCertificatesPresent = false;
    // An earlier list's entries must not look like this list's.
    revokedCertificates.clear();
    crlread::Members members(in, n, flags);

    ASNany first;
    int r = members.readElement(first);
    if (r <= 0) return r;
    if (crlread::tagNumber(first) == kIntegerTagNumber) {
        r = extmembers::takeElement(version, first);
        if (r != 1) return r;
        r = members.read(signature);
        if (r <= 0) return r;
    } else {
        version.setUint64(0);
        r = extmembers::takeElement(signature, first);
        if (r != 1) return r;
    }

    r = members.read(issuer);
    if (r <= 0) return r;
    ASNany update;
    r = members.readElement(update);
    if (r <= 0) return r;
    if (!crlread::isTimeTagNumber(update)) return 0;
    r = crlread::takeTime(thisUpdate, update);
    if (r != 1) return r;

    crlExtensions.inner.clear();
    bool extensionsSeen = false;
    for (int count = 0; !members.atEnd(); ++count) {
        if (count == kOptionalElements) return 0;
        ASNany element;
        r = members.readElement(element);
        if (r <= 0) return r;
        r = takeOptionalElement(element, extensionsSeen);
        if (r != 1) return r;
    }
    return members.finish();
}

int TBSCertRevList::takeOptionalElement(ASNany &element, bool &extensionsSeen) {
    if (crlread::isTimeTagNumber(element)) {
        if (nextUpdatePresent) return 0;
        const int r = crlread::takeTime(nextUpdate, element);
        if (r == 1) nextUpdatePresent = true;
        return r;
    }
    switch (crlread::tagNumber(element)) {
        case kSequenceTagNumber: {
            if (revokedCertificatesPresent) return 0;
            const int r = extmembers::takeElement(revokedCertificates, element);
            if (r == 1) revokedCertificatesPresent = true;
            return r;
        }
        case kExtensionsTagNumber:
            // A version-1 list carries no extensions.
            if (extensionsSeen || version.toUint64() < 1 || !crlread::isConstructed(element)) return 0;
            extensionsSeen = true;
            return extmembers::takeElement(crlExtensions, element);
        default:
            return 0;
    }
}

int TBSCertRevList::write_contents(GenericFile &out) {
    return extmembers::write(out, {hasVersion() ? &version : nullptr, &signature, &issuer, &thisUpdate,
                                   nextUpdatePresent ? &nextUpdate : nullptr,
                                   revokedCertificatesPresent ? &revokedCertificates : nullptr,
                                   hasExtensions() ? &crlExtensions : nullptr});
}

int TBSCertRevList::lenOfBody() {
    return extmembers::length({hasVersion() ? &version : nullptr, &signature, &issuer, &thisUpdate,
                               nextUpdatePresent ? &nextUpdate : nullptr,
                               revokedCertificatesPresent ? &revokedCertificates : nullptr,
                               hasExtensions() ? &crlExtensions : nullptr});
}

void TBSCertRevList::hashContents(LaHash *hash) {
    extmembers::hash(hash, {hasVersion() ? &version : nullptr, &signature, &issuer, &thisUpdate,
                            nextUpdatePresent ? &nextUpdate : nullptr,
                            revokedCertificatesPresent ? &revokedCertificates : nullptr,
                            hasExtensions() ? &crlExtensions : nullptr});
}
