// The key generation dialogs offscreen over their models, each with one
// screenshot, and the key generation command on a softhsm2 token with a
// PKCS#10 request for the new key, checked by openssl req -verify.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/keygenviews.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/pkcs10panel.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

#include "src/TokenDesk/tests/pin_test_support.h"
#include "view_support.h"

namespace {

// Expected texts contain Polish letters such as "ł", so the literals are decoded explicitly as
// UTF-8 before they are compared with what the widgets show.
QString T(const char *utf8) { return QString::fromUtf8(utf8); }

using desktest::Child;
using desktest::SaveShot;

// The tests below share one pattern. A handler is armed with WhenModalShown, then the blocking
// call that opens the dialog is made, and the handler plays the user while that call is still
// running. Arming must come first, because nothing after the blocking call runs until the dialog
// has closed. Results are checked afterwards on the model, the token or the files written.
class KeyGenViews : public ::testing::Test {
protected:
    // The variable is overwritten for each test, so a subject stored by one test cannot reach
    // another through a registry kept under the same root.
    void SetUp() override {
        EnsureTestApplication();
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    }
    orvalis::test::TempDir root;
};

TEST_F(KeyGenViews, CurveOptionsFiltersAndOk) {
    ModalGuard guard;
    CECOptionsDialog model;
    // The selection is a curve number, not a row of the list: 12 shows secp256r1 both among twelve
    // rows and among the six left after filtering, where no row 12 exists.
    model.selection = 12;
    CECOptionsDialogView view(model);
    bool checked = false;
    WhenModalShown([&](QWidget *modal) {
        // A failed ASSERT inside a handler leaves the lambda and not the test. Hence the flag set
        // near the handler's end and checked after exec(): it shows that the handler ran that far.
        ASSERT_EQ(modal, &view);
        auto *curves = Child<QComboBox>(modal, 1152);
        EXPECT_EQ(curves->count(), 12);
        EXPECT_EQ(curves->currentText(), T("secp256r1"));
        // Binary fields off: the six prime curves remain.
        Child<QCheckBox>(modal, 1148)->click();
        EXPECT_EQ(curves->count(), 6);
        EXPECT_EQ(curves->currentText(), T("secp256r1"));
        // The strength list follows its check box: disabled until 1147 is clicked, enabled right
        // after. The same click must come back as kEcStrengthFilter in the model's flags.
        EXPECT_FALSE(Child<QComboBox>(modal, 1144)->isEnabled());
        Child<QCheckBox>(modal, 1147)->click();
        EXPECT_TRUE(Child<QComboBox>(modal, 1144)->isEnabled());
        SaveShot(*modal, "keygen-curve-options");
        checked = true;
        Child<QPushButton>(modal, kCtlOk)->click();
    });
    EXPECT_EQ(view.exec(), QDialog::Accepted);
    EXPECT_TRUE(checked);
    EXPECT_EQ(model.selection, 12);
    EXPECT_NE(model.flags & kEcHideBinary, 0u);
    EXPECT_NE(model.flags & kEcStrengthFilter, 0u);
}

TEST_F(KeyGenViews, ExtraOptionsThreeStateBoxes) {
    ModalGuard guard;
    CGenerateKeysExtraOptionsDialog model;
    AttributeTemplateList none;
    // Both calls pass an empty template, so the box states checked below are the dialog's own
    // starting state and not values taken from a caller's attributes.
    model.CopyIn(none, true);
    model.CopyIn(none, false);
    model.pkcs11Version = 523;
    CGenerateKeysExtraOptionsDialogView view(model);
    WhenModalShown([&](QWidget *modal) {
        EXPECT_EQ(Child<QCheckBox>(modal, 1374)->checkState(), Qt::Checked);
        EXPECT_EQ(Child<QCheckBox>(modal, 1382)->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Child<QCheckBox>(modal, 1385)->checkState(), Qt::Unchecked);
        EXPECT_FALSE(Child<QCheckBox>(modal, 1395)->isVisibleTo(modal));
        EXPECT_TRUE(Child<QCheckBox>(modal, 1397)->isVisibleTo(modal));
        // The states are set directly, because a click on a three-state box moves it just one step
        // along its cycle and the result would depend on where it started.
        Child<QCheckBox>(modal, 1382)->setCheckState(Qt::Checked);
        Child<QCheckBox>(modal, 1374)->setCheckState(Qt::PartiallyChecked);
        SaveShot(*modal, "keygen-extra-options");
        Child<QPushButton>(modal, kCtlOk)->click();
    });
    ASSERT_EQ(view.exec(), QDialog::Accepted);
    ASSERT_NE(model.privateAttributes.Get(CKA_SENSITIVE), nullptr);
    // Get returning null means the template holds no entry for the attribute at all, which is
    // different from an entry whose value is false. The third box state exists to express that
    // difference.
    EXPECT_EQ(model.privateAttributes.Get(CKA_SIGN), nullptr);
}

TEST_F(KeyGenViews, KeyGenerationDialogCurvesAndOk) {
    ModalGuard guard;
    CGenerateKeysDialog model;
    CGenerateKeysDialogView view(model);
    bool nested = false;
    WhenModalShown([&](QWidget *modal) {
        auto *algorithm = Child<QComboBox>(modal, kCtlKeyAlgorithm);
        ASSERT_EQ(algorithm->count(), 4);
        EXPECT_FALSE(Child<QPushButton>(modal, kCtlAdvanced)->isVisibleTo(modal));
        algorithm->setCurrentIndex(2);
        // Qt emits activated when a user picks an entry, not when code calls setCurrentIndex. The
        // signal is therefore emitted by hand after each index change, otherwise slots connected
        // to it would not run and the dependent controls would keep their old content.
        Q_EMIT algorithm->activated(2);
        auto *curves = Child<QComboBox>(modal, kCtlKeyLength);
        EXPECT_EQ(curves->currentText(), T("secp160r1"));
        EXPECT_EQ(curves->itemText(curves->count() - 1), T("Parametry..."));
        EXPECT_TRUE(Child<QPushButton>(modal, kCtlCurveOptions)->isVisibleTo(modal));
        SaveShot(*modal, "keygen-dialog");
        // "Parametry..." opens the curve options; their choice comes back.
        WhenModalShown([&](QWidget *options) {
            EXPECT_EQ(options->objectName(), T("407"));
            auto *list = Child<QComboBox>(options, 1152);
            const int p384 = list->findText(T("secp384r1"));
            ASSERT_GE(p384, 0);
            list->setCurrentIndex(p384);
            Q_EMIT list->activated(p384);
            nested = true;
            Child<QPushButton>(options, kCtlOk)->click();
        });
        // The last row is a command and not a curve. Emitting activated runs the connected slot at
        // once, and that slot returns after the nested dialog has closed, so the next line can
        // already expect secp384r1. The nested handler has to be armed before this point.
        curves->setCurrentIndex(curves->count() - 1);
        Q_EMIT curves->activated(curves->count() - 1);
        EXPECT_EQ(curves->currentText(), T("secp384r1"));
        Child<QPushButton>(modal, kCtlOk)->click();
    });
    ASSERT_EQ(view.exec(), QDialog::Accepted);
    EXPECT_TRUE(nested);
    EXPECT_EQ(model.keyType, kKeyEc);
    // The choice is again a curve number: 13 for secp384r1, next to the 12 that the curve options
    // test uses for secp256r1.
    EXPECT_EQ(model.curveChoice, 13);
    EXPECT_EQ(model.ecParameters.getParametersType(), 1);
}

// The command with the public key kept off the card and a PKCS#10 request:
// the request panel hosted in the dialog with the last used subject, the
// public key through the export dialog (the PEM form with the label), the
// request signed with the new key and its subject kept for the next time.
TEST_F(KeyGenViews, CommandMakesAKeyExportsItsPublicKeyAndItsPkcs10Request) {
    const std::string why = orvalis::test::SoftHsm::unavailable();
    // The skip returns from the test before a token is created or a module loaded, so a machine
    // without softhsm2 reports a skip and not a failure.
    if (!why.empty()) GTEST_SKIP() << why;
    ModalGuard guard(120);
    // Locals are destroyed in reverse order, so the module and device go before the token store,
    // and the store goes before the directory it lives in. Keep the declarations in this order.
    orvalis::test::TempDir dir;
    const orvalis::test::SoftHsm hsm(dir.path());
    hsm.initToken("widoki", "1234");
    tokendesk::P11Device device;
    ModuleItem module;
    const std::u16string path = QString(orvalis::test::kSoftHsmModule).toStdU16String();
    ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK);
    Token *token = pintest::FindPresentToken(module, T("widoki"));
    ASSERT_NE(token, nullptr);
    // The length 4 counts the PIN's characters without the terminating zero. The user login comes
    // before the command because PKCS#11 requires it for creating private objects.
    ASSERT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1234"), 4, CKU_USER), CKR_OK);
    DistinguishedName last(0x30, "CN=Jan Kowalski");
    ASSERT_TRUE(StoreUserDn(last));
    const QString requestFile = QString::fromStdString(dir.file("nowy.p10").string());
    const QString keyFile = QString::fromStdString(dir.file("nowy.pem").string());
    QString done, exportTitle;
    QStringList exportTypes;
    bool attributesBox = false;
    WhenModalShown([&](QWidget *modal) {
        ASSERT_EQ(modal->objectName(), T("411"));
        Child<QLineEdit>(modal, kCtlKeyLabel)->setText(T("nowy klucz"));
        // setText does not emit textEdited, which Qt reserves for typing, so the signal is sent by
        // hand to let the dialog react as it would to a user.
        Q_EMIT Child<QLineEdit>(modal, kCtlKeyLabel)->textEdited(T("nowy klucz"));
        auto *length = Child<QComboBox>(modal, kCtlKeyLength);
        const int at = length->findText(T("1024"));
        ASSERT_GE(at, 0);
        length->setCurrentIndex(at);
        Q_EMIT length->activated(at);
        auto *storage = Child<QComboBox>(modal, kCtlPublicKeyStorage);
        storage->setCurrentIndex(1);
        Q_EMIT storage->activated(1);
        EXPECT_EQ(Child<QComboBox>(modal, kCtlRequestType)->currentData().toInt(), 1);
        // The PKCS#10 panel in the frame, its algorithms for the key.
        QWidget *panel = Child(modal, 409);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisibleTo(modal));
        // The search starts at the panel and not at the dialog, because the CV panel has a control
        // with the same number 1054.
        auto *algorithms = Child<QComboBox>(panel, 1054);
        EXPECT_GT(algorithms->count(), 0);
        SaveShot(*modal, "keygen-dialog-pkcs10");
        // The CV panel in its place, and back.
        auto *request = Child<QComboBox>(modal, kCtlRequestType);
        // Request types are found by the data attached to the entry, 1 for PKCS#10 and 2 for CV,
        // so the test does not depend on the order of the rows.
        const int cv = request->findData(2);
        ASSERT_GE(cv, 0);
        request->setCurrentIndex(cv);
        Q_EMIT request->activated(cv);
        QWidget *cvPanel = Child(modal, 408);
        ASSERT_NE(cvPanel, nullptr);
        EXPECT_TRUE(cvPanel->isVisibleTo(modal));
        // The first panel is hidden and not destroyed when the type changes. The pointer is used
        // again after switching back, so replacing the panel instead would leave it dangling.
        EXPECT_FALSE(panel->isVisibleTo(modal));
        EXPECT_GT(Child<QComboBox>(cvPanel, 1054)->count(), 0);
        request->setCurrentIndex(request->findData(1));
        Q_EMIT request->activated(request->findData(1));
        EXPECT_TRUE(panel->isVisibleTo(modal));
        // The subject was read when the dialog was prepared: what the
        // registry holds after the command is what the request kept.
        DistinguishedName other(0x30, "CN=Inny");
        ASSERT_TRUE(StoreUserDn(other));
        // The remaining windows come one after another: public key export, request file, closing
        // message. Each handler arms the next before it chooses its file, since that choice lets
        // the command go on to the next window.
        WhenModalShown([&](QWidget *exported) {
            auto *files = qobject_cast<QFileDialog *>(exported);
            ASSERT_NE(files, nullptr);
            exportTitle = files->windowTitle();
            exportTypes = files->nameFilters();
            ASSERT_EQ(exportTypes.size(), 2);
            files->selectNameFilter(exportTypes[1]);
            // Selecting a filter from code does not emit filterSelected, so it is sent by hand
            // before the visibility of the attributes box is read.
            Q_EMIT files->filterSelected(exportTypes[1]);
            attributesBox = Child<QCheckBox>(files, 1201)->isVisibleTo(files);
            WhenModalShown([&](QWidget *save) {
                auto *request = qobject_cast<QFileDialog *>(save);
                ASSERT_NE(request, nullptr);
                AcceptBoxWhenShown(done);
                ChooseInFileDialog(request, requestFile);
            });
            ChooseInFileDialog(files, keyFile);
        });
        Child<QPushButton>(modal, kCtlOk)->click();
    });
    int reads = 0;
    EXPECT_TRUE(RunGenerateKeysCommand(nullptr, *token, nullptr, [&](bool) { ++reads; }));
    // The callback's argument is ignored and just the number of calls is counted: this run, with
    // an exported public key and a request, must make exactly two.
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(done.startsWith(T("Zgłoszenie certyfikacyjne zostało zapisane w pliku."))) << done.toStdString();
    ASSERT_EQ(token->privateKeys.GetCount(), 1);
    EXPECT_EQ(token->privateKeys.GetHead()->GetLabel(), T("nowy klucz"));

    EXPECT_EQ(exportTitle, T("Eksport klucza publicznego"));
    EXPECT_TRUE(exportTypes.value(0).startsWith(T("Klucz publiczny binarny"))) << exportTypes.join('|').toStdString();
    EXPECT_TRUE(attributesBox);
    QFile pem(keyFile);
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = pem.readAll().split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("-----BEGIN PUBLIC KEY-----"));
    EXPECT_EQ(lines[1], QByteArray("Label: nowy klucz"));
    // The Base64 text is collected by dropping the dashed lines, empty lines and header lines.
    // Testing for a colon is enough for headers because Base64 has no such character: "Label: nowy
    // klucz" is left out and the key data stays.
    QByteArray body;
    for (const QByteArray &line : lines)
        if (!line.isEmpty() && !line.startsWith("-----") && !line.contains(':')) body += line;
    const std::string der = dir.file("nowy.der").string();
    QFile out(QString::fromStdString(der));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromBase64(body));
    // Closing flushes the buffered bytes. openssl is a separate process and could otherwise read
    // an incomplete file.
    out.close();
    const auto key = orvalis::test::runCommand({"openssl", "pkey", "-pubin", "-inform", "DER", "-in", der, "-noout",
                                                "-text"});
    EXPECT_TRUE(key.ok()) << key.err;
    EXPECT_NE(key.out.find("Public-Key: (1024 bit)"), std::string::npos) << key.out;

    const auto verified = orvalis::test::runCommand({"openssl", "req", "-inform", "DER", "-in",
                                                     requestFile.toStdString(), "-verify", "-noout", "-subject"});
    EXPECT_TRUE(verified.ok()) << verified.err;
    // Both output streams are searched, so the check does not depend on which one openssl uses for
    // its verification message.
    EXPECT_NE((verified.out + verified.err).find("verify OK"), std::string::npos) << verified.out << verified.err;
    EXPECT_NE(verified.out.find("CN = Jan Kowalski"), std::string::npos) << verified.out;
    DistinguishedName kept;
    ASSERT_TRUE(ReadUserDn(kept));
    // Traced through the run: Jan Kowalski is stored first, the open dialog's handler overwrites
    // it with Inny, and Jan Kowalski is read back here. The value can match only if the command
    // wrote the request's subject again after that overwrite.
    EXPECT_TRUE(kept == last);
    device.Reload(nullptr);
}

