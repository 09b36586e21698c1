// The dialogs' companion library: the table the front loads, the
// application object of hosts without Qt, and the GUI-thread hand-over in
// Qt hosts.

#include <QDialog>

#include <functional>

#include "src/pkcs11/pkcs11impl/dialogs/companionabi.h"
#include "src/pkcs11/pkcs11impl/dialogs/dlghostqt.h"
#include "src/pkcs11/pkcs11impl/dialogs/optionsdialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/pindialog.h"

namespace {

bool CanShow(std::string *why)
{
    return DialogsCanShow(why);
}

bool OnGuiThread(const std::function<void()> &work)
{
    return DialogsOnGuiThread(work, "quenzelp11");
}

long RunOptions(P11DialogHost *host, void *owner)
{
    if (!host)
        return -1;
    long result = -1;
    OnGuiThread([&] {
        OptionsDialog dialog(*host, static_cast<QWidget *>(owner));
        result = dialog.exec();
    });
    return result;
}

CK_RV PinPrompt(const P11PinRequest *request, CK_BYTE *buffer, CK_ULONG *length)
{
    CK_RV rv = CKR_FUNCTION_CANCELED;
    OnGuiThread([&] {
        P11PinDialog dialog(*request, *length);
        if (dialog.exec() == QDialog::Accepted) {
            dialog.TakePin(buffer, length);
            rv = kPinPromptEntered;
        }
    });
    return rv;
}

const P11DialogsTable kTable = {kP11DialogsAbiVersion, CanShow, RunOptions, PinPrompt};

}  // namespace

extern "C" __attribute__((visibility("default"))) const P11DialogsTable *QuenzelP11DialogsTable()
{
    return &kTable;
}
