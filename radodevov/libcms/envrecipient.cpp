// Finding the recipient information meant for the holder of a certificate.

#include "libcms/envdata.h"
#include "libcms/keyholder.h"

bool KeyTransRecipientInfo::isFor(SignedCertificate &certificate, const std::vector<std::uint8_t> &keyIdentifier) {
    return useSubjectKeyIdentifier ? keyIdentifierNames(subjectKeyIdentifier, certificate, keyIdentifier)
                                   : issuerAndSerialNames(rid, certificate);
}

KeyTransRecipientInfo *EnvelopedData::findKeyTransRecipient(SignedCertificate &certificate,
                                                            const std::vector<std::uint8_t> &keyIdentifier) {
    for (ListPosition pos = recipientInfos.GetHeadPosition(); pos;) {
        RecipientInfo *recipient = recipientInfos.GetNext(pos);
        if (recipient && recipient->m_chosenObject == &recipient->ktri && recipient->ktri.isFor(certificate, keyIdentifier))
            return &recipient->ktri;
    }
    return nullptr;
}
