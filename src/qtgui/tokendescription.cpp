/*
 * Makes the token value types known to Qt by name at run time, which queued connections need to
 * copy signal arguments from one thread to another.
 */
#include "src/qtgui/tokendescription.h"

void registerTokenMetaTypes() {
    // A function-local static: registered once, safely from any thread.
    static const bool registered = [] {
        qRegisterMetaType<TokenDescription>("TokenDescription");
        qRegisterMetaType<QSharedPointer<CK_SLOT_INFO>>("QSharedPointer<CK_SLOT_INFO>");
        qRegisterMetaType<QSharedPointer<CK_TOKEN_INFO>>("QSharedPointer<CK_TOKEN_INFO>");
        qRegisterMetaType<QSharedPointer<SignedCertificate>>("QSharedPointer<SignedCertificate>");
        return true;
    }();
    (void)registered;
}
