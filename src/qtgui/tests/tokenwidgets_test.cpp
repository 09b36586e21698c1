// The token tree's selection signals and the token choice dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>

#include "src/qtgui/selecttokendialog.h"
#include "src/qtgui/tests/boxrecorder.h"
#include "src/qtgui/tokentreeview.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// A reader with a token with a certificate, and a row holding a null token.
struct TreeFixture {
    QStandardItemModel model;
    // Borrowed pointers: once the rows are appended, the model owns the items and deletes them
    // with the fixture.
    QStandardItem *reader, *token, *certificate, *broken, *plain;

    TreeFixture() {
        reader = new QStandardItem("Reader");
        reader->setData(QVariant::fromValue(QSharedPointer<CK_SLOT_INFO>::create()), TokenModelRole::Slot);
        token = new QStandardItem("Token : orv");
        auto tokenInfo = QSharedPointer<CK_TOKEN_INFO>::create();
        // A recognisable value, read back from the emitted signal to show that the token data
        // arrived and not some default structure.
        tokenInfo->ulMinPinLen = 6;
        token->setData(QVariant::fromValue(tokenInfo), TokenModelRole::Token);
        certificate = new QStandardItem("Certyfikat : rsa");
        certificate->setData(QVariant::fromValue(QSharedPointer<SignedCertificate>::create()),
                             TokenModelRole::Certificate);
        // Certificate data decides over token data on the same row.
        certificate->setData(QVariant::fromValue(tokenInfo), TokenModelRole::Token);
        broken = new QStandardItem("Token : broken");
        // The role is set here but the pointer inside is null. That differs from the plain row,
        // which has no role data at all: this one must raise a box, the plain one must stay
        // silent.
        broken->setData(QVariant::fromValue(QSharedPointer<CK_TOKEN_INFO>()), TokenModelRole::Token);
        plain = new QStandardItem("no data");
        token->appendRow(certificate);
        reader->appendRow(token);
        reader->appendRow(broken);
        reader->appendRow(plain);
        model.appendRow(reader);
    }
};

// Drives the view through its selection model and counts the three typed signals with spies. Each
// row of the table selects one item and states how many of each signal, and which message boxes,
// must follow.
TEST(TokenTreeView, ANewSelectionBecomesOneTypedSignal) {
    EnsureTestApplication();
    // Declared before the view so that it outlives it: the view does not own the model it is
    // given.
    TreeFixture tree;
    TokenTreeView view(nullptr);
    view.setModel(&tree.model);
    EXPECT_TRUE(view.isHeaderHidden());
    QSignalSpy certificates(&view, &TokenTreeView::certificateElementSelected);
    QSignalSpy tokens(&view, &TokenTreeView::tokenElementSelected);
    QSignalSpy readers(&view, &TokenTreeView::slotElementSelected);

    struct Case {
        const char *what;
        QStandardItem *row;
        int certificates, tokens, readers;
        QStringList boxes;
    };
    const Case cases[] = {
        {"certificate", tree.certificate, 1, 0, 0, {}},
        {"token", tree.token, 0, 1, 0, {}},
        {"reader", tree.reader, 0, 0, 1, {}},
        {"null token", tree.broken, 0, 0, 0, {"Orvalis Signature | QSharedPointer<CK_TOKEN_INFO> is not valid"}},
        {"no role data", tree.plain, 0, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Spies accumulate over their lifetime, so without clearing them the counts of earlier
        // rows would add to this one.
        certificates.clear();
        tokens.clear();
        readers.clear();
        BoxRecorder boxes;
        // ClearAndSelect drops the previous row in the same change, so a step holds both a
        // deselection and a new selection, yet only the new row may be reported.
        view.selectionModel()->select(c.row->index(), QItemSelectionModel::ClearAndSelect);
        // Lets pending events run before the counts and boxes are compared.
        QApplication::processEvents();
        EXPECT_EQ(certificates.count(), c.certificates);
        EXPECT_EQ(tokens.count(), c.tokens);
        EXPECT_EQ(readers.count(), c.readers);
        EXPECT_EQ(boxes.titledTexts(), c.boxes);
        if (c.certificates)
            EXPECT_EQ(certificates.first().at(1).value<QModelIndex>(), c.row->index());
        if (c.tokens) {
            // Argument 0 is the shared token structure and argument 1 the model index of the row
            // it came from.
            EXPECT_EQ(tokens.first().at(0).value<QSharedPointer<CK_TOKEN_INFO>>()->ulMinPinLen, 6u);
            EXPECT_EQ(tokens.first().at(1).value<QModelIndex>(), c.row->index());
        }
    }
    // A pure deselection says nothing.
    certificates.clear();
    tokens.clear();
    readers.clear();
    // The plain row is still selected from the last case, so this really changes the selection,
    // with nothing newly selected.
    view.selectionModel()->clearSelection();
    EXPECT_EQ(certificates.count() + tokens.count() + readers.count(), 0);
}

TokenDescription token(const QString &label, const QString &serial, int slot, const QString &library) {
    TokenDescription description;
    description.label = label;
    description.serialNumber = serial;
    description.slotIndex = slot;
    description.libraryPath = library;
    return description;
}

// exec() blocks until the dialog closes, so the clicks are queued beforehand with timers that fire
// inside its event loop. The first presses OK with nothing to choose, the second cancels, which is
// what lets exec() return.
TEST(SelectTokenDialog, OkWantsATokenCancelEndsWithZero) {
    EnsureTestApplication();
    SelectTokenDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Wybór tokenu - Orvalis Signature"));
    dialog.setTokens({});
    int result = -1;
    BoxRecorder boxes;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        // The delay gives the warning time to be dealt with before visibility is checked. Cancel
        // must come last, or exec() would never end.
        QTimer::singleShot(200, &dialog, [&] {
            EXPECT_TRUE(dialog.isVisible());  // still open after the warning
            dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
        });
    });
    result = dialog.exec();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(boxes.titledTexts(), QStringList{"Wybierz token | Nie wybrano tokenu"});
    EXPECT_TRUE(dialog.selectedToken().label.isEmpty());
}

// Both tokens share the label "Podpis", so only the serial number, slot and library can show that
// the second row's description was taken, not the first one's.
TEST(SelectTokenDialog, ADoubleClickTakesThatRowsWholeDescription) {
    EnsureTestApplication();
    SelectTokenDialog dialog(nullptr);
    dialog.setTokens({token("Podpis", "0001", 0, "/a.so"), token("Podpis", "0002", 3, "/b.so")});
    auto *list = dialog.findChild<QListWidget *>("listWidget");
    ASSERT_EQ(list->count(), 2);
    QTimer::singleShot(0, &dialog, [&] {
        // Emitting the signal by hand does not move the current row as a real double click would,
        // so the row is set first.
        list->setCurrentRow(1);
        emit list->itemDoubleClicked(list->item(1));
    });
    EXPECT_EQ(dialog.exec(), 1);
    // Read after exec() has returned: the choice must survive the closing of the dialog.
    const TokenDescription chosen = dialog.selectedToken();
    EXPECT_EQ(chosen.serialNumber, "0002");
    EXPECT_EQ(chosen.slotIndex, 3);
    EXPECT_EQ(chosen.libraryPath, "/b.so");
    // Replacing the list replaces its rows.
    dialog.setTokens({token("Inny", "0009", 0, "/c.so")});
    EXPECT_EQ(list->count(), 1);
    // The earlier choice must not linger: until a row of the new list is chosen, the description
    // is empty.
    EXPECT_TRUE(dialog.selectedToken().label.isEmpty());
}

}  // namespace
