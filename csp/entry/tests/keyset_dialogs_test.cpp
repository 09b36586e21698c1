// The dialogs of new and deleted key containers, offscreen: the companion
// library shows them in the test's application and the test answers them.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <optional>

#include "csp/entry/tests/keyset_fixture.h"
#include "csp/entry/tests/select_card_tree.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using namespace orvalis::platform;
using namespace keysettest;

class KeysetDialogsTest : public KeysetTest {
protected:
    void SetUp() override {
        KeysetTest::SetUp();
        if (IsSkipped()) return;
        EnsureTestApplication();
        guard.emplace();
    }
    void TearDown() override {
        guard.reset();
        KeysetTest::TearDown();
    }
    // A dialog nobody answers fails the test instead of hanging it.
    std::optional<ModalGuard> guard;
};

// Several cards and no reader named: the choosing form, with its prompt;
// Cancel, then the card "pool" chosen.
TEST_F(KeysetDialogsTest, ChoosingFormPicksTheCard) {
    cachePin("pool");
    const Names before = onCard("pool");
    QString prompt;
    WhenModalShown([&](QWidget *dialog) {
        prompt = dialog->findChild<QLabel *>("1023")->text();
        dialog->findChild<QPushButton *>("2")->click();
    });
    HCRYPTPROV prov = 77;
    EXPECT_FALSE(acquire(&prov, "wybrany", CRYPT_NEWKEYSET, nullptr));
    EXPECT_EQ(GetLastError(), SCARD_W_CANCELLED_BY_USER) << std::hex << GetLastError();
    EXPECT_EQ(prompt, QString::fromUtf8("Wybierz kartę, na której zostanie utworzony nowy kontener"));
    EXPECT_EQ(onCard("pool"), before);

    WhenModalShown([&](QWidget *dialog) {
        QTreeWidgetItem *item = cardItem(dialog, "pool");
        ASSERT_NE(item, nullptr);
        item->treeWidget()->setCurrentItem(item);
        dialog->findChild<QPushButton *>("1")->click();
    });
    ASSERT_TRUE(acquire(&prov, "wybrany", CRYPT_NEWKEYSET, nullptr)) << std::hex << GetLastError() << traceText();
    EXPECT_TRUE(release(prov, 0));
    Names after = before;
    after.insert("wybrany");
    EXPECT_EQ(onCard("pool"), after);
    ASSERT_TRUE(acquire(&prov, inReader("pool", "wybrany").c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr));
    EXPECT_EQ(onCard("pool"), before);
}

// The default container's keys: No keeps them, Yes destroys them.
TEST_F(KeysetDialogsTest, DefaultContainerQuestion) {
    cachePin("keyset");
    const auto names = cardList("keyset");
    ASSERT_FALSE(names.empty());
    const std::string first = names.front();
    const auto before = objectIds("keyset", "privkey");
    ASSERT_FALSE(before.empty());
    QString asked, caption;
    auto answer = [&](QMessageBox::StandardButton button) {
        WhenModalShown([&, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            caption = box->windowTitle();
            box->button(button)->click();
        });
    };
    HCRYPTPROV prov = 77;
    answer(QMessageBox::No);
    EXPECT_FALSE(acquire(&prov, first.c_str(), CRYPT_DELETEKEYSET, nullptr));
    EXPECT_EQ(GetLastError(), SCARD_W_CANCELLED_BY_USER) << std::hex << GetLastError();
    EXPECT_EQ(asked, QString::fromUtf8("Kontener jest domyślnym kontenerem karty. Czy na pewno usunąć jego klucze i "
                                       "certyfikaty z karty?"));
    EXPECT_EQ(caption, QString::fromUtf8("KALVEX CSP (x64)"));
    EXPECT_EQ(objectIds("keyset", "privkey"), before);

    answer(QMessageBox::Yes);
    ASSERT_TRUE(acquire(&prov, first.c_str(), CRYPT_DELETEKEYSET, nullptr)) << std::hex << GetLastError();
    EXPECT_EQ(prov, 0u);
    EXPECT_EQ(objectIds("keyset", "privkey").size(), before.size() - 1);
    EXPECT_EQ(cardList("keyset").size(), names.size() - 1);
}

using KeysetWaitTest = ShimModuleTest<KeysetDialogsTest>;

// No card in the reader named: the waiting form with the reader in its
// prompt closes itself once the card is in, and the container is made there.
TEST_F(KeysetWaitTest, WaitingFormClosesOnceTheCardIsIn) {
    cachePin("pool");
    const Names before = onCard("pool");
    const std::string reader = readerOf("pool");
    shim.set("slot_no_token", 1);
    QString prompt;
    WhenModalShown([&](QWidget *dialog) {
        prompt = dialog->findChild<QLabel *>("1023")->text();
        shim.set("slot_no_token", 0);  // the card goes in
    });
    HCRYPTPROV prov = 77;
    ASSERT_TRUE(acquire(&prov, inReader("pool", "po wlozeniu").c_str(), CRYPT_NEWKEYSET, nullptr))
        << std::hex << GetLastError() << traceText();
    EXPECT_EQ(prompt, QString::fromUtf8("Proszę włożyć kartę do czytnika ") + QString::fromStdString(reader));
    EXPECT_TRUE(release(prov, 0));
    EXPECT_EQ(onCard("pool").count("po wlozeniu"), 1u);
    ASSERT_TRUE(acquire(&prov, inReader("pool", "po wlozeniu").c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr));
    EXPECT_EQ(onCard("pool"), before);
}

}  // namespace
