// The CosmopolIC driver against the CosmopolIC card model: detection by
// ATR row and applet SELECT, card information, the applet selected again
// after 6A86, files, the directory listing and access conditions.
#include "cosmopolic_card_support.h"

#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_filehdr_cosmopolic.h"
#include "libsmartcard/sc_trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace cosmotest;

namespace {

using HeaderHolder = std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)>;

// A SELECT by name (P1 04) counts as a match when its data is exactly the applet's AID. Selections
// by file id and of other applications fall through, so an interceptor built on this check leaves
// them to the model.
bool isAppletSelect(const CosmopolicCard::Apdu &a)
{
    return a.ins == 0xA4 && a.p1 == 0x04 && a.data == CosmopolicCard::kAppletAid;
}

TEST(CosmopolicDetection, AtrRowsAndTheAppletSelect)
{
    // Starting from a real row 1 ATR, the two bytes change in bits the masks drop: 0x0F & 0xF0 and
    // 0x0D & 0x70 are both 0. The row must still match although the ATR is no longer byte for byte
    // the same.
    Bytes row1Masked = kAtrRow1;
    row1Masked[11] = 0x0F;  // masked with F0
    row1Masked[17] = 0x0D;  // masked with 70
    const struct {
        const char *what;
        Bytes atr;
        bool appletAnswers;
        const char *name;  // null: not claimed
        int variant;
        // Whether detection had to send the applet SELECT. Rows 0 to 2 are claimed from the ATR
        // alone, so for them appletAnswers has no influence; for the other cases the answer
        // decides between a card and no card.
        bool probed;
    } cases[] = {
        {"row 0", kAtrRow0, true, "CosmopolIC", 1, false},
        {"row 1", kAtrRow1, true, "CosmopolIC-32", 0, false},
        {"row 1, masked bytes", row1Masked, true, "CosmopolIC-32", 0, false},
        {"row 2", kAtrRow2, true, "CosmopolIC-64", 1, false},
        // Rows 3 and 4 answer the SELECT; without the issuer data the row is 4.
        {"row 3", kAtrRow3, true, "CosmopolIC-64(2)", 51, true},
        {"row 4", kAtrRow4, true, "CosmopolIC-64(2)", 51, true},
        {"row 4, no applet", kAtrRow4, false, nullptr, 0, true},
        // Another ATR with the issuer data 54 27 E6 00 is row 0 once the applet answers.
        {"issuer data", fromHex("3bfa1800008131fe4531e85427e6000001"), true, "CosmopolIC", 1, true},
        {"unknown", fromHex("3b021450"), true, "CosmopolIC-64(2)", 51, true},
        {"unknown, no applet", fromHex("3b021450"), false, nullptr, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CosmopolicCard model(c.atr, SCSIM_PROTOCOL_T0);
        bool probed = false;
        // The interceptor sees a command before the model answers it, and nullopt hands the
        // command on. It captures probed and c by reference, so both have to live as long as the
        // model uses it, here one pass of the loop.
        model.setInterceptor([&](const CosmopolicCard::Apdu &a) -> std::optional<CosmopolicCard::Reply> {
            if (!isAppletSelect(a))
                return std::nullopt;
            probed = true;
            return c.appletAnswers ? CosmopolicCard::Reply{{}, 0x9000} : CosmopolicCard::Reply{{}, 0x6A82};
        });
        cardtest::ModelReader reader(&model);
        ASSERT_EQ(reader.Init(0), SC_OK);
        // Connecting without creating a card lets the driver's own detection function be called
        // directly below, so no other driver gets to claim the ATR first.
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        SCCard *created = nullptr;
        const ScStatus rv = DetectCosmopolicCard(reader, &created);
        // The raw pointer is owned from here on. Being declared after reader and model, the card
        // is also destroyed before them, on the continue and on a failed assertion alike.
        std::unique_ptr<SCCard> card(created);
        // Compared before the branch on the name, so that refused ATRs are also checked for
        // whether the applet was asked.
        EXPECT_EQ(probed, c.probed);
        if (c.name == nullptr) {
            EXPECT_EQ(rv, SC_E_CARD_UNSUPPORTED);
            EXPECT_EQ(card, nullptr);
            continue;
        }
        ASSERT_EQ(rv, SC_OK);
        ASSERT_NE(card, nullptr);
        EXPECT_STREQ(card->GetCardName(), c.name);
        // -2 is none of the expected variants, so a GetCardType that left the argument untouched
        // would fail the comparison.
        int variant = -2;
        EXPECT_EQ(card->GetCardType(&variant), 3);
        EXPECT_EQ(variant, c.variant);
        std::uint16_t aidLength = 0;
        const std::uint8_t *aid = static_cast<SCCard_CosmopolIC *>(card.get())->GetDefaultApplicationAid(&aidLength);
        EXPECT_EQ(Bytes(aid, aid + aidLength), CosmopolicCard::kAppletAid);
    }
}

// Through the factory the ClassIC driver is asked first: it declines row 0
// after its own applet SELECT, and takes a row-4 ATR, which is also its
// ClassIC-O row.
TEST(CosmopolicDetection, ThroughTheCardFactory)
{
    CosmoCard row0;
    EXPECT_STREQ(row0.card.GetCardName(), "CosmopolIC");
    CosmopolicCard model(kAtrRow4, SCSIM_PROTOCOL_T0);
    cardtest::Connection connection(model, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
    // dynamic_cast gives null for any other driver class, so this tests which driver took the card
    // and not merely the name it reports.
    EXPECT_NE(dynamic_cast<SCCard_ClassIC *>(connection.card), nullptr);
}

TEST(CosmopolicCardInfo, RecordPerVariant)
{
    const struct {
        Bytes atr;
        std::uint32_t memory, minRsa;
        int variant;
    } cases[] = {
        {kAtrRow0, 0x10000, 1024, 1},
        {kAtrRow1, 0x8000, 512, 0},
        {kAtrRow2, 0x10000, 1024, 1},
        {kAtrRow4, 0x10000, 1024, 51},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        // No interceptor is set here: row 4 is recognised because the model's own applet answers
        // the SELECT.
        CosmopolicCard model(c.atr, SCSIM_PROTOCOL_T0);
        cardtest::ModelReader reader(&model);
        ASSERT_EQ(reader.Init(0), SC_OK);
        ASSERT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        SCCard *created = nullptr;
        ASSERT_EQ(DetectCosmopolicCard(reader, &created), SC_OK);
        std::unique_ptr<SCCard> card(created);
        SCCardInfo info;
        // Filling the record with 0xA5 first exposes a field the driver forgets to write. Without
        // it, a reserved field could pass as 0 just because the memory happened to be zero.
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(card->GetCardInfo(&info), SC_OK);
        EXPECT_EQ(info.minPinLength, 4);
        EXPECT_EQ(info.maxPinLength, 64);
        EXPECT_EQ(info.pinPadByte, 0xFF);
        EXPECT_EQ(info.reserved0, 0);
        EXPECT_EQ(info.memorySize, c.memory);
        EXPECT_EQ(info.flags, 0x03001111u);
        EXPECT_EQ(info.algorithms, 0x000300FFu);
        EXPECT_EQ(info.minRsaBits, c.minRsa);
        EXPECT_EQ(info.maxRsaBits, 2048u);
        EXPECT_EQ(info.driverWord1, 2u);
        EXPECT_EQ(info.driverWord2, 256u);
        // The OR is 0 only if all four reserved words are 0, so one comparison covers them.
        EXPECT_EQ(info.reserved1[0] | info.reserved1[1] | info.reserved1[2] | info.reserved2, 0u);
        EXPECT_EQ(info.curveAlgorithms, 60u);
        EXPECT_EQ(info.minCurveBits, 512u);
        EXPECT_EQ(info.maxCurveBits, 1024u);
        EXPECT_EQ(info.thirdAlgorithms, 12850u);
        EXPECT_EQ(info.cardType, 3u);
        EXPECT_EQ(info.variant, c.variant);
    }
}

TEST(CosmopolicCardInfo, VersionsAndFreeMemoryFromGetData)
{
    CosmoCard c;
    c.model.setOsVersion(0x03, 0x21);
    c.model.setFreeMemory(0x1234);
    // The digits 3, 2 and 1 of the bytes 03 21 are regrouped: 3 and 2 share the byte 0x32, and 1
    // fills the next one, 0x01, which gives 0x00320100.
    EXPECT_EQ(c.card.GetOsVersion(), 0x00320100);
    EXPECT_EQ(c.card.GetChipVersion(), 0x050E1100);
    EXPECT_EQ(c.card.GetFreeMemory(), 0x1234);
    // Three getters cost two commands: DF65 for the OS version, then DF64 for the free memory. The
    // chip version adds none of its own.
    EXPECT_EQ(appletCommands(c.model), (std::vector<std::string>{"80cadf65", "80cadf64"}));
    // Both are kept; a new file forgets the free memory.
    c.model.clearReceived();
    EXPECT_EQ(c.card.GetOsVersion(), 0x00320100);
    EXPECT_EQ(c.card.GetFreeMemory(), 0x1234);
    EXPECT_TRUE(c.model.received().empty());
    const SCCardProfile profile = cardProfile();
    ASSERT_EQ(c.card.CreateBinaryFile(16, 0x5001, 0, 0x0001, &profile, nullptr), SC_OK);
    // The value is fetched again after the creation, and the model has charged 32 bytes for a
    // 16-byte file, 16 more than its content.
    EXPECT_EQ(c.card.GetFreeMemory(), 0x1234 - 32);

    // A card without the objects: version 0 (kept), free memory unknown.
    CosmoCard refusing;
    refusing.model.setInterceptor([](const CosmopolicCard::Apdu &a) -> std::optional<CosmopolicCard::Reply> {
        if (a.ins == 0xCA)
            return CosmopolicCard::Reply{{}, 0x6A88};
        return std::nullopt;
    });
    EXPECT_EQ(refusing.card.GetOsVersion(), 0);
    EXPECT_EQ(refusing.card.GetOsVersion(), 0);
    EXPECT_EQ(refusing.card.GetFreeMemory(), SC_E_UNSUPPORTED_FEATURE);
    // An answer shorter than its five bytes is not a value.
    CosmoCard shortAnswer;
    shortAnswer.model.setInterceptor([](const CosmopolicCard::Apdu &a) -> std::optional<CosmopolicCard::Reply> {
        // Status 9000 with the two tag bytes and no length or value: success alone must not be
        // enough for the driver to take a number from the answer.
        if (a.ins == 0xCA)
            return CosmopolicCard::Reply{{0xDF, 0x64}, 0x9000};
        return std::nullopt;
    });
    EXPECT_EQ(shortAnswer.card.GetFreeMemory(), SC_E_UNSUPPORTED_FEATURE);
}

TEST(CosmopolicCardInfo, SerialFromTheCardManagersCplc)
{
    CosmoCard c;
    std::uint8_t serial[8];
    ASSERT_EQ(c.card.GetSerialNumber(serial, sizeof serial), 8);
    // CPLC bytes 0x40 + i: bytes 10-11, 16-17, 12-15.
    EXPECT_EQ(toHex(serial, 8), "4a4b50514c4d4e4f");
    // The CPLC belongs to the card manager, so reading it takes the selection away from the
    // applet. The driver has to select the applet again before returning, or the next file command
    // would reach the wrong application.
    EXPECT_TRUE(c.model.appletSelected());
    EXPECT_EQ(c.card.GetCardData(nullptr, 0), 42);
    // One byte less than the 42 that the call with a null buffer reported. The refusal must also
    // leave the applet selected, which the check after it covers.
    std::uint8_t small[41];
    EXPECT_EQ(c.card.GetCardData(small, sizeof small), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(c.model.appletSelected());

    // A CPLC answer that is not one 9F7F object.
    c.model.cardManager().config().cplc.resize(41);
    EXPECT_EQ(c.card.GetSerialNumber(serial, sizeof serial), SC_E_NO_REFERENCED_DATA);
    c.model.cardManager().config().cplc.clear();
    // A status word without an error code of its own comes back in the low half of the result:
    // 0xE0010000 with 6A88 gives 0xE0016A88.
    EXPECT_EQ(c.card.GetCardData(nullptr, 0), static_cast<ScStatus>(0xE0016A88u));
}

TEST(CosmopolicSelection, AppletLostAnswers6A86)
{
    CosmoCard c;
    const SCCardProfile profile = cardProfile();
    ASSERT_EQ(c.card.CreateDirectory(8, 0x5000, nullptr, 0, 0, static_cast<int>(0x80000020u), &profile, nullptr),
              SC_OK);
    cardtest::TraceCapture trace;
    c.card.SetTraceFlags(SC_TRACE_APDU);

    // The master file is selected again after the applet.
    c.model.selectOtherApplication();
    // Recovery is complete here because the master file is an absolute position: selecting the
    // applet and then 3F00 ends where the caller wanted, whatever was current before.
    ASSERT_EQ(c.card.SelectFileById(0x3F00, nullptr), SC_OK);
    EXPECT_TRUE(c.model.appletSelected());
    // A path from the master file too.
    c.model.selectOtherApplication();
    const std::uint16_t path[2] = {0x3F00, 0x5000};
    ASSERT_EQ(c.card.SelectFileByPath(path, 2, nullptr), SC_OK);
    // Anything else leaves the card in an unknown state.
    c.model.selectOtherApplication();
    // The id 0x5000 is looked up from the current directory, and that position was lost with the
    // applet. The driver does select the applet again, but reports an error so that the caller
    // starts over from the master file.
    EXPECT_EQ(c.card.SelectFileById(0x5000, nullptr), SC_E_CARD_NEEDED_REINIT);
    EXPECT_TRUE(c.model.appletSelected());
    c.model.selectOtherApplication();
    // path + 1 holds 0x5000 alone. A path that does not begin with 3F00 depends on the lost
    // position just as a single id does.
    EXPECT_EQ(c.card.SelectFileByPath(path + 1, 1, nullptr), SC_E_CARD_NEEDED_REINIT);
    EXPECT_EQ(c.card.SelectFileById(0xFFFF, nullptr), SC_E_UNSUPPORTED_FEATURE);

    const std::string lines = trace.text();
    EXPECT_NE(lines.find("COMMAND WARNING: Probably other application deselected AuthentIC applet - re-selecting it "
                         "again: "),
              std::string::npos);
    EXPECT_NE(lines.find("COMMAND WARNING: current card state is not known: "), std::string::npos);
    EXPECT_NE(lines.find("Implementation ERROR: Select Current File not available on AuthentIC card"),
              std::string::npos);

    // An applet that cannot be selected again.
    c.model.selectOtherApplication();
    c.model.setInterceptor([](const CosmopolicCard::Apdu &a) -> std::optional<CosmopolicCard::Reply> {
        if (isAppletSelect(a))
            return CosmopolicCard::Reply{{}, 0x6A82};
        return std::nullopt;
    });
    // The code comes from the refused applet SELECT (6A82), not from the master file. The trace
    // text is read afresh below because lines is a copy taken before this call.
    EXPECT_EQ(c.card.SelectFileById(0x3F00, nullptr), SC_E_FILE_NOT_FOUND);
    EXPECT_NE(trace.text().find("COMMAND WARNING: Could't select AuthentIC applet: "), std::string::npos);
}

TEST(CosmopolicFiles, DirectoriesAndBinaryFiles)
{
    CosmoCard c;
    const SCCardProfile profile = cardProfile();
    c.model.addPin(kUserPin, Bytes{'1', '2', '3', '4'}, 8);
    // Two arguments can be followed into the header compared below: the capacity 12 becomes 000c
    // under tag 85, and the low byte 0x25 of the access value becomes the fourth access byte.
    ASSERT_EQ(c.card.CreateDirectory(12, 0x5000, nullptr, 0, 0, static_cast<int>(0x80000025u), &profile, nullptr),
              SC_OK);
    // Sorted by tag: descriptor, id, capacity, access bytes.
    EXPECT_EQ(toHex(c.model.fileHeader({0x3F00, 0x5000})), "82023800830250008502000c860821210025ffffffff");
    // Files in it are made with the user PIN: read always, update with the
    // user PIN; the new file's header comes back.
    SCFileHeader *created = nullptr;
    // The same call is made before and after VerifyPin, so the PIN is the one thing that separates
    // refusal from success.
    EXPECT_EQ(c.card.CreateBinaryFile(40, 0x5001, 0, 0x0021, &profile, &created), SC_E_ACCESS_DENIED);
    ASSERT_EQ(c.card.VerifyPin(kUserPin, text("1234"), 4), SC_OK);
    ASSERT_EQ(c.card.CreateBinaryFile(40, 0x5001, 0, 0x0021, &profile, &created), SC_OK);
    // The returned header belongs to the caller and has to be given back through ReleaseHeader.
    // unique_ptr does not call its deleter for a null pointer, so holding it before the null check
    // is fine.
    HeaderHolder held(created, ReleaseHeader);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetFileSize(), 40);
    EXPECT_EQ(created->GetFileType(), SC_FILE_TYPE_TRANSPARENT);
    EXPECT_EQ(toHex(c.model.fileHeader({0x3F00, 0x5000, 0x5001})), "820201018302500185020028860821210021ffffffff");
    // The id 0x5001 is already taken in this directory, so repeating the successful call must fail
    // and not replace the file.
    EXPECT_EQ(c.card.CreateBinaryFile(40, 0x5001, 0, 0x0021, &profile, nullptr), static_cast<ScStatus>(0xE000000Bu));
    // 0x10000 is one more than the two size bytes under tag 85 can hold.
    EXPECT_EQ(c.card.CreateBinaryFile(0x10000, 0x5002, 0, 0x0021, &profile, nullptr), SC_E_BAD_PARAMS);

    // The bytes run from 1 to 40, so each differs from the others and from 0. A chunk read from a
    // wrong offset or never written would show in the comparison.
    Bytes content(40);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i + 1);
    // Takes back the PIN verification made for the creation. The refused update that follows
    // proves that the card, and not just the driver, has forgotten it.
    ASSERT_EQ(c.card.ResetPinStatus(0x80 | kUserPin), SC_OK);
    EXPECT_EQ(appletCommands(c.model).back(), "802e0021");
    EXPECT_EQ(c.card.UpdateBinary(0, content.data(), 40), SC_E_ACCESS_DENIED);
    ASSERT_EQ(c.card.VerifyPin(kUserPin, text("1234"), 4), SC_OK);
    // No selection comes between creation and update: the new file has become the current file.
    ASSERT_EQ(c.card.UpdateBinary(0, content.data(), 40), SC_OK);

    // Reading in chunks of the reader's response length.
    c.reader().SetLimits(255, 16, 0xFFFF, 0xFFFF);
    c.model.clearReceived();
    Bytes read(64);
    EXPECT_EQ(c.card.ReadBinary(0, read.data(), 40), 40);
    EXPECT_EQ(Bytes(read.begin(), read.begin() + 40), content);
    EXPECT_EQ(appletCommands(c.model), (std::vector<std::string>{"00b00000", "00b00010", "00b00020"}));
    // From offset 38 only 2 of the 40 bytes are left, so a read past the end is shortened and
    // returns the count. Starting at 40, the end itself, is an error and not an empty read.
    EXPECT_EQ(c.card.ReadBinary(38, read.data(), 10), 2);
    EXPECT_EQ(c.card.ReadBinary(40, read.data(), 10), SC_E_INVALID_FILE_OFFSET);
    c.model.clearReceived();
    // Offsets stop at 0x7FFF, since the top bit of P1 in READ BINARY marks a short file id. The
    // driver refuses this offset itself, and like the null buffer and the zero length it sends
    // nothing.
    EXPECT_EQ(c.card.ReadBinary(0x8000, read.data(), 10), SC_E_INVALID_FILE_OFFSET);
    EXPECT_EQ(c.card.ReadBinary(0, nullptr, 10), SC_E_BAD_USAGE);
    EXPECT_EQ(c.card.ReadBinary(0, read.data(), 0), 0);
    EXPECT_TRUE(c.model.received().empty());

    // Resizing by 80 D4 with the new size in P1-P2.
    ASSERT_EQ(c.card.ResizeFile(0x5001, 64), SC_OK);
    EXPECT_EQ(c.model.fileBody({0x3F00, 0x5000, 0x5001}).size(), 64u);
    EXPECT_EQ(appletCommands(c.model).back(), "80d40040");
    // 32768 is the first size that would set the top bit of P1; 64 above travels as 0040.
    EXPECT_EQ(c.card.ResizeFile(0x5001, 32768), SC_E_BAD_PARAMS);
    EXPECT_EQ(c.card.ResizeFile(0x5009, 64), SC_E_FILE_NOT_FOUND);

    // The directory listing, cut to the capacity asked for.
    ASSERT_EQ(c.card.CreateBinaryFile(8, 0x5002, 0, 0x0001, &profile, nullptr), SC_OK);
    ASSERT_EQ(c.card.CreateBinaryFile(8, 0x5003, 0, 0x0001, &profile, nullptr), SC_OK);
    std::uint16_t ids[4] = {};
    EXPECT_EQ(c.card.ListFiles(ids, 4), 3);
    EXPECT_EQ(ids[0], 0x5001);
    EXPECT_EQ(ids[2], 0x5003);
    std::uint16_t two[2] = {};
    // With room for two ids the result is the number stored, not the three files present. A null
    // list with capacity 0 returns the full count, so a caller can size its array first.
    EXPECT_EQ(c.card.ListFiles(two, 2), 2);
    EXPECT_EQ(two[1], 0x5002);
    EXPECT_EQ(c.card.ListFiles(nullptr, 0), 3);

    ASSERT_EQ(c.card.DeleteChildFile(0x5002), SC_OK);
    EXPECT_FALSE(c.model.hasFile({0x3F00, 0x5000, 0x5002}));
    EXPECT_EQ(c.card.DeleteChildFile(0xFFFF), SC_E_UNSUPPORTED_FEATURE);
    ASSERT_EQ(c.card.SelectMasterFile(nullptr), SC_OK);
    // The directory still holds 0x5001 and 0x5003, and the card refuses to delete it with 6985.
    // The master file is selected first because the id is looked up in the current directory.
    EXPECT_EQ(c.card.DeleteFile(0x5000), static_cast<ScStatus>(0xE0016985u));
    ASSERT_EQ(c.card.CreateDirectory(4, 0x5100, nullptr, 0, 0, static_cast<int>(0x80000020u), &profile, nullptr),
              SC_OK);
    // The directory just created is now the current one, hence the empty listing, and hence the
    // return to the master file before it can be deleted.
    EXPECT_EQ(c.card.ListFiles(ids, 4), 0);
    ASSERT_EQ(c.card.SelectMasterFile(nullptr), SC_OK);
    ASSERT_EQ(c.card.DeleteFile(0x5100), SC_OK);
    EXPECT_FALSE(c.model.hasFile({0x3F00, 0x5100}));
}

TEST(CosmopolicFiles, KnownFreeMemorySparesTheCommand)
{
    CosmoCard c;
    const SCCardProfile profile = cardProfile();
    c.model.setFreeMemory(30);
    // 40 bytes cannot fit in the 30 reported, so the driver answers by itself and no creation
    // command (E0) goes out. The 20 bytes below pass that comparison, but the card needs room
    // beyond the content and refuses.
    EXPECT_EQ(c.card.CreateBinaryFile(40, 0x5001, 0, 0x0001, &profile, nullptr), SC_E_NO_SPACE_ON_CARD);
    EXPECT_TRUE(commandsWith(c.model, 0xE0).empty());
    // The card's own refusal.
    EXPECT_EQ(c.card.CreateBinaryFile(20, 0x5001, 0, 0x0001, &profile, nullptr), SC_E_NO_SPACE_ON_CARD);
    EXPECT_EQ(commandsWith(c.model, 0xE0).size(), 1u);
}

TEST(CosmopolicFiles, InitializeCardOnlyOnAnEmptyCard)
{
    CosmoCard c;
    EXPECT_EQ(c.card.InitializeCard(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr), SC_OK);
    const SCCardProfile profile = cardProfile();
    // A single file under the master file is enough to make the card count as initialized.
    ASSERT_EQ(c.card.CreateBinaryFile(16, 0x2F00, 0, 0x0001, &profile, nullptr), SC_OK);
    EXPECT_EQ(c.card.InitializeCard(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
              SC_E_ALREADY_INITIALIZED);
    // The refused call ends with the selection of the master file, so no command that changes the
    // card followed it.
    EXPECT_EQ(appletCommands(c.model).back(), "00a4000c 3f00");

    CosmoCard later(SCSIM_PROTOCOL_T0, kAtrRow3);
    // Drops the commands sent during detection, so that the empty list below speaks for
    // InitializeCard alone. On this row it refuses without asking the card, whatever the card
    // contains.
    later.model.clearReceived();
    EXPECT_EQ(later.card.InitializeCard(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
              SC_E_ALREADY_INITIALIZED);
    EXPECT_TRUE(later.model.received().empty());
}

TEST(CosmopolicFiles, AccessConditionsOfAKeyFile)
{
    CosmoCard c;
    const SCCardProfile profile = cardProfile();
    c.model.addPin(kSoPin, Bytes{'8', '7', '6', '5', '4', '3', '2', '1'}, 8);
    // Delete and write keys with the SO PIN; create with either PIN.
    ASSERT_EQ(c.card.CreateDirectory(8, 0x5000, nullptr, 0, 0, static_cast<int>(0x80000021u), &profile, nullptr),
              SC_OK);
    EXPECT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0x4401, 0x42, &profile, 0x01, nullptr),
              SC_E_ACCESS_DENIED);
    ASSERT_EQ(c.card.VerifyPin(kSoPin, text("87654321"), 8), SC_OK);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0x4401, 0x42, &profile, 0x01, nullptr), SC_OK);

    const std::uint16_t path[3] = {0x3F00, 0x5000, 0x4401};
    // Each request names an operation by number, and the call writes the references that permit it
    // into the same object, possibly changing the operation too.
    SCAccessCondition requests[5] = {SCAccessCondition(7), SCAccessCondition(9), SCAccessCondition(12),
                                     SCAccessCondition(15), SCAccessCondition(0)};
    SCFileHeader *headers[2] = {nullptr, nullptr};
    c.model.clearReceived();
    // With true the call selects the files and hands back their headers, the key file's in slot 0
    // and its directory's in slot 1. The caller then owns both.
    ASSERT_EQ(c.card.GetAccessConditions(path, 3, requests, 5, headers, 2, true, &profile), SC_OK);
    HeaderHolder file(headers[0], ReleaseHeader), directory(headers[1], ReleaseHeader);
    // Returns the sole reference of a request. With none or several it gives 0xDEAD, which matches
    // no expected value, so an extra reference fails the test too.
    const auto only = [](const SCAccessCondition &r) { return r.GetCount() == 1 ? r.GetReferences()[0] : 0xDEAD; };
    // Deleting the key file is the directory's deletion of a file in it.
    EXPECT_EQ(requests[0].GetOperation(), 8u);
    EXPECT_EQ(only(requests[0]), 0xC004);
    EXPECT_EQ(only(requests[1]), 0xC004);
    EXPECT_EQ(only(requests[2]), 0xC001);
    EXPECT_EQ(only(requests[3]), 0xC001);
    EXPECT_EQ(requests[4].GetCount(), 0u);
    ASSERT_NE(headers[0], nullptr);
    ASSERT_NE(headers[1], nullptr);
    EXPECT_EQ(headers[0]->GetFileId(), 0x4401);
    EXPECT_EQ(headers[1]->GetFileId(), 0x5000);
    EXPECT_EQ(commandsWith(c.model, 0xA4).size(), 2u);

    // Known headers spare the selections.
    c.model.clearReceived();
    // The first call rewrote this request from 7 to 8, so it has to be set back before the array
    // is used again.
    requests[0].SetOperation(7);
    ASSERT_EQ(c.card.GetAccessConditions(path, 3, requests, 5, headers, 2, false, &profile), SC_OK);
    EXPECT_EQ(only(requests[0]), 0xC004);
    EXPECT_TRUE(c.model.received().empty());
    // Supplied headers are checked against the path: slot 0 now carries id 0x5000 where 0x4401 is
    // expected. Without that check the directory's conditions would be reported as the key file's.
    SCFileHeader *swapped[2] = {headers[1], headers[0]};
    EXPECT_EQ(c.card.GetAccessConditions(path, 3, requests, 5, swapped, 2, false, &profile), SC_E_MISMATCHED_HEADER);
    // Starting at 0x5000, the path no longer begins at the master file, which this call requires.
    EXPECT_EQ(c.card.GetAccessConditions(path + 1, 2, requests, 5, nullptr, 0, false, &profile), SC_E_BAD_USAGE);
    // Without a request that needs it the directory is not selected.
    c.model.clearReceived();
    // requests + 2 is operation 12, answered from the key file's own header, so one selection
    // suffices instead of two.
    ASSERT_EQ(c.card.GetAccessConditions(path, 3, requests + 2, 1, nullptr, 0, false, &profile), SC_OK);
    EXPECT_EQ(commandsWith(c.model, 0xA4).size(), 1u);
    // The master file is never deleted.
    SCAccessCondition remove(7);
    ASSERT_EQ(c.card.GetAccessConditions(path, 1, &remove, 1, nullptr, 0, false, &profile), SC_OK);
    EXPECT_EQ(remove.GetCount(), 0u);
    // The master file has no parent whose rule could apply, so the operation stays 7 and is not
    // turned into 8 as it was for the key file.
    EXPECT_EQ(remove.GetOperation(), 7u);
}

}  // namespace
