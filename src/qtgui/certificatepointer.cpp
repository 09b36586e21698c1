/*
 * Registers the pointer meta-type through a function-local static, so repeated calls reuse the
 * first id.
 */
#include "src/qtgui/certificatepointer.h"

int registerCertificatePointerType()
{
    static const int id = qRegisterMetaType<SignedCertificate *>("SignedCertificate*");
    return id;
}
