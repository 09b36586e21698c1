// The card tree's key generation command in real windows (run under
// xvfb-run) over a softhsm2 token: an RSA key with its PKCS#10 request,
// the dialogs answered as a user would, the key generation dialog kept as a
// screenshot in SCREENSHOT_DIR and the saved request checked by openssl.
// Fails on any error; softhsm2 missing: nothing to run, success with a note.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/tests/desk_window.h"
#include "src/TokenDesk/tests/keygen_answers.h"
#include "src/TokenDesk/token.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace {

QString T(const char *utf8) { return QString::fromUtf8(utf8); }

TEST(KeyGenOnX, TreeCommandMakesAnRsaKeyAndItsPkcs10Request) {
    orvalis::test::TempDir dir;
    setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1);
    setenv("ORVALIS_CERTSTORE_MY", (dir.path() / "my").c_str(), 1);
    orvalis::test::SoftHsm hsm(dir.path() / "hsm");
    hsm.initToken("Generator", "1234");

    DeskWindow window;
    CLeftView &tree = window.tree();
    const auto tokens = tree.findItems(T("Generator"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(tokens.size(), 1) << "the tree was not filled from softhsm2";
    tree.setCurrentItem(tokens.front());
    Token *token = tree.GetSelectedToken();
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1234"), 4, CKU_USER), CKR_OK);

    ModalGuard guard(60);
    const QString requestFile = QString::fromStdString(dir.file("klucz.p10").string());
    QString done;
    bool kept = false;
    AnswerKeyGenerationWithRequest(T("klucz X"), requestFile, done, [&](QWidget *dialog) {
        kept = KeepScreenshot(*dialog, SCREENSHOT_DIR, T("tokendesk-keygen"), false);
    });
    EXPECT_TRUE(tree.OnCommand(kCmdGenerateKeys));
    EXPECT_TRUE(kept) << "the key generation dialog was not kept as a screenshot";
    EXPECT_TRUE(done.startsWith(T("Zgłoszenie certyfikacyjne zostało zapisane w pliku."))) << done.toStdString();
    ASSERT_EQ(token->privateKeys.GetCount(), 1);
    EXPECT_EQ(token->privateKeys.GetHead()->GetLabel(), T("klucz X"));
    EXPECT_FALSE(tree.findItems(T("klucz X"), Qt::MatchContains | Qt::MatchRecursive).isEmpty())
        << "the new key is not in the tree";
    const std::string text = ExpectRequestVerifies(requestFile.toStdString());
    EXPECT_NE(text.find("rsaEncryption"), std::string::npos) << text;
    EXPECT_NE(text.find("(1024 bit)"), std::string::npos) << text;
}

}  // namespace

int main(int argc, char **argv) {
    // Its own application on the X display; EnsureTestApplication then keeps it.
    QApplication qt(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvex TokenDesk"));
    ::testing::InitGoogleTest(&argc, argv);
    if (!OnXDisplay()) return 1;
    const std::string why = orvalis::test::SoftHsm::unavailable();
    if (!why.empty()) {
        std::printf("softhsm2 not available: %s\n", why.c_str());
        return 0;
    }
    return RUN_ALL_TESTS();
}
