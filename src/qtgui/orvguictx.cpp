#include "src/qtgui/orvguictx.h"

#include "src/qtgui/guiconfig.h"

OrvGuiCtx::OrvGuiCtx() = default;

OrvGuiCtx::~OrvGuiCtx() = default;

OrvGuiCtx &guiCtx()
{
    static OrvGuiCtx context;
    return context;
}
