// The reader model and the card variant over a real pcscd with vpcd's two
// readers: a card of the card line, an empty reader, and scripted IAS
// Classic v4 cards of both variants. (A card without an ATR cannot be
// played here: pcscd keeps waiting for vpcd's reset answer.)

#include "src/qtgui/pkcs11utils.h"

#include <gtest/gtest.h>

#include <QStandardItem>
#include <QStandardItemModel>

#include <string>

#include "card_models.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "src/qtgui/tests/cardguitest.h"
#include "testsupport/qt/qttestapp.h"

namespace {

using orvalis::test::ScriptedCard;

QString upperHex(const std::vector<std::uint8_t> &bytes)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()))
                                   .toHex()
                                   .toUpper());
}

const char *const kIasAtr = "3B 7F 96 00 00 80 31 80 65 B0 85 59 56 FB 12 0F FE 82 90 00";

// The variant queries of one IAS Classic v4 card: chip data, production data.
std::unique_ptr<ScriptedCard> variantCard(const std::string &chip, const std::string &production)
{
    auto card = std::make_unique<ScriptedCard>(orvalis::test::spacedHex(kIasAtr), SCSIM_PROTOCOL_T1);
    card->expect("00 A4 04 00 0C A0 00 00 00 18 80 00 00 00 06 62 40", "90 00")
        .expect("00 CA 9F 7F 00", "9F 7F 2A " + chip + " 90 00")
        // "IAS Classic v4" and "4.4.2.A" in the applet's answer.
        .expect("00 CA 7F 30 00", "7F 30 20 49 41 53 20 43 6C 61 73 73 69 63 20 76 34 20 34 2E 34 2E 32 2E 41 90 00")
        .expect("00 A6 00 00 00", "4F 0C A0 00 00 00 18 80 00 00 00 06 62 40 90 00")
        .expect("00 CA 01 03 00", "01 03 0A " + production + " 90 00");
    return card;
}

class CardReaders : public cardguitest::CardTest {
protected:
    // The reader row of `name` in the model, or null.
    static QStandardItem *readerRow(QStandardItemModel &model, const char *name)
    {
        const auto found = model.findItems(QString::fromUtf8(name));
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(CardReaders, ModelShowsCardWithSerialAndAtrAndTheEmptyReader)
{
    cardmodels::IasWithApplication card;
    ASSERT_NO_FATAL_FAILURE(insertAndWait(card.model, 0));
    QSharedPointer<QStandardItemModel> model(new QStandardItemModel);
    QStandardItemModel *before = model.data();
    ASSERT_TRUE(Pkcs11Utils::buildReaderModel(model, nullptr));
    ASSERT_NE(model.data(), before) << "a new model replaces the old one";

    QStandardItem *withCard = readerRow(*model, readerName(0));
    ASSERT_NE(withCard, nullptr);
    ASSERT_EQ(withCard->rowCount(), 1);
    QStandardItem *cardRow = withCard->child(0);
    EXPECT_TRUE(cardRow->text().startsWith("Karta : ")) << cardRow->text().toStdString();
    EXPECT_GT(cardRow->text().size(), QString("Karta : ").size());
    ASSERT_EQ(cardRow->rowCount(), 2);
    const QString serial = cardRow->child(0)->text();
    EXPECT_TRUE(serial.startsWith("Numer seryjny : ")) << serial.toStdString();
    const QString serialHex = serial.mid(QString("Numer seryjny : ").size());
    EXPECT_FALSE(serialHex.isEmpty());
    EXPECT_EQ(serialHex, serialHex.toUpper());
    EXPECT_EQ(cardRow->child(1)->text(), "ATR : " + upperHex(card.model.Atr()));

    QStandardItem *empty = readerRow(*model, readerName(1));
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->rowCount(), 1);
    EXPECT_EQ(empty->child(0)->text(), "Brak karty");
    EXPECT_EQ(empty->child(0)->rowCount(), 0);
}

TEST_F(CardReaders, VariantOfIasClassicV4Cards)
{
    struct Row {
        const char *chip;
        const char *production;
        const char *reader;  // as a slot description names it
        QString variant;
    } rows[] = {
        {"40 90 78 97 12 91 70 90 04 00", "B0 85 59 56 01 02 40 90 78 97", "", "A"},
        {"42 50 16 11 19 81 80 02 04 01", "B0 85 5B 58 01 00 42 50 16 11", "", "B"},
        {"42 50 16 11 19 81 82 71 04 01", "B0 85 5B 58 01 00 42 50 16 11", " (Digital Signature Pin)", "B"},
        // Variant-A production data with a variant-B chip contradict each other.
        {"42 50 16 11 19 81 80 02 04 01", "B0 85 59 56 01 02 40 90 78 97", "", ""},
        {"11 22 33 44 55 66 77 88 99 00", "B0 85 59 56 01 02 40 90 78 97", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.chip) + " / " + row.production);
        auto card = variantCard(row.chip, row.production);
        ASSERT_NO_FATAL_FAILURE(insertAndWait(*card, 0));
        EXPECT_EQ(Pkcs11Utils::cardVariant(QString::fromUtf8(readerName(0)) + row.reader), row.variant);
        if (!row.variant.isEmpty()) {
            EXPECT_TRUE(card->finished());
            EXPECT_TRUE(card->failures().empty()) << card->failures().front();
        }
        removeCard(0);
        std::unique_ptr<SCReader> reader = openReader(0);
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->WaitForCardAbsent(cardtest::kPcscdWaitMs), SC_OK);
    }
}

TEST_F(CardReaders, VariantOfAnEmptyOrUnknownReaderIsEmpty)
{
    EXPECT_EQ(Pkcs11Utils::cardVariant(QString::fromUtf8(readerName(0))), "");
    EXPECT_EQ(Pkcs11Utils::cardVariant("No such reader"), "");
}

}  // namespace
