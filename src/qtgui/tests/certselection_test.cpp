// The certificate selection dialog over three certificates.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "libx509/certificate.h"
#include "src/qtgui/certificatelistwidget.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "testsupport/qt/qttestapp.h"

namespace {

struct Fixture {
    SignedCertificate certs[3];
    SelectUserCertificateDialog dialog{nullptr};
    QListWidget *list = nullptr;
    QPushButton *ok = nullptr;

    Fixture()
    {
        dialog.setCertificates({&certs[0], &certs[1], &certs[2]});
        list = dialog.findChild<QListWidget *>("listWidget");
        ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    }
};

TEST(CertificateSelection, OkWaitsForASelectionAndAnswersTheSelectedCertificate)
{
    EnsureTestApplication();
    Fixture f;
    EXPECT_EQ(f.dialog.windowTitle(), QString::fromUtf8("Wybór certyfikatu użytkownika"));
    EXPECT_FALSE(f.ok->isEnabled());
    EXPECT_EQ(f.dialog.selectedCertificate(), nullptr);
    WhenModalShown([&](QWidget *) {
        f.list->setCurrentRow(1);
        EXPECT_TRUE(f.ok->isEnabled());
        f.ok->click();
    });
    EXPECT_EQ(f.dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(f.dialog.selectedCertificate(), &f.certs[1]);
}

TEST(CertificateSelection, OkWithoutSelectionWarnsAndStaysOpen)
{
    EnsureTestApplication();
    Fixture f;
    QString warning;
    WhenModalShown([&](QWidget *) {
        f.list->setCurrentRow(0);
        f.list->clearSelection();
        EXPECT_TRUE(f.ok->isEnabled());
        WhenModalShown([&](QWidget *box) {
            warning = static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
            EXPECT_TRUE(f.dialog.isVisible());
            f.dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        });
        f.ok->click();
    });
    EXPECT_EQ(f.dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(warning, "Nie wybrano certyfikatu");
}

TEST(CertificateSelection, DoubleClickOnARowAccepts)
{
    EnsureTestApplication();
    Fixture f;
    WhenModalShown([&](QWidget *) {
        QListWidgetItem *row = f.list->item(2);
        f.list->setCurrentItem(row);
        emit f.list->itemDoubleClicked(row);
    });
    EXPECT_EQ(f.dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(f.dialog.selectedCertificate(), &f.certs[2]);
}

}  // namespace
