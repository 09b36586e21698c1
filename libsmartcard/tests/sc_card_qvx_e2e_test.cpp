// The QVX driver through a real pcscd with vpcd: the card factory claims
// the card by its ATR, and its proprietary commands go over T=0.
#include "libsmartcard/sc_card_qvx.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/qvx_card.h"
#include "libsmartcard/tests/pcscd_fixture.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <vector>

using orvalis::test::Bytes;
using orvalis::test::QvxCard;

namespace {

class QvxEndToEnd : public cardtest::PcscdTest {};

TEST_F(QvxEndToEnd, FilesRoundTrip)
{
    QvxCard model;
    model.addFile(1, 0x00, Bytes(10, 0x11));
    auto c = connectCard(model);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_QVX *>(c.card);
    ASSERT_NE(card, nullptr);
    // Recognition alone has set the clock, once.
    EXPECT_EQ(model.clockCount(), 1);
    EXPECT_EQ(card->GetCardType(nullptr), 5);

    // Steps of 13 repeat only after 256 bytes, so a chunk lost or put in the wrong place changes
    // the content.
    Bytes content(600);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 13);
    ASSERT_EQ(card->CreateBinaryFileWithData(content.data(), 600, 8, 0, 0x2003, nullptr, nullptr), SC_OK);
    // 600 bytes do not fit one short command, so the model has to ask for chunks.
    EXPECT_GT(model.chunkRequests(), 0);

    std::vector<std::uint16_t> ids(8);
    ASSERT_EQ(card->ListFiles(ids.data(), 8), 2);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 8);
    SCFileHeader *header = nullptr;
    ASSERT_EQ(card->SelectFileById(8, &header), SC_OK);
    EXPECT_EQ(header->GetFileSize(), 600);
    header->Release();

    // Larger than the file, so the result must be the file's size and not the buffer's.
    Bytes back(700);
    ASSERT_EQ(card->ReadWholeFile(back.data(), 700), 600);
    back.resize(600);
    EXPECT_EQ(back, content);
    // 0xFFFF stands for the current file, here the 8 just selected and read.
    ASSERT_EQ(card->DeleteChildFile(0xFFFF), SC_OK);
    EXPECT_FALSE(model.hasFile(8));
}

TEST_F(QvxEndToEnd, PinsStayOutOfTheTrace)
{
    cardtest::TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    QvxCard model;
    model.setPin({'5', '1', '7', '3', '9', '2'}, 3);
    // The default is changed just for the connection, so that recognition is traced too, and put
    // back before the assertions, which may leave the test early.
    const std::uint16_t defaults = defaultCardTraceFlags();
    setDefaultCardTraceFlags(SC_TRACE_APDU);
    auto c = connectCard(model);
    setDefaultCardTraceFlags(defaults);
    ASSERT_EQ(c.status, SC_OK);
    ASSERT_NE(dynamic_cast<SCCard_QVX *>(c.card), nullptr);

    // A length of -1 means a terminated string.
    const std::uint8_t pin[] = "517392";
    const std::uint8_t newPin[] = "84061724";
    EXPECT_EQ(c.card->VerifyPin(0x81, pin, -1), SC_OK);
    EXPECT_EQ(c.card->ChangePin(0x81, pin, -1, newPin, -1), SC_OK);
    // A null PIN asks for the tries left and uses none.
    EXPECT_EQ(c.card->VerifyPin(0x81, nullptr, 0), 3);
    EXPECT_EQ(model.pin(), Bytes(newPin, newPin + 8));

    const std::string text = trace.text();
    // The clock command shows that tracing was already on during recognition, so the missing
    // digits below mean something.
    EXPECT_NE(text.find("a0 40 00 00 08"), std::string::npos);
    EXPECT_NE(text.find("a0 74 00 00 08 XX XX XX XX XX XX XX XX"), std::string::npos) << text;
    EXPECT_NE(text.find("a0 58 00 00 10 XX"), std::string::npos);
    // ASCII digits as the trace would print them: 5173 of the old PIN, 8406 and 1724 of the new
    // one.
    for (const char *secret : {"35 31 37 33", "38 34 30 36", "31 37 32 34"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

}  // namespace
