// Operations declared by neighbours whose code has not landed yet. Each
// answers that it is not there; the file goes when they arrive.

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/selectusercertificatedialog.h"

namespace {
constexpr int kNotThere = -20;
}

int OrvGuiCtx::sign(QSharedPointer<OVTaskParam>, OVResultEvent *)
{
    return kNotThere;
}

int OrvGuiCtx::seal(QSharedPointer<OVTaskParam>, OVResultEvent *)
{
    return kNotThere;
}

int OrvGuiCtx::verifySignature(QSharedPointer<OVTaskParam>, OVResultEvent *)
{
    return kNotThere;
}

bool SelectUserCertificateDialog::selectCertificate(ORVctx *, std::string &, std::string &, std::string &,
                                                    std::string &, std::string &, bool)
{
    return false;
}
