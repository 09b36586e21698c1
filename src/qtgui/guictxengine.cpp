/*
 * Runs load and readProfile, then makes both contexts only while coreCtx is null.
 */
#include "src/qtgui/orvguictx.h"

bool OrvGuiCtx::initEngine()
{
    if (!load())
        return false;
    if (!readProfile(false))
        return false;
    if (coreCtx)
        return true;
    if (!initCore())
        return false;
    return initOrvTls();
}
