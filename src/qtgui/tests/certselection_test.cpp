// The certificate selection dialog and its list of cards over three
// certificates of softhsm2 tokens.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/certificatedetailswidget.h"
#include "src/qtgui/certificatelistwidget.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "src/qtgui/tests/certtokens.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"

using namespace certtokens;

namespace {

// Lends its engine context to the GUI and fills the dialog with three certificates. The fixture
// owns the certificates and the dialog gets plain pointers to them. The destructor body releases
// them while the dialog member still exists, so the dialog's own teardown must not read them.
struct Fixture {
    Context context;
    SignedCertificate *certs[3] = {};
    SelectUserCertificateDialog dialog{nullptr};
    QListWidget *list = nullptr;
    QPushButton *ok = nullptr;

    // The dialog member is already constructed when this body runs, so it is built before coreCtx
    // is set; only what follows can rely on the engine.
    Fixture()
    {
        guiCtx().coreCtx = &context.ctx;
        for (int i = 0; i < 3; ++i) {
            // Entry 0 of ders is unused: certs[0] comes from ders[1] (Jan Kowalski) and certs[2]
            // from ders[3] (Piotr Wiśniewski).
            const auto &der = tokens().ders[i + 1];
            EXPECT_EQ(orvAllocateCertFromMem(der.data(), static_cast<int>(der.size()), &certs[i]), 0);
        }
        dialog.setCertificates({certs[0], certs[1], certs[2]});
        // Found by Qt object name; findChild() returns null if the name in the dialog changes.
        list = dialog.findChild<QListWidget *>("listWidget");
        ok = dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok);
    }
    ~Fixture()
    {
        // The context dies with this fixture, so the shared GUI context must let go of it first.
        guiCtx().coreCtx = nullptr;
        for (SignedCertificate *cert : certs)
            orvDeleteObject(cert);
    }
    QWidget *frame(int row) { return list->itemWidget(list->item(row)); }
};

class CertificateSelection : public testing::Test {
protected:
    // A skip here keeps the test body from running, so a Fixture is not built over empty
    // certificate bytes. The application must exist before the first widget does.
    void SetUp() override
    {
        EnsureTestApplication();
        if (!tokens().why.empty())
            GTEST_SKIP() << tokens().why;
    }
};

TEST_F(CertificateSelection, OneCardPerCertificateInOrder)
{
    Fixture f;
    ASSERT_EQ(f.list->count(), 3);
    for (int row = 0; row < 3; ++row) {
        // Compares addresses: a row must carry the very object passed in, not a decoded copy.
        EXPECT_EQ(f.list->item(row)->data(certificatePointerRole).value<SignedCertificate *>(), f.certs[row]);
        EXPECT_EQ(f.frame(row)->objectName(), "frameWrapper");
        auto *card = f.frame(row)->findChild<CertificateDetailsWidget *>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->listItem, f.list->item(row));
    }
    EXPECT_TRUE(f.frame(2)->findChild<CertificateDetailsWidget *>()->certificateInfo->accessibleName().contains(
        QString::fromUtf8("Piotr Wiśniewski")));
}

TEST_F(CertificateSelection, OkWaitsForASelectionAndAnswersTheSelectedCertificate)
{
    Fixture f;
    EXPECT_EQ(f.dialog.windowTitle(), QString::fromUtf8("Wybór certyfikatu użytkownika - Orvalis Signature"));
    EXPECT_FALSE(f.ok->isEnabled());
    EXPECT_EQ(f.dialog.selectedCertificate(), nullptr);
    // Registered before exec(), which blocks in its own event loop until the callback has closed
    // the dialog.
    WhenModalShown([&](QWidget *) {
        f.list->setCurrentRow(1);
        EXPECT_TRUE(f.ok->isEnabled());
        f.ok->click();
    });
    EXPECT_EQ(f.dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(f.dialog.selectedCertificate(), f.certs[1]);
}

TEST_F(CertificateSelection, OkWithoutSelectionWarnsAndStaysOpen)
{
    Fixture f;
    QString warning;
    QString title;
    WhenModalShown([&](QWidget *) {
        f.list->setCurrentRow(0);
        // clearSelection() leaves row 0 as the current row, so the dialog has to judge by the
        // selection and not by the current row.
        f.list->clearSelection();
        EXPECT_TRUE(f.ok->isEnabled());
        // The inner callback has to be in place before the click that brings up the warning. It
        // closes the box first, then cancels the dialog, which ends the outer exec() with
        // Rejected.
        WhenModalShown([&](QWidget *box) {
            warning = static_cast<QMessageBox *>(box)->text();
            title = box->windowTitle();
            static_cast<QMessageBox *>(box)->accept();
            EXPECT_TRUE(f.dialog.isVisible());
            f.dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        });
        f.ok->click();
    });
    EXPECT_EQ(f.dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(warning, "Nie wybrano certyfikatu");
    EXPECT_EQ(title, "Wybierz certyfikat");
}

TEST_F(CertificateSelection, DoubleClickOnARowAccepts)
{
    Fixture f;
    WhenModalShown([&](QWidget *) {
        QListWidgetItem *row = f.list->item(2);
        // Emitting the signal by hand selects nothing, so the row is made current first.
        f.list->setCurrentItem(row);
        emit f.list->itemDoubleClicked(row);
    });
    EXPECT_EQ(f.dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(f.dialog.selectedCertificate(), f.certs[2]);
}

TEST_F(CertificateSelection, TheSelectedRowAloneWearsTheFrame)
{
    Fixture f;
    // One mark per row, so "--x" means that only the third is framed. A property that was never
    // set reads as false.
    const auto framed = [&] {
        std::string marks;
        for (int row = 0; row < 3; ++row)
            marks += f.frame(row)->property("selected").toBool() ? 'x' : '-';
        return marks;
    };
    f.list->setCurrentRow(0);
    EXPECT_EQ(framed(), "x--");
    f.list->setCurrentRow(2);
    EXPECT_EQ(framed(), "--x");
    f.list->clearSelection();
    EXPECT_EQ(framed(), "---");
}

TEST_F(CertificateSelection, AClickIntoACardsDetailsSelectsItsRow)
{
    Fixture f;
    // Shown so that the rows and the tree have a layout for visualItemRect() to report.
    f.dialog.show();
    f.list->setCurrentRow(0);
    QTreeWidget *tree = f.frame(1)->findChild<QTreeWidget *>("detailsTree");
    const QRect details = tree->visualItemRect(tree->topLevelItem(0));
    // visualItemRect() answers in viewport coordinates, and the viewport is what receives an item
    // view's mouse events.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, details.center());
    EXPECT_EQ(f.list->currentRow(), 1);
    EXPECT_TRUE(f.frame(1)->property("selected").toBool());
    EXPECT_FALSE(f.frame(0)->property("selected").toBool());
}

TEST_F(CertificateSelection, NewCertificatesReplaceTheRows)
{
    Fixture f;
    auto *list = f.dialog.findChild<CertificateListWidget *>("listWidget");
    // The third certificate, because a leftover first row would still hold certs[0] and be
    // noticed.
    list->setCertificates({f.certs[2]});
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->data(certificatePointerRole).value<SignedCertificate *>(), f.certs[2]);
    list->setCertificates({});
    EXPECT_EQ(list->count(), 0);
}

}  // namespace
