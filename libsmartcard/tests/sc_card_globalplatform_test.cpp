// The GlobalPlatform card driver against the card-manager model and exact
// command scripts: detection, selection records, recognition data, GET DATA,
// the CPLC serial, DELETE, INSTALL, SET STATUS and the announced protocol.
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_card_cosmopolic.h"
#include "libsmartcard/sc_card_globalplatform.h"
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/gp_card.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"

#include "testsupport/hex.h"

#include "libutils/src/vidid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <string>
#include <vector>

using cardtest::Connection;
using cardtest::Drivers;
using orvalis::test::Bytes;
using orvalis::test::GpCard;
using orvalis::test::ScriptedCard;
using orvalis::test::spacedHex;
using orvalis::test::toHex;

namespace {

// 12 bytes long, which is the 0c seen before this AID in the expected commands below.
const Bytes kApplet{0xA0, 0x00, 0x00, 0x00, 0x63, 0x50, 0x4B, 0x43, 0x53, 0x2D, 0x31, 0x35};
// The AID that the driver is expected to learn from the card manager's FCI, not one that the tests
// hand to it.
const Bytes kIsd{0xA0, 0x00, 0x00, 0x01, 0x51, 0x00, 0x00, 0x00};
// The applets the IAS-ECC, ClassIC and CosmopolIC drivers look for before
// this driver is asked (the last SELECT with Le).
const Bytes kIasApplet(SCCard_IAS::kAppletAid, SCCard_IAS::kAppletAid + 16);
const Bytes kClassicApplet(SCCard_ClassIC::kAppletAid, SCCard_ClassIC::kAppletAid + 16);
const Bytes kCosmopolicApplet(SCCard_CosmopolIC::kAppletAid, SCCard_CosmopolIC::kAppletAid + 16);
// Listed in the order in which the drivers probe. The AIDs used here must stay defined above:
// objects of one file are initialised in order of definition.
const std::string kAppletProbes[3] = {"00a4040010" + toHex(kIasApplet), "00a4040010" + toHex(kClassicApplet),
                                      "00a4040010" + toHex(kCosmopolicApplet) + "00"};

// An applet driver: the GlobalPlatform driver with a default application.
class AppletCard : public SCCard_GlobalPlatform {
public:
    // Fills the two protected members through which a derived driver names its default
    // application. Nothing checks the length, so the AID must fit m_defaultAid.
    explicit AppletCard(const Bytes &aid)
    {
        std::copy(aid.begin(), aid.end(), m_defaultAid);
        m_defaultAidLen = static_cast<std::uint16_t>(aid.size());
    }
};

// A driver bound to a reader directly, as a derived driver's detection does.
template <class Card> struct Bound {
    // Arguments after the model go to the driver's constructor, as kApplet does for AppletCard.
    template <class... Args>
    explicit Bound(ScSimCard &model, Args &&...args) : reader(&model), card(std::forward<Args>(args)...)
    {
        EXPECT_EQ(reader.Init(0), SC_OK);
        EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        // The factory is not involved, so there are no applet probes and a test's command list
        // starts with its own calls.
        card.AttachReader(&reader, false);
    }
    // The card lets go of the reader while both still exist.
    ~Bound() { card.DetachReader(); }
    // Must stay declared before card: members are built in this order and destroyed in reverse, so
    // the reader outlives the driver that uses it.
    cardtest::ModelReader reader;
    Card card;
};

// Null when the connection has no card or another driver took it, so one ASSERT_NE covers both.
SCCard_GlobalPlatform *gpOf(Connection &connection)
{
    return dynamic_cast<SCCard_GlobalPlatform *>(connection.card);
}

// Pass an earlier commands().size() as from to see just what was sent since then. A from at or
// past the end gives an empty list.
std::vector<std::string> hexList(const std::vector<Bytes> &list, std::size_t from = 0)
{
    std::vector<std::string> out;
    for (std::size_t i = from; i < list.size(); ++i)
        out.push_back(toHex(list[i]));
    return out;
}

std::string recordedLength(const SCCard_GlobalPlatform &card)
{
    return std::to_string(card.SelectedAidLength());
}

// Each byte equals its own offset, so a serial cut from this data reads as the list of offsets it
// was taken from.
Bytes cplc(std::size_t length)
{
    Bytes out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(i);
    return out;
}

}  // namespace

