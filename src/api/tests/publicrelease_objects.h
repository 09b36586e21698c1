#pragma once

// Engine objects made for the release test, handed over as the public header
// declares them: the test sees nothing but these declarations.

#include "src/base/api/orvapi.h"

MsgInfo *newMsgInfo(int signatures);
SigInfo *newSigInfo();
CertInfo *newCertInfo();
ReferenceList *newReferenceList(int references);
// `copies` certificates read from `der`.
CertificateSequence *newCertificateSequence(const void *der, int length, int copies);
ProfileIterator *newProfileIterator();
Pkcs11TokenIterator *newTokenIterator();
SMIMEctx *newMessageContext();
