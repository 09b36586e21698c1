// Shows a certificate card with its details open, and the certificate
// selection dialog with three cards (a card certificate, a qualified seal and
// a certificate of the remote signature service), in real windows (run under
// xvfb-run), and keeps a screenshot of each in SCREENSHOT_DIR.

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <list>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/qtgui/certificatedetailswidget.h"
#include "src/qtgui/customtreewidget.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

namespace {

SignedCertificate *remoteCertificate = nullptr;

// The remote signature service holds `remoteCertificate`.
std::list<CertificateDesc> remoteTokens(ORVctx *, std::string &, bool, bool)
{
    CertificateDesc desc;
    desc.slotDescription.fill(' ');
    std::memcpy(desc.slotDescription.data(), "zVera remote signature", 22);
    desc.certificate = *remoteCertificate;
    return {desc};
}

SignedCertificate *decoded(const orvalis::test::OpensslCert &cert)
{
    SignedCertificate *out = nullptr;
    orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &out);
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    orvalis::test::TempDir dir;
    using orvalis::test::opensslIssueEc;
    SignedCertificate *certs[] = {
        decoded(opensslIssueEc(dir.path(), "jan", "keyUsage = critical, digitalSignature, nonRepudiation", 4096,
                               nullptr, "/C=PL/GN=Jan/SN=Kowalski/CN=Jan Kowalski")),
        decoded(opensslIssueEc(dir.path(), "seal",
                               "keyUsage = nonRepudiation\n"
                               "1.3.6.1.5.5.7.1.3 = DER:30153013060604008E4601063009060704008E46010602",
                               143, nullptr, "/C=PL/O=Firma Sp. z o.o./organizationIdentifier=VATPL-1234567890")),
        decoded(opensslIssueEc(dir.path(), "anna", "keyUsage = digitalSignature", 7, nullptr,
                               "/C=PL/GN=Anna/SN=Wiśniewska")),
    };
    for (SignedCertificate *cert : certs)
        if (!cert)
            return 1;
    remoteCertificate = certs[2];
    SelectUserCertificateDialog::certificateSearch = remoteTokens;

    bool ok = true;
    {
        // The card is transparent: it is shown on a white row, as in the list.
        QWidget row;
        row.setStyleSheet("background: white;");
        auto *layout = new QVBoxLayout(&row);
        auto *card = new CertificateDetailsWidget(&row);
        layout->addWidget(card);
        card->setCertificate(certs[0]);
        row.resize(660, 200);
        row.move(20, 20);
        row.show();
        QTest::qWaitForWindowExposed(&row);
        card->detailsTree->expandAll();
        ok &= KeepScreenshot(row, SCREENSHOT_DIR, "certificate-card");
    }
    {
        SelectUserCertificateDialog dialog(nullptr);
        dialog.setCertificates({certs[0], certs[1], certs[2]});
        auto *list = dialog.findChild<QListWidget *>("listWidget");
        dialog.move(20, 20);
        dialog.show();
        QTest::qWaitForWindowExposed(&dialog);
        // The user opens the details of the second card, which selects it.
        list->setCurrentRow(1);
        list->itemWidget(list->item(1))->findChild<CertificateDetailsWidget *>()->detailsTree->expandAll();
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, "certificate-selection");
    }
    for (SignedCertificate *cert : certs)
        orvDeleteObject(cert);
    return ok ? 0 : 1;
}
