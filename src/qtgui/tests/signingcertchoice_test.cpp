// The choice of the signing certificate over softhsm2 tokens.

#include <gtest/gtest.h>

#include <QDialog>
#include <QListWidget>

#include <list>
#include <string>

#include "src/qtgui/guiexceptions.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "src/qtgui/tests/certtokens.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/softhsm.h"

using namespace certtokens;

namespace {

// `keyId` and `token` go in as the earlier choice and come out as the new one. The others start as
// "kept", so a test can tell an output that was never written from one that was set, even to an
// empty string.
struct Outputs {
    std::string keyId, token, keyLabel = "kept", der = "kept", library = "kept";
};

class SigningCertificateChoice : public testing::Test {
protected:
    // GTEST_SKIP returns from SetUp, so without tokens the shared context is left untouched;
    // TearDown still runs and just stores null again.
    void SetUp() override
    {
        EnsureTestApplication();
        if (!tokens().why.empty())
            GTEST_SKIP() << tokens().why;
        // The cards of the window ask the program's context about remote tokens.
        guiCtx().coreCtx = &context.ctx;
    }
    // The shared context points into the `context` member, which is destroyed after TearDown.
    // Clearing the pointer here keeps it from outliving its target.
    void TearDown() override { guiCtx().coreCtx = nullptr; }

    bool choose(Outputs &out)
    {
        return SelectUserCertificateDialog::selectCertificate(&context.ctx, out.keyId, out.token, out.keyLabel,
                                                              out.der, out.library, true);
    }
    // The index matches the one-byte key id the tests expect: id 1 goes with der(1), id 3 with
    // der(3).
    static std::string der(int index) { return std::string(tokens().ders[index].begin(), tokens().ders[index].end()); }

    Context context;
};

TEST_F(SigningCertificateChoice, TheOnlyCertificateIsTakenWithoutAWindow)
{
    Outputs out;
    // The token name goes in padded and is expected back without its padding, as is the key label.
    out.token = padded("one");
    ModalAnswerer answerer;
    ASSERT_TRUE(choose(out));
    EXPECT_EQ(answerer.dialogs, 0);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    // The length is given explicitly because a key id is raw bytes, not text.
    EXPECT_EQ(out.keyId, std::string("\x01", 1));
    EXPECT_EQ(out.token, "one");
    EXPECT_FALSE(out.keyLabel.empty());
    EXPECT_NE(out.keyLabel.back(), ' ');
    EXPECT_EQ(out.der, der(1));
    // The path as text, without the terminating zero the engine counts.
    EXPECT_EQ(out.library, std::string(orvalis::test::kSoftHsmModule));
}

// Token "two" holds two candidates, ids 2 and 3. The id passed in settles the choice, so no window
// may open.
TEST_F(SigningCertificateChoice, TheEarlierChoiceNamesOneOfSeveral)
{
    Outputs out;
    out.token = padded("two");
    out.keyId = std::string("\x03", 1);
    ModalAnswerer answerer;
    ASSERT_TRUE(choose(out));
    EXPECT_EQ(answerer.dialogs, 0);
    EXPECT_EQ(out.keyId, std::string("\x03", 1));
    EXPECT_EQ(out.token, "two");
    EXPECT_EQ(out.der, der(3));
}

TEST_F(SigningCertificateChoice, WithoutAnEarlierChoiceTheUserPicks)
{
    // An id of no candidate asks as an empty one does.
    for (const std::string earlier : {std::string(), std::string("\x01", 1)}) {
        Outputs out;
        out.token = padded("two");
        out.keyId = earlier;
        // Declared before the answerer, whose callback writes to it by reference while choose() is
        // still running.
        int rows = 0;
        // The second row of the window.
        ModalAnswerer answerer([&](QDialog &dialog) {
            auto *list = dialog.findChild<QListWidget *>("listWidget");
            rows = list->count();
            list->setCurrentRow(1);
            dialog.accept();
        });
        ASSERT_TRUE(choose(out));
        EXPECT_EQ(answerer.dialogs, 1);
        EXPECT_EQ(rows, 2);
        // The order of the rows is not fixed, so either certificate may be the second. What must
        // hold is that id and certificate belong together: if der(2) was picked, the id has to be
        // 2.
        EXPECT_TRUE(out.der == der(2) || out.der == der(3));
        EXPECT_EQ(out.keyId, std::string(1, out.der == der(2) ? '\x02' : '\x03'));
        EXPECT_EQ(out.token, "two");
    }
}

// The padded token name must survive as it was passed in: trimming it in place before the user
// confirms would already change the caller's data.
TEST_F(SigningCertificateChoice, CancellingTheWindowKeepsEveryOutput)
{
    Outputs out;
    out.token = padded("two");
    ModalAnswerer answerer;  // rejects the window
    EXPECT_FALSE(choose(out));
    EXPECT_EQ(answerer.dialogs, 1);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_EQ(out.keyId, "");
    EXPECT_EQ(out.token, padded("two"));
    EXPECT_EQ(out.keyLabel, "kept");
    EXPECT_EQ(out.der, "kept");
    EXPECT_EQ(out.library, "kept");
}

TEST_F(SigningCertificateChoice, NoCertificateIsACriticalMessage)
{
    Outputs out;
    out.token = padded("none");
    ModalAnswerer answerer;
    // The message box is counted in `boxes`, apart from the windows counted in `dialogs`.
    EXPECT_FALSE(choose(out));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Użytkownik nie posiada ważnego certyfikatu do podpisu!"));
    EXPECT_EQ(out.token, padded("none"));
    EXPECT_EQ(out.der, "kept");
}

}  // namespace

namespace {

// Has the signature of the certificate search so that it can take its place; it ignores its
// arguments and always throws.
std::list<CertificateDesc> unencodable(ORVctx *, std::string &, bool, bool)
{
    throw OrvGuiException("Błąd zapisywania certyfikatu do bufora: 0A");
}

// Needs neither tokens nor the fixture, since the search is replaced through a static function
// pointer. That is also why a null context can be passed. The exception must end as a message box
// and a false result, not reach the caller.
TEST(SigningCertificateChoiceFailure, ACertificateTheSearchCannotEncodeIsReportedAndNothingIsChosen)
{
    EnsureTestApplication();
    SelectUserCertificateDialog::certificateSearch = unencodable;
    Outputs out;
    out.token = padded("one");
    ModalAnswerer answerer;
    const bool chosen = SelectUserCertificateDialog::selectCertificate(nullptr, out.keyId, out.token, out.keyLabel,
                                                                       out.der, out.library, true);
    // Restored before the first check, because a failing ASSERT returns at once and would leave
    // the throwing search in place for later tests.
    SelectUserCertificateDialog::certificateSearch = &SelectUserCertificateDialog::findCertificates;
    EXPECT_FALSE(chosen);
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].title, QString::fromUtf8("Błąd!"));
    EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Błąd zapisywania certyfikatu do bufora: 0A"));
    EXPECT_EQ(answerer.dialogs, 0);
    EXPECT_EQ(out.token, padded("one"));
    EXPECT_EQ(out.der, "kept");
}

}  // namespace