TEST(GlobalPlatformDriver, FactoryDetectsTheCardManager)
{
    GpCard model;
    Connection connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
    SCCard_GlobalPlatform *card = gpOf(connection);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "Global Platform Card");
    int variant = 0;
    EXPECT_EQ(card->GetCardType(&variant), 6);
    // The high byte is the announced secure channel protocol, 02, and the low byte its option, 15.
    EXPECT_EQ(variant, 0x0215);
    SCCardInfo info;
    // Filled with AA first, so a field that GetCardInfo leaves untouched cannot pass for a zero,
    // as maxPinLength otherwise could.
    std::memset(&info, 0xAA, sizeof info);
    ASSERT_EQ(card->GetCardInfo(&info), SC_OK);
    EXPECT_EQ(info.cardType, 6u);
    EXPECT_EQ(info.flags, 0x03000000u);
    EXPECT_EQ(info.variant, 0x0215);
    EXPECT_EQ(info.maxPinLength, 0);
    EXPECT_EQ(card->GetOsVersion(), 0x02010100);
    // Carries the variant 0215 in its upper half.
    EXPECT_EQ(card->GetChipVersion(), 0x02150000);
    // The IAS-ECC, ClassIC and CosmopolIC drivers, asked before, probed for
    // their applets; then the probe selected the card manager and read GET
    // DATA 0066 (its FCI has no version).
    EXPECT_EQ(hexList(model.commands()),
              (std::vector<std::string>{kAppletProbes[0], kAppletProbes[1], kAppletProbes[2], "00a4040000",
                                        "80ca006600"}));
    EXPECT_EQ(toHex(card->GetIsdAid(), card->GetIsdAidLength()), toHex(kIsd));
    EXPECT_TRUE(card->IsIsdSelected());
    // The reader must point back to the very object that the factory returned.
    EXPECT_EQ(connection.reader.GetCard(), card);
}

TEST(GlobalPlatformDriver, RecognitionDataFromTheFci)
{
    GpCard::Config config;
    // Puts the recognition data into the SELECT response, which saves the driver the GET DATA seen
    // in the previous test.
    config.recognitionInFci = true;
    GpCard model(config);
    Connection connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
    SCCard_GlobalPlatform *card = gpOf(connection);
    ASSERT_NE(card, nullptr);
    // A version in the FCI: no GET DATA.
    EXPECT_EQ(hexList(model.commands()),
              (std::vector<std::string>{kAppletProbes[0], kAppletProbes[1], kAppletProbes[2], "00a4040000"}));
    std::uint8_t data[64];
    const ScStatus length = card->GetCardData(data, sizeof data);
    const Bytes expected = model.recognitionData();
    // GetCardData leaves out the tag and length bytes at the start of the recognition data, so the
    // result is two bytes shorter.
    ASSERT_EQ(length, static_cast<ScStatus>(expected.size() - 2));
    EXPECT_EQ(toHex(data, static_cast<std::size_t>(length)), toHex(Bytes(expected.begin() + 2, expected.end())));
    // A null buffer asks for the length alone; a buffer one byte too small is refused, not filled
    // in part.
    EXPECT_EQ(card->GetCardData(nullptr, 0), length);
    EXPECT_EQ(card->GetCardData(data, static_cast<std::uint32_t>(length - 1)), SC_E_INSUFFICIENT_BUFFER);
}

