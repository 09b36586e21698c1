// The token check over the card line's own module, with a card model in
// vpcd's first reader of a real pcscd.

#include "src/qtgui/pkcs11utils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <dlfcn.h>

#include "card_models.h"
#include "src/qtgui/tests/cardguitest.h"
#include "src/qtgui/tests/boxrecorder.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

// The PC/SC client library stays loaded, as in a program linked with it: the
// module loads and unloads it, and its per-process state would otherwise be
// unloaded while still allocated.
void *const kPcscLibrary = dlopen("libpcsclite.so.1", RTLD_NOW | RTLD_NODELETE);


class CardTokenCheck : public cardguitest::CardTokenTest {
protected:
    // The check's answer and the boxes it showed.
    std::pair<int, QStringList> check() {
        BoxRecorder boxes;
        const int result = Pkcs11Utils::instance().checkTokens(CARD_MODULE);
        return {result, boxes.texts};
    }

    // A card of the card line: its token names the line's maker, so the
    // check looks at the user PIN.
    cardmodels::IasWithApplication card{"Karta IAS", {}, {{"manufacturerID", "Quenzel Sp. z o.o."}}};
};

TEST_F(CardTokenCheck, AUsableCardPasses) {
    ASSERT_NO_FATAL_FAILURE(insertAndWait(card.model));
    const auto [result, boxes] = check();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_TRUE(Pkcs11Utils::instance().isKalvex());
}

TEST_F(CardTokenCheck, ABlockedUserPinStopsTheCheckWithItsMessage) {
    card.model.setPin(0x01, cardmodels::Bytes{'1', '2', '3', '4'}, 0, 0x02);
    ASSERT_NO_FATAL_FAILURE(insertAndWait(card.model));
    const auto [result, boxes] = check();
    EXPECT_EQ(result, 2);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Dla biblioteki: " CARD_MODULE " PIN zablokowany.")});
}

TEST_F(CardTokenCheck, EmptyReadersShowNoCardOnce) {
    const auto [result, boxes] = check();
    EXPECT_EQ(result, 10);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Nie znaleziono karty lub tokenu PKCS#11")});
}

}  // namespace
