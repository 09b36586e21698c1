// Shows each PIN dialog in a real window (run under xvfb-run) and keeps a
// screenshot of it in SCREENSHOT_DIR for review; fails when a window
// cannot be shown or grabbed.

#include <QApplication>
#include <QDialog>

#include "src/TokenDesk/pindialogs.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/qt/screenshot.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Opens the dialog through `open` and keeps it once it is shown.
bool Keep(const char *name, const std::function<void()> &open)
{
    bool kept = false;
    WhenModalShown([&](QWidget *modal) {
        kept = KeepScreenshot(*modal, SCREENSHOT_DIR, QString::fromLatin1(name));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    open();
    return kept;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    bool ok = true;
    ok &= Keep("change-pin", [] {
        CChangePinView view(PinOpChange);
        view.model.m_caption = U("Zmień PIN");
        view.model.m_pinName = U("PIN użytkownika");
        view.model.m_currentPinLabel = U("Aktualny PIN");
        view.model.SetPinLengthRange(4, 8);
        view.exec();
    });
    ok &= Keep("init-pin", [] {
        CInitPinView view;
        view.model.m_caption = U("Zainicjuj PIN");
        view.model.m_pinName = U("PIN użytkownika");
        view.model.SetPinLengthRange(4, 8);
        view.exec();
    });
    ok &= Keep("login", [] {
        CLoginView view;
        view.model.m_noLogin = 1;
        view.model.m_tokenLabel = U("Karta testowa");
        view.model.m_serialNumber = U("0011223344");
        view.model.m_readerName = U("Czytnik 00 00");
        view.model.m_cardModel = U("IAS-ECC");
        view.model.m_processName = U("tokendesk-x64");
        view.exec();
    });
    ok &= Keep("card-check", [] {
        CLoginCheckCardView view;
        view.model.m_tokenName = U("Karta testowa");
        view.model.m_message = U("Karta nie została jeszcze aktywowana.");
        view.model.m_activationCode = U("AAECAwQFBgcICQoLDA0ODw==");
        view.exec();
    });
    ok &= Keep("new-password", [] {
        CNewPasswordView view;
        view.exec();
    });
    ok &= Keep("pin-info", [] {
        CPinInfoDlg view;
        view.texts = {U("PIN użytkownika"), U("Chroni dostęp do kluczy."), U("od 4 do 8 znaków"), U("OK"),
                      U("Numeryczny")};
        view.exec();
    });
    ok &= Keep("activate", [] {
        CActivateTokenView view;
        view.model.m_tokenName = U("Karta testowa");
        view.model.m_pukOption = 0;
        view.model.m_adminMinPinLength = 8;
        view.model.m_userMinPinLength = 4;
        view.model.m_userMaxPinLength = 8;
        view.exec();
    });
    ok &= Keep("init-token", [] {
        CInitTokenView view;
        view.model.m_label = U("Karta testowa");
        view.exec();
    });
    ok &= Keep("input-hex", [] {
        QString value = U("0a:0b");
        ShowInputDialog(nullptr, value, U("Wartość szesnastkowo:"), U("Wartość"), kInputHex | kInputCheckOnChange);
    });
    return ok ? 0 : 1;
}