TEST_F(KeyGenViews, CommandShowsTheDialogAgainOnTheControlToCorrect) {
    const std::string why = orvalis::test::SoftHsm::unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ModalGuard guard(120);
    orvalis::test::TempDir dir;
    const orvalis::test::SoftHsm hsm(dir.path());
    hsm.initToken("odmowa", "1234");
    tokendesk::P11Device device;
    ModuleItem module;
    // This test loads the shim module instead of softhsm2 directly, which lets it dictate the
    // return value of key generation.
    const std::u16string path = QString(P11SHIM_MODULE).toStdU16String();
    ASSERT_EQ(module.LoadModule(device, path.c_str(), nullptr, 0), tokendesk::E_P11D_OK);
    orvalis::test::Shim shim;
    Token *token = pintest::FindPresentToken(module, T("odmowa"));
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1234"), 4, CKU_USER), CKR_OK);
    shim.set("generate_rv", CKR_MECHANISM_INVALID);
    QString error;
    QString focused;
    WhenModalShown([&](QWidget *first) {
        auto *request = Child<QComboBox>(first, kCtlRequestType);
        // The first request type is chosen because the handlers here answer a message box and a
        // second key dialog, but no file dialog.
        request->setCurrentIndex(0);
        Q_EMIT request->activated(0);
        auto *length = Child<QComboBox>(first, kCtlKeyLength);
        const int at = length->findText(T("1024"));
        length->setCurrentIndex(at);
        Q_EMIT length->activated(at);
        // The error box has to be expected before OK is clicked, because the refusal comes as a
        // result of that click.
        AcceptBoxWhenShown(error);
        Child<QPushButton>(first, kCtlOk)->click();
        // After the refusal: the same choices, the focus on the algorithm.
        WhenModalShown([&](QWidget *again) {
            // This handler runs for a later dialog, when the first handler may have returned. It
            // must use just variables of the test itself, such as shim and focused; capturing
            // length or at from the first handler would leave dangling references.
            ASSERT_EQ(again->objectName(), T("411"));
            focused = again->focusWidget() ? again->focusWidget()->objectName() : QString();
            EXPECT_EQ(Child<QComboBox>(again, kCtlKeyLength)->currentText(), T("1024"));
            // The forced error is lifted before the second OK, otherwise generation would be
            // refused again and the dialog would come back with no handler armed for it.
            shim.reset();
            Child<QPushButton>(again, kCtlOk)->click();
        });
    });
    EXPECT_TRUE(RunGenerateKeysCommand(nullptr, *token, nullptr));
    EXPECT_TRUE(error.startsWith(T("Błąd generowania kluczy: ")) && error.contains(T("MECHANISM_INVALID")))
        << error.toStdString();
    // Controls carry their number as object name, so the focused widget can be compared with the
    // algorithm control's number as text.
    EXPECT_EQ(focused, QString::number(kCtlKeyAlgorithm));
    // One key after two attempts shows that the refused attempt left nothing on the token and the
    // second created a single key.
    EXPECT_EQ(token->privateKeys.GetCount(), 1);
    device.Reload(nullptr);
}

}  // namespace
