// STAND-IN, removed when the authentication code (guictxauth.cpp) lands:
// until then authentication is not there and says so.

#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/orvguictx.h"

bool OrvGuiCtx::auth(bool, bool, bool, bool, bool, bool)
{
    showErrorBox(errorText(-20));
    return false;
}

bool OrvGuiCtx::checkUserCertificate()
{
    showErrorBox(errorText(-20));
    return false;
}
