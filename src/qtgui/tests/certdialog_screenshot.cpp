// Shows the certificate window over a certificate made by openssl, with the
// certificate tree and the extension branch expanded, in a real window (run
// under xvfb-run), and keeps a screenshot of it in SCREENSHOT_DIR.

#include <QApplication>

#include "src/base/api/orvapi.h"
#include "src/qtgui/certdialog.h"
#include "src/qtgui/certificatetreewidget.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (!OnXDisplay()) return 1;
    orvalis::test::TempDir dir;
    const auto cert = orvalis::test::opensslIssueEc(
        dir.path(), "Jan Kowalski",
        "keyUsage = critical, digitalSignature, nonRepudiation\n"
        "certificatePolicies = 1.2.616.1.113527.2.5.1.3\n"
        "1.3.6.1.5.5.7.1.3 = DER:30143008060604008E4601013008060604008E460104\n",
        143, nullptr);
    SignedCertificate *decoded = nullptr;
    if (orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded) != 0) return 1;
    int result = 1;
    {
        CertDialog dialog(decoded, nullptr);
        dialog.findChild<CertificateTreeWidget *>("certificateTreeWidget")->expandAll();
        result = KeepScreenshot(dialog, SCREENSHOT_DIR, "certificate-dialog") ? 0 : 1;
    }
    orvDeleteObject(decoded);
    return result;
}
