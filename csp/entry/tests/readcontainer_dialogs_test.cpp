// An existing container opened on the card chosen for it: the
// card-selection dialog (offscreen) when several cards hold it, none when
// one does, a reader named, or the context is silent or a verify context.

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <optional>

#include "csp/entry/tests/keyset_fixture.h"
#include "csp/entry/tests/select_card_tree.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using namespace orvalis::platform;
using namespace keysettest;

constexpr const char *kTwin = "bliźniak";

// The container kTwin on both the "keyset" and the "pool" card; every
// dialog shown offscreen, and one nobody answers fails the test.
class ReadContainerTest : public KeysetTest {
protected:
    void SetUp() override {
        KeysetTest::SetUp();
        if (IsSkipped()) return;
        EnsureTestApplication();
        guard.emplace();
        for (const char *token : {"keyset", "pool"}) {
            cachePin(token);
            HCRYPTPROV prov = 0;
            ASSERT_TRUE(acquire(&prov, inReader(token, kTwin).c_str(), CRYPT_NEWKEYSET | CRYPT_SILENT, nullptr))
                << token << std::hex << " " << GetLastError() << traceText();
            EXPECT_TRUE(release(prov, 0));
        }
    }
    void TearDown() override {
        if (!IsSkipped())
            for (const char *token : {"keyset", "pool"}) {
                HCRYPTPROV prov = 0;
                EXPECT_TRUE(
                    acquire(&prov, inReader(token, kTwin).c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr))
                    << token << std::hex << " " << GetLastError();
            }
        guard.reset();
        KeysetTest::TearDown();
    }

    // The reader of the context's card; the context released.
    std::string readerAndRelease(HCRYPTPROV prov) {
        char reader[256] = {};
        DWORD length = sizeof reader;
        EXPECT_TRUE(getParam(prov, PP_SMARTCARD_READER, reinterpret_cast<BYTE *>(reader), &length, 0));
        EXPECT_TRUE(release(prov, 0));
        return reader;
    }

    // The token of the two that comes first in slot order.
    static std::string firstInSlotOrder() {
        int keyset = -1, pool = -1;
        {
            csp::PKCS11Device device;
            keyset = openToken(device, "keyset");
        }
        {
            csp::PKCS11Device device;
            pool = openToken(device, "pool");
        }
        return keyset < pool ? "keyset" : "pool";
    }

    std::optional<ModalGuard> guard;
};

// Two cards hold it: the choosing form with the container in its prompt;
// Cancel fails, the card chosen is the one opened (whichever comes first).
TEST_F(ReadContainerTest, TwoCardsGiveTheChoosingForm) {
    QString prompt;
    WhenModalShown([&](QWidget *dialog) {
        prompt = dialog->findChild<QLabel *>("1023")->text();
        dialog->findChild<QPushButton *>("2")->click();
    });
    HCRYPTPROV prov = 77;
    EXPECT_FALSE(acquire(&prov, kTwin, 0, nullptr));
    EXPECT_EQ(GetLastError(), SCARD_W_CANCELLED_BY_USER) << std::hex << GetLastError();
    EXPECT_EQ(prov, 0u);
    EXPECT_EQ(prompt, QString::fromUtf8("Wybierz kartę z kontenerem bliźniak"));
    EXPECT_NE(traceText().find("readContainerInfo failed, LastError: SCARD_W_CANCELLED_BY_USER"), std::string::npos);

    for (const char *token : {"pool", "keyset"}) {
        WhenModalShown([&](QWidget *dialog) {
            QTreeWidgetItem *item = cardItem(dialog, token);
            ASSERT_NE(item, nullptr);
            item->treeWidget()->setCurrentItem(item);
            dialog->findChild<QPushButton *>("1")->click();
        });
        ASSERT_TRUE(acquire(&prov, kTwin, 0, nullptr)) << token << std::hex << " " << GetLastError() << traceText();
        EXPECT_EQ(readerAndRelease(prov), readerOf(token)) << token;
    }
}

// Without a dialog: the reader named, silent and verify contexts (the first
// card in slot order), a container on one card only, one on no card.
TEST_F(ReadContainerTest, NoDialogWhereNothingIsToChoose) {
    const std::string first = firstInSlotOrder();
    std::string onlyOnPool;
    const Names onKeyset = onCard("keyset");
    for (const auto &name : cardList("pool"))
        if (onKeyset.count(name) == 0) onlyOnPool = name;
    ASSERT_FALSE(onlyOnPool.empty());
    struct Case {
        std::string name;
        DWORD flags;
        std::string token;
    } cases[] = {
        {inReader("pool", kTwin), 0, "pool"},
        {inReader("keyset", kTwin), 0, "keyset"},
        {kTwin, CRYPT_SILENT, first},
        {kTwin, CRYPT_VERIFYCONTEXT, first},
        {onlyOnPool, 0, "pool"},
    };
    for (const auto &c : cases) {
        HCRYPTPROV prov = 0;
        ASSERT_TRUE(acquire(&prov, c.name.c_str(), c.flags, nullptr))
            << c.name << " " << c.flags << std::hex << " " << GetLastError() << traceText();
        EXPECT_EQ(readerAndRelease(prov), readerOf(c.token)) << c.name << " " << c.flags;
    }
    HCRYPTPROV prov = 77;
    EXPECT_FALSE(acquire(&prov, "na żadnej karcie", 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET)) << std::hex << GetLastError();
    EXPECT_FALSE(acquire(&prov, inReader("keyset", onlyOnPool).c_str(), 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET)) << std::hex << GetLastError();
}

}  // namespace
