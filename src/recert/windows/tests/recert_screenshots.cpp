// Every renewal dialog in a real window (run under xvfb-run), kept in
// SCREENSHOT_DIR for review.

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "libx509/certificate.h"
#include "src/recert/windows/acceptrecertificationparametersdialog.h"
#include "src/recert/windows/activatekalvexpindialog.h"
#include "src/recert/windows/cardactivateddialog.h"
#include "src/recert/windows/informationdialog.h"
#include "src/recert/windows/maildialog.h"
#include "src/recert/windows/recertificationcodedialog.h"
#include "src/recert/windows/recertificationcontractdialog.h"
#include "src/recert/windows/recertificationforeigncadialog.h"
#include "src/recert/windows/recertificationparametersdialog.h"
#include "src/recert/windows/recertificationsavecertificatedialog.h"
#include "src/recert/windows/recertificationtimedialog.h"
#include "src/recert/windows/recertzveraactivationdialog.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

// Shows the renewal dialogs one after another with sample data and stores a picture of each. A
// throwaway certificate is generated first, because the save and summary dialogs are built from
// one, and its bytes and parsed form are shared by the blocks below. Each dialog passes through
// `keep`, which gathers failures in `ok`; that flag decides the exit code at the end.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Without an X display there is nothing to photograph, so the run ends as a success.
    if (!OnXDisplay()) return 0;
    orvalis::test::TempDir dir;
    ::setenv("ORVALIS_REGISTRY_ROOT", dir.path().c_str(), 1);
    const std::string der = (dir.path() / "c.der").string();
    // Writes a self-signed RSA certificate valid for 700 days in DER form, with its key beside it
    // in the temporary folder. It must be finished before the file is read below.
    orvalis::test::runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                               (dir.path() / "k.pem").string(), "-outform", "DER", "-out", der, "-days", "700",
                               "-subj", "/C=PL/L=Warszawa/CN=Jan Kowalski/SN=Kowalski/GN=Jan/serialNumber=PNOPL-800101"});
    std::ifstream in(der, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SignedCertificate certificate;
    certificate.readFrom(bytes, 0);

    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QWidget parent;
    parent.setGeometry(0, 0, 1200, 900);
    bool ok = true;
    // `&=` keeps an earlier failure while later dialogs are still captured. The window is hidden
    // afterwards so that it does not cover the next one, and the activation dialog can be passed
    // in again for its second step.
    const auto keep = [&](QWidget &window, const char *name) {
        ok &= KeepScreenshot(window, folder, name);
        window.hide();
    };
    {
        RecertificationCodeDialog dialog(&parent);
        dialog.findChild<QLineEdit *>("textEditRecertificationCode")->setText("KOD-1234-5678");
        keep(dialog, "recert_code_dialog");
    }
    {
        // The flag picks the mode, so the same application is captured once for review and once
        // for saving a signed copy.
        RecertificationContractDialog review(QByteArray("%PDF-1.7"), false, &parent);
        keep(review, "recert_contract_review");
        RecertificationContractDialog saveSigned(QByteArray("%PDF-1.7"), true, &parent);
        keep(saveSigned, "recert_contract_save_signed");
    }
    {
        RecertificationForeignCaDialog dialog(&parent);
        keep(dialog, "recert_foreign_ca");
    }
    {
        RecertificationTimeDialog dialog(&parent);
        keep(dialog, "recert_start_date");
        RecertificationParametersDialog parameters(&parent, 90, true, true, false, 24, 1, true, true);
        keep(parameters, "recert_parameters");
        // Takes the raw DER bytes, while the summary dialog further down takes the parsed
        // certificate.
        RecertificationSaveCertificateDialog save(bytes, &parent);
        keep(save, "recert_save_certificate");
    }
    {
        RecertZVeraActivationDialog activation(QString(), &parent);
        keep(activation, "recert_remote_activation_step0");
        // The slot is private, so it is called by name through the meta-object system. In the same
        // thread the call runs at once, so the dialog has moved on to step 1 before the second
        // picture is taken.
        QMetaObject::invokeMethod(&activation, "on_nextButton_clicked");
        keep(activation, "recert_remote_activation_step1");
        InformationDialog information("Orvalis Odnowienie certyfikatu", "Nowy certyfikat",
                                      "Nowy certyfikat został zainstalowany.", Finish, Certificate, &parent, true);
        keep(information, "recert_information");
    }
    {
        ActivateKalvexPinDialog pins(&parent);
        keep(pins, "recert_new_card_pins");
        CardActivatedDialog activated(true, &parent);
        keep(activated, "recert_card_activated");
    }
    {
        MailDialog mail(0, true, true, &parent);
        // The address is typed into the widget by its object name; renaming "mailLineEdit" would
        // make findChild return null here.
        mail.findChild<QLineEdit *>("mailLineEdit")->setText("jan.kowalski@example.pl");
        mail.setPhoneNumber("+48501234567");
        keep(mail, "recert_contact_data");
        const std::vector<NewDnEntry> dn{{5, "Jan Kowalski"}, {9, "Kowalski"}};
        AcceptRecertificationParametersDialog summary(dn, "", "", certificate, 90, 24, true, 0,
                                                      "jan.kowalski@example.pl", "+48501234567", 2, false, &parent);
        keep(summary, "recert_summary");
    }
    std::printf("%s\n", ok ? "screenshots kept" : "a screenshot failed");
    // One failed picture is enough for a non-zero exit code, though the remaining dialogs have
    // been tried by then.
    return ok ? 0 : 1;
}
