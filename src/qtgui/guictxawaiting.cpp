// Operations declared by neighbours whose code has not landed yet. Each
// answers that it is not there; the file goes when they arrive.

#include "src/qtgui/orvguictx.h"

namespace {
constexpr int kNotThere = -20;
}

int OrvGuiCtx::verifySignature(QSharedPointer<OVTaskParam>, OVResultEvent *)
{
    return kNotThere;
}