// Each card here falls short at a different step: SELECT, reading the recognition data, or the
// identifier inside it. The driver must then decline so that the factory can go on.
TEST(GlobalPlatformDriver, FactoryPassesOtherCards)
{
    GpCard notGp;
    const struct {
        const char *what;
        // Gets the whole command and returns data plus status word, so a few lines describe a
        // complete card.
        std::function<Bytes(const Bytes &)> answer;
    } cases[] = {
        {"SELECT refused", [](const Bytes &) { return Bytes{0x6A, 0x82}; }},
        // Only the card manager answers a SELECT: no applet of a driver is there.
        {"no recognition data", [](const Bytes &c) {
             // A SELECT of 5 bytes carries no AID and addresses the card manager. Longer ones are
             // the applet probes of the other drivers; refusing them keeps those drivers from
             // claiming the card.
             if (c[1] == 0xA4)
                 return c.size() == 5 ? spacedHex("6F 05 84 03 A0 00 01 90 00") : Bytes{0x6A, 0x82};
             return Bytes{0x6A, 0x88};
         }},
        {"another identifier", [](const Bytes &c) {
             if (c[1] == 0xA4)
                 return c.size() == 5 ? Bytes{0x90, 0x00} : Bytes{0x6A, 0x82};
             // Correctly nested data, 0B holding 09 holding 07 bytes, so it is the identifier's
             // value that makes the driver decline.
             return spacedHex("66 0B 73 09 06 07 2A 86 48 86 FC 6B 02 90 00");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cardtest::FunctionCard model(SCSIM_PROTOCOL_T1, c.answer);
        Connection connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
        ASSERT_NE(connection.card, nullptr);
        EXPECT_STREQ(connection.card->GetCardName(), "Generic Card");
        // The same card without the generic fallback: the factory then has no driver left and
        // returns no card.
        Connection strict(model, 0, Drivers::Factory);
        EXPECT_EQ(strict.card, nullptr);
    }
    // Calls the detection directly, with a null second argument and a reader on which neither Init
    // nor Connect was called. The outcome is an exception, not a null card.
    cardtest::ModelReader reader(&notGp);
    EXPECT_THROW(DetectGlobalPlatformCard(reader, nullptr), VididException);
}

TEST(GlobalPlatformDriver, SelectionRecords)
{
    // One byte more than the 16 that an AID may have, to show where the record is cut.
    const Bytes longAid(17, 0xA1);
    ScriptedCard model({0x3B, 0x80, 0x01, 0x81}, SCSIM_PROTOCOL_T1);
    // Commands must arrive in exactly this order. The second is answered with 61 10, a success
    // that announces 16 more bytes, and the third is refused.
    model.expect("00 A4 04 00 00", "6F 0A 84 08 A0 00 00 01 51 00 00 00 90 00")
        .expect("00 A4 04 00 11 " + toHex(longAid) + " 00", "61 10")
        .expect("00 A4 04 04 05 A0 00 00 00 63 00", "6A 82")
        .expect("00 A4 04 00 08 A0 00 00 01 51 00 00 00 00", "6F 0A 84 08 A0 00 00 01 51 00 00 00 90 00");
    Bound<SCCard_GlobalPlatform> bound(model);
    SCCard_GlobalPlatform &card = bound.card;

    SCFileHeader *header = nullptr;
    ASSERT_EQ(card.SelectApplication(nullptr, 0, 0x00, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    // The caller owns the header it asked for and has to release it. The later calls pass null and
    // get none.
    header->Release();
    EXPECT_EQ(toHex(card.GetIsdAid(), card.GetIsdAidLength()), toHex(kIsd));
    EXPECT_EQ(recordedLength(card), "8");
    EXPECT_TRUE(card.IsIsdSelected());

    // 61xx selects; without tag 84 the first 16 bytes of the request are recorded.
    ASSERT_EQ(card.SelectApplication(longAid.data(), 17, 0x00, nullptr), SC_OK);
    EXPECT_EQ(recordedLength(card), "16");
    EXPECT_FALSE(card.IsIsdSelected());

    // The card's status word 6A82 comes back in the low 16 bits of the result. The refused SELECT
    // must leave the recorded selection alone, so the length stays 16.
    EXPECT_EQ(card.SelectApplication(spacedHex("A0 00 00 00 63").data(), 5, 0x04, nullptr),
              static_cast<ScStatus>(0xE0016A82));
    EXPECT_EQ(recordedLength(card), "16");

    // Selecting the card manager's AID replaces its FCI too.
    ASSERT_EQ(card.SelectApplication(card.GetIsdAid(), static_cast<std::uint8_t>(card.GetIsdAidLength()), 0x00,
                                     nullptr),
              SC_OK);
    EXPECT_TRUE(card.IsIsdSelected());
    // All four scripted exchanges were used; a command the driver left out would show here.
    EXPECT_TRUE(model.finished());
    EXPECT_TRUE(model.failures().empty()) << model.failures().front();
}

TEST(GlobalPlatformDriver, DefaultApplicationAndReselection)
{
    GpCard model;
    model.installApplication(kApplet);
    Bound<AppletCard> bound(model, kApplet);
    AppletCard &card = bound.card;
    // Before the first SELECT the driver takes the card manager as selected, the usual state after
    // a reset, so the default application is not.
    EXPECT_FALSE(card.IsDefaultApplicationSelected());
    EXPECT_TRUE(card.IsIsdSelected());  // nothing recorded yet
    std::uint16_t length = 0;
    const std::uint8_t *aid = card.GetDefaultApplicationAid(&length);
    EXPECT_EQ(toHex(aid, length), toHex(kApplet));

    ASSERT_EQ(card.SelectDefaultApplication(nullptr), SC_OK);
    EXPECT_TRUE(card.IsDefaultApplicationSelected());
    EXPECT_FALSE(card.IsIsdSelected());

    // The card manager's FCI is read, then the applet selected again.
    const std::size_t before = model.commands().size();
    // Asking for the header while the applet is selected costs two commands: SELECT of the card
    // manager, then of the applet, so that the caller's selection is unchanged afterwards.
    ASSERT_NE(card.GetIsdHeader(), nullptr);
    EXPECT_EQ(hexList(model.commands(), before),
              (std::vector<std::string>{"00a4040000", "00a404000c" + toHex(kApplet) + "00"}));
    EXPECT_TRUE(card.IsDefaultApplicationSelected());
    EXPECT_FALSE(card.IsIsdSelected());
    // Read once.
    ASSERT_NE(card.GetIsdHeader(), nullptr);
    // Still the two commands from the first call: the header is kept and the second request is
    // answered from it.
    EXPECT_EQ(model.commands().size(), before + 2);

    // With the card manager selected nothing is selected again.
    ASSERT_EQ(card.SelectIsd(nullptr), SC_OK);
    EXPECT_TRUE(card.IsIsdSelected());
    const std::size_t mark = model.commands().size();
    // Unlike GetIsdHeader, a refresh reads the header again even though one is already held.
    ASSERT_EQ(card.RefreshIsdHeader(), SC_OK);
    EXPECT_EQ(hexList(model.commands(), mark), (std::vector<std::string>{"00a4040000"}));

    // An applet that went away counts as re-selected.
    ASSERT_EQ(card.SelectDefaultApplication(nullptr), SC_OK);
    // The applet is deleted while the driver still has it recorded as selected. The refresh then
    // finds nothing to go back to and must still succeed.
    ASSERT_EQ(card.DeleteApplication(kApplet.data(), static_cast<std::uint8_t>(kApplet.size())), SC_OK);
    EXPECT_EQ(card.RefreshIsdHeader(), SC_OK);

    // Without a default application nothing is sent.
    Bound<SCCard_GlobalPlatform> plain(model);
    const std::size_t count = model.commands().size();
    EXPECT_EQ(plain.card.SelectDefaultApplication(nullptr), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(plain.card.GetDefaultApplicationAid(&length), nullptr);
    EXPECT_EQ(model.commands().size(), count);
}

TEST(GlobalPlatformDriver, GetDataAndTheInterindustryClass)
{
    GpCard::Config config;
    // Makes the model refuse class 80 and answer class 00 without the outer tag, which the driver
    // has to hide from its caller.
    config.legacyClass = true;
    GpCard model(config);
    Bound<SCCard_GlobalPlatform> bound(model);
    SCCard_GlobalPlatform &card = bound.card;
    const Bytes value = model.recognitionData();
    std::uint8_t small[8], large[300];
    // 6E00 to CLA 80: again with CLA 00, the bare value wrapped with the tag.
    const ScStatus length = card.GetData(0x0066, large, sizeof large);
    // The two extra bytes are the tag 66 and a one-byte length that the driver puts in front.
    ASSERT_EQ(length, static_cast<ScStatus>(value.size() + 2));
    EXPECT_EQ(toHex(large, static_cast<std::size_t>(length)), "66" + toHex(Bytes{std::uint8_t(value.size())}) +
                                                                   toHex(value));
    EXPECT_EQ(hexList(model.commands()), (std::vector<std::string>{"80ca006600", "00ca006600"}));
    // The 8-byte buffer is too small; with a null buffer the next call returns the full length,
    // the added tag included.
    EXPECT_EQ(card.GetData(0x0066, small, sizeof small), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(card.GetData(0x0066, nullptr, 0), length);
    // Status 6A88 of an object the card does not have is passed on in the low 16 bits.
    EXPECT_EQ(card.GetData(0x00E0, large, sizeof large), static_cast<ScStatus>(0xE0016A88));

    GpCard modern;
    Bound<SCCard_GlobalPlatform> second(modern);
    std::uint8_t exact[64];
    const ScStatus whole = second.card.GetData(0x0066, exact, sizeof exact);
    ASSERT_GT(whole, 0);
    EXPECT_EQ(exact[0], 0x66);
    // One byte less than the object needs, the tightest case that must be refused.
    EXPECT_EQ(second.card.GetData(0x0066, exact, static_cast<std::uint32_t>(whole - 1)), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(second.card.GetData(0x9F7F, exact, sizeof exact), static_cast<ScStatus>(0xE0016A88));
    // One command for each of the three GetData calls: class 80 was accepted, so nothing was
    // repeated with class 00, and 6A88 did not cause a repeat either.
    EXPECT_EQ(hexList(modern.commands()).size(), 3u);
}

// The CPLC data must be exactly 42 bytes. 41, 43 and none at all give the same status as a missing
// object.
TEST(GlobalPlatformDriver, SerialFromTheCplc)
{
    const struct {
        Bytes cplc;
        ScStatus rv;
    } cases[] = {
        {cplc(42), 8},
        {cplc(41), SC_E_NO_REFERENCED_DATA},
        {cplc(43), SC_E_NO_REFERENCED_DATA},
        {{}, SC_E_NO_REFERENCED_DATA},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cplc.size());
        GpCard::Config config;
        config.cplc = c.cplc;
        GpCard model(config);
        Bound<SCCard_GlobalPlatform> bound(model);
        std::uint8_t serial[8] = {};
        EXPECT_EQ(bound.card.GetSerialNumber(serial, sizeof serial), c.rv);
        if (c.rv == 8) {
            // Offsets 10 and 11, then 16 and 17, then 12 to 15: the order differs from that in the
            // CPLC.
            EXPECT_EQ(toHex(serial, 8), "0a0b10110c0d0e0f");
            // The length can be asked for with a null buffer, while a real buffer of 7 bytes is
            // refused.
            EXPECT_EQ(bound.card.GetSerialNumber(nullptr, 0), 8);
            EXPECT_EQ(bound.card.GetSerialNumber(serial, 7), SC_E_INSUFFICIENT_BUFFER);
        }
        // Each call selects the card manager and reads the recognition data again.
        EXPECT_EQ(toHex(model.commands()[0]), "00a4040000");
        EXPECT_EQ(toHex(model.commands()[2]), "80ca9f7f00");
    }
}

TEST(GlobalPlatformDriver, InstallDeleteAndSetStatus)
{
    GpCard model;
    Bound<SCCard_GlobalPlatform> bound(model);
    SCCard_GlobalPlatform &card = bound.card;
    const Bytes elf = spacedHex("A0 00 00 00 63 50"), module = spacedHex("A0 00 00 00 63 50 01");
    const Bytes params = spacedHex("C9 00");
    const std::uint8_t app = static_cast<std::uint8_t>(kApplet.size());

    // Each row breaks one rule and keeps the rest valid: AIDs have 5 to 16 bytes, and install
    // parameters need a pointer and at least the two bytes of a tag and a length.
    const struct {
        const char *what;
        const std::uint8_t *elf;
        std::uint8_t elfLength;
        std::uint8_t appLength;
        const std::uint8_t *params;
        std::uint16_t paramsLength;
    } refused[] = {
        {"application AID of 4 bytes", elf.data(), 6, 4, params.data(), 2},
        {"application AID of 17 bytes", elf.data(), 6, 17, params.data(), 2},
        {"install parameters of 1 byte", elf.data(), 6, app, params.data(), 1},
        {"no install parameters", elf.data(), 6, app, nullptr, 2},
        {"load-file AID of 4 bytes", elf.data(), 4, app, params.data(), 2},
    };
    // kApplet has just 12 bytes, so the 17-byte case gets an array that really is that long.
    const Bytes longAid(17, 0xA0);
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(card.InstallApplication(r.elf, r.elfLength, module.data(), 7,
                                          r.appLength == 17 ? longAid.data() : kApplet.data(), r.appLength, 0x04,
                                          r.params, r.paramsLength, nullptr, 0, true),
                  SC_E_BAD_PARAMS);
    }
    // All five were turned down before anything was sent.
    EXPECT_TRUE(model.commands().empty());

    // With the top bit set the privileges go out as three bytes, low byte first, so 80000004
    // becomes 04 00 00. Without it a single byte is sent, as with 02 below. The cast is needed
    // because the constant is unsigned and exceeds the positive range of int32.
    ASSERT_EQ(card.InstallApplication(elf.data(), 6, module.data(), 7, kApplet.data(), app,
                                      static_cast<std::int32_t>(0x80000004), params.data(), 2, nullptr, 0, true),
              SC_OK);
    ASSERT_EQ(model.installations().size(), 1u);
    EXPECT_EQ(toHex(model.installations()[0].privileges), "040000");
    // P2 is 03 because the last argument is true; with false it is 00. The length 24 hex is 36: 7
    // for the load file, 8 for the module, 13 for the applet, 4 for the privileges, 3 for the
    // parameters and 1 for the empty token, length bytes included.
    EXPECT_EQ(toHex(model.commands().back()).substr(0, 10), "80e60c0324");
    EXPECT_TRUE(model.hasApplication(kApplet));

    // Long install parameters take a two-byte length, and the load file and module may be left out.
    const Bytes bigParams(200, 0x5A);
    // Parameters above 127 bytes need the length form 81 C8. The data are then 1 + 1 + 13 + 2 +
    // 202 + 1 = 220 bytes, the dc in the expected header.
    ASSERT_EQ(card.InstallApplication(nullptr, 0, nullptr, 0, kApplet.data(), app, 0x02, bigParams.data(),
                                      static_cast<std::uint16_t>(bigParams.size()), nullptr, 0, false),
              SC_OK);
    ASSERT_EQ(model.installations().size(), 2u);
    EXPECT_EQ(model.installations()[1].parameters, bigParams);
    EXPECT_EQ(toHex(model.installations()[1].privileges), "02");
    EXPECT_TRUE(model.installations()[1].loadFile.empty());
    // The two 00 after the length are the empty load file and module; they are sent as zero
    // lengths, not dropped.
    EXPECT_EQ(toHex(model.commands().back()).substr(0, 40), "80e60c00dc00000c" + toHex(kApplet));

    ASSERT_EQ(card.SetStatus(0x40, 0x07, kApplet.data(), app), SC_OK);
    EXPECT_EQ(toHex(model.commands().back()), "80f040070c" + toHex(kApplet));
    // A null AID counts as none, whatever length comes with it: the 5 must not lead to a read
    // through the pointer.
    ASSERT_EQ(card.SetStatus(0x80, 0x0F, nullptr, 5), SC_OK);
    // The reader closes a command without data or Le with 00.
    EXPECT_EQ(toHex(model.commands().back()), "80f0800f00");

    ASSERT_EQ(card.DeleteApplication(kApplet.data(), app), SC_OK);
    // The AID is wrapped in tag 4F, so 12 bytes become 14, the 0e in the header. The final 00 is
    // Le.
    EXPECT_EQ(toHex(model.commands().back()), "80e400000e4f0c" + toHex(kApplet) + "00");
    EXPECT_FALSE(model.hasApplication(kApplet));
    // The applet is gone by now, so the card's own 6A88 comes back.
    EXPECT_EQ(card.DeleteApplication(kApplet.data(), app), static_cast<ScStatus>(0xE0016A88));
    EXPECT_TRUE(model.failures().empty());
}

TEST(GlobalPlatformDriver, LongDataGoesInBlocks)
{
    GpCard model;
    Bound<SCCard_GlobalPlatform> bound(model);
    SCCard_GlobalPlatform &card = bound.card;
    // The third limit caps the data of one command; the other limits are too large to matter here.
    bound.reader.SetLimits(255, 256, 100, 0xFFFF);
    const Bytes params(230, 0x11);
    ASSERT_EQ(card.InstallApplication(nullptr, 0, nullptr, 0, kApplet.data(), static_cast<std::uint8_t>(kApplet.size()),
                                      0x00, params.data(), static_cast<std::uint16_t>(params.size()), nullptr, 0, false),
              SC_OK);
    // 250 bytes of data in blocks of 100, each an INSTALL with P1 0C.
    const auto commands = hexList(model.commands());
    // 1 + 1 + 13 + 2 + 232 + 1 = 250 bytes, which go out as 100, 100 and 50: 64, 64 and 32 in hex.
    ASSERT_EQ(commands.size(), 3u);
    for (const std::string &command : commands)
        EXPECT_EQ(command.substr(0, 8), "80e60c00");
    EXPECT_EQ(commands[0].substr(8, 2), "64");
    EXPECT_EQ(commands[2].substr(8, 2), "32");
    // The three commands must add up to one installation, not three.
    EXPECT_EQ(model.installations().size(), 1u);

    // DELETE marks every block but the last with P1 01; the block never goes below 32 bytes.
    bound.reader.SetLimits(255, 256, 10, 0xFFFF);
    // The object has to exist on the card, or the DELETE would be refused.
    model.installApplication(Bytes(40, 0x42));
    // Tag, length and 40 bytes of AID make 42. The limit of 10 is raised to 32, so the blocks are
    // 32 and 10 bytes, 20 and 0a in hex.
    Bytes tlv{0x4F, 40};
    tlv.insert(tlv.end(), 40, 0x42);
    ASSERT_EQ(card.DeleteObject(0x00, tlv.data(), static_cast<std::uint32_t>(tlv.size())), SC_OK);
    // Skips the three INSTALL commands from above.
    const auto deletes = hexList(model.commands(), 3);
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_EQ(deletes[0].substr(0, 10), "80e4010020");
    EXPECT_EQ(deletes[1].substr(0, 10), "80e400000a");
}

// Mode 0 takes the protocol the card announced and impl -1 its option; a value from the caller
// wins over the announcement. So 0x55 replaces the announced 0x15, and SCP01 opens on a card that
// announced SCP02.
TEST(GlobalPlatformDriver, AnnouncedProtocolChoosesTheChannel)
{
    const struct {
        int scp;
        int option;
        int mode;
        int impl;
        bool opened;
        int expectedMode;
        int expectedImpl;
    } cases[] = {
        {2, 0x15, 0, -1, true, SC_SM_MODE_SCP02, 0x15},
        {1, 0x05, 0, -1, true, SC_SM_MODE_SCP01, 0x05},
        {2, 0x15, SC_SM_MODE_SCP02, -1, true, SC_SM_MODE_SCP02, 0x15},
        {2, 0x15, 0, 0x55, true, SC_SM_MODE_SCP02, 0x55},
        {3, 0x00, 0, -1, false, 0, 0},
        {2, 0x15, SC_SM_MODE_SCP01, 0x05, true, SC_SM_MODE_SCP01, 0x05},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.scp) + "/" + std::to_string(c.mode));
        GpCard::Config config;
        config.scp = c.scp;
        config.option = c.option;
        GpCard model(config);
        Connection connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
        SCCard_GlobalPlatform *card = gpOf(connection);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->OpenSecureChannel(c.mode, c.impl), c.opened);
        // The announced protocol 3 is not opened through this call, and no context may be left
        // behind.
        if (!c.opened) {
            EXPECT_EQ(card->GetSmCtx(), nullptr);
            continue;
        }
        ASSERT_NE(card->GetSmCtx(), nullptr);
        EXPECT_EQ(card->GetSmCtx()->GetMode(), c.expectedMode);
        EXPECT_EQ(card->GetSmCtx()->GetImpl(), c.expectedImpl);
    }
    // A card that announces nothing: an open context stays as it was.
    GpCard::Config silent;
    silent.announceProtocol = false;
    GpCard model(silent);
    Connection connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
    SCCard_GlobalPlatform *card = gpOf(connection);
    ASSERT_NE(card, nullptr);
    // Mode and option are both given, so the missing announcement does not matter. The next call
    // leaves both open and has nothing to take them from.
    ASSERT_TRUE(card->OpenSecureChannel(SC_SM_MODE_SCP02, 0x15));
    EXPECT_FALSE(card->OpenSecureChannel(0, -1));
    ASSERT_NE(card->GetSmCtx(), nullptr);
    EXPECT_EQ(card->GetSmCtx()->GetImpl(), 0x15);
}
