/*
 * Builds engine objects on the heap, bare or filled with a requested number of elements, and hands
 * each over as a raw pointer that the caller has to release.
 */
#include "src/api/tests/publicrelease_objects.h"

#include <memory>

#include "libasn/asnseql.h"
#include "libutils/src/memfile.h"
#include "radodevov/libx509/certificate.h"
#include "src/api/pkcs11tokeniterator.h"
#include "src/engine/profilestore.h"
#include "src/engine/reference.h"
#include "src/engine/siginfo.h"
#include "src/messages/smimectx.h"

MsgInfo *newMsgInfo(int signatures) {
    auto message = std::make_unique<MsgInfo>();
    for (int i = 0; i < signatures; ++i) {
        auto signature = std::make_unique<SigInfo>();
        // The back pointer stays valid after the return, because release() gives up ownership
        // without moving the message.
        signature->message = message.get();
        message->AddTail(signature.release());
    }
    return message.release();
}

SigInfo *newSigInfo() { return new SigInfo; }

CertInfo *newCertInfo() { return new CertInfo; }

ReferenceList *newReferenceList(int references) {
    auto list = std::make_unique<ReferenceList>();
    for (int i = 0; i < references; ++i)
        list->AddTail(new Reference("plik" + std::to_string(i) + ".txt", REF_URI_INTERNAL));
    return list.release();
}

CertificateSequence *newCertificateSequence(const void *der, int length, int copies) {
    auto list = std::make_unique<CertificateSequence>();
    for (int i = 0; i < copies; ++i) {
        auto cert = std::make_unique<SignedCertificate>();
        MemFile in(static_cast<std::uint8_t *>(const_cast<void *>(der)), length, false);
        // Each copy gets its own MemFile, so parsing starts at the first byte again. One failed
        // read drops the whole list and returns nullptr; zero copies give an empty list and never
        // touch `der`.
        if (cert->read(in) <= 0) return nullptr;
        list->AddTail(cert.release());
    }
    return list.release();
}

ProfileIterator *newProfileIterator() { return new ProfileIterator; }

Pkcs11TokenIterator *newTokenIterator() { return new Pkcs11TokenIterator; }

SMIMEctx *newMessageContext() { return new SMIMEctx(false, nullptr); }
