// Deep copies of the OCSP response classes.

#include <new>

#include "libasn/asnexpl.h"
#include "libcms/ocspresp.h"
#include "libx509/crlread.h"

namespace {

// Empties `target` and appends a copy made by assign of each element of
// `source`; std::bad_alloc (target left empty) when memory fails.
template <class List>
void assignElements(List &target, List &source) {
    // The target is emptied before the source is read, so the two must be different lists.
    target.Clear();
    try {
        for (ListPosition pos = source.GetHeadPosition(); pos;) {
            auto *copy = target.AddNew();
            // AddNew reports failure by null; throwing here sends it through the same cleanup as
            // an allocation failure inside assign.
            if (!copy) throw std::bad_alloc();
            copy->assign(*source.GetNext(pos));
        }
    } catch (const std::bad_alloc &) {
        // A partly copied list is never left behind: if the third of five elements fails, the two
        // copied before it go too.
        target.Clear();
        throw;
    }
}

// An explicitly tagged list: the wrapper's tag and flags, then the elements.
template <class T>
void copyWrappedList(ASNexpl<T> &target, ASNexpl<T> &source) {
    asnCopyWrapper(target, source);
    crlread::copyElements(target.inner, source.inner);
}

template <class T>
void copyWrappedValue(ASNexpl<T> &target, ASNexpl<T> &source) {
    // The wrapper and the value inside it are copied separately, and both are needed for the copy
    // to encode with the source's outer tag.
    asnCopyWrapper(target, source);
    target.inner.copyFrom(source.inner);
}

// The alternative `source` has chosen, when it has one.
void chooseAsIn(ASNchoice &target, ASNchoice &source) {
    const int index = source.chosenIndex();
    // A negative index means the source has chosen nothing; the target then keeps the choice it
    // had.
    if (index >= 0) target.chooseByIndex(index);
}

void copyTime(ASNgenTime &target, const ASNgenTime &source) {
    // The tag goes along with the value, so the copy carries whatever tag the source's time has.
    target.tag = source.tag;
    target.copyValue(source);
}

}  // namespace

void SingleResponse::assign(SingleResponse &source) {
    certID.assign(source.certID);
    chooseAsIn(certStatus, source.certStatus);
    // The revocation members are copied whichever status is chosen, so the target keeps no older
    // revocation data.
    copyTime(certStatus.revoked.revocationTime, source.certStatus.revoked.revocationTime);
    copyWrappedValue(certStatus.revoked.revocationReason, source.certStatus.revoked.revocationReason);
    certStatus.revoked.revocationReasonPresent = source.certStatus.revoked.revocationReasonPresent;
    copyTime(thisUpdate, source.thisUpdate);
    asnCopyWrapper(nextUpdate, source.nextUpdate);
    copyTime(nextUpdate.inner, source.nextUpdate.inner);
    copyWrappedList(singleExtensions, source.singleExtensions);
    // The optional members above are copied even when absent; these flags carry over whether they
    // count as present.
    nextUpdatePresent = source.nextUpdatePresent;
    singleExtensionsPresent = source.singleExtensionsPresent;
}

void ResponseData::assign(ResponseData &source) {
    copyWrappedValue(version, source.version);
    chooseAsIn(responderID, source.responderID);
    // Both alternatives are copied, not just the chosen one; the choice itself was set by
    // chooseAsIn above.
    asnCopyWrapper(responderID.byName, source.responderID.byName);
    responderID.byName.inner = source.responderID.byName.inner;
    copyWrappedValue(responderID.byKey, source.responderID.byKey);
    copyTime(producedAt, source.producedAt);
    assignElements(responses, source.responses);
    copyWrappedList(responseExtensions, source.responseExtensions);
    // encodedMembers() consults these flags, so without them the copy would encode without its
    // version or extensions.
    versionPresent = source.versionPresent;
    responseExtensionsPresent = source.responseExtensionsPresent;
}

void BasicOCSPResponse::assign(BasicOCSPResponse &source) {
    // A self-copy has to stop here, since assignElements would empty the responses before reading
    // them.
    if (this == &source) return;
    // A source that holds its encoding is copied by decoding those octets again. The copy thus
    // keeps the exact octets the signature was made over, which encoding the members anew might
    // not reproduce.
    if (source.flags & ASN_FLAG_CONST) {
        const int length = source.encodedLength();
        MemFile kept(source.raw.GetPointer(source.rawOffset), length, false);
        // ASN_FLAG_COPY gives this object its own octets; `kept` only wraps the source's buffer
        // and ends with this block.
        read(kept, length, ASN_FLAG_CONST | ASN_FLAG_COPY);
        return;
    }
    // Without a kept encoding the members are copied one by one.
    tbsResponseData.assign(source.tbsResponseData);
    signatureAlgorithm = source.signatureAlgorithm;
    signature.copyFrom(source.signature);
    copyWrappedList(certs, source.certs);
    certsPresent = source.certsPresent;
}
