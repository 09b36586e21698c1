// The ClassIC driver against the ClassIC card model: detection, card
// information, keeping the applet selected, files and card data.
#include "classic_card_support.h"

#include "libsmartcard/sc_filehdr_classic.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace classictest;

namespace {

// Runs the ClassIC driver against a simulated card and checks both what a call returns and which
// commands reached the card. A test first prepares the model, with or without the applet, and then
// opens a ClassicConnection; detection has already run when connection.card is read, so the model
// must be ready before that. Later checks compare the driver's answers with the state of the
// model. The model logs commands from the connection on, so tests that count them clear the log
// first. The helper below searches that log for a SELECT by name that carries the applet's AID.
bool sentSelectOfApplet(const ClassicCard &model)
{
    const auto &log = model.received();
    return std::any_of(log.begin(), log.end(), [](const ClassicCard::Received &r) {
        return r.apdu.ins == 0xA4 && r.apdu.p1 == 0x04 && r.apdu.data == ClassicCard::kAppletAid;
    });
}

TEST(ClassicDetection, AtrRowsAndTheAppletSelect)
{
    struct Case {
        const char *what;
        Bytes atr;
        bool installed;
        const char *name;  // null: not a ClassIC card
        int variant;
        // True when the log must hold a SELECT of the applet once the connection is made. The row
        // with life cycle 01 expects none and still expects the applet to count as selected, so
        // there the driver goes by the ATR.
        bool probed;
    };
    const Case cases[] = {
        {"row 0, life cycle 07", classicAtr(false, 0x07), true, "ClassIC", 0, true},
        {"row 0, life cycle 01", classicAtr(false, 0x01), true, "ClassIC", 0, false},
        {"row 1", classicAtr(true, 0x07), true, "ClassIC T=1", 0, true},
        {"row 3 announces ClassIC-O", fromHex("3b7b1800000031c06477e91000019000"), true, "ClassIC-O", 50, true},
        {"missing applet on a known row", classicAtr(false, 0x07), false, "ClassIC", 0, true},
        // Tag 5 of the card issuer makes variant 0, but the card still must answer.
        {"issuer data, applet", fromHex("3b7a1800000031e85427e601000790"), true, "ClassIC", 0, true},
        {"issuer data, no applet", fromHex("3b7a1800000031e85427e601000790"), false, nullptr, 0, true},
        {"any ATR, applet", fromHex("3b021450"), true, "ClassIC-any", 200, true},
        {"any ATR, no applet", fromHex("3b021450"), false, nullptr, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClassicCard model(c.atr, SCSIM_PROTOCOL_T0);
        // The applet has to be on the model before the connection is opened, because detection
        // probes for it while connecting.
        if (c.installed)
            model.installApplet(kSysKeyRef, kSystemKey);
        ClassicConnection connection(model);
        EXPECT_EQ(sentSelectOfApplet(model), c.probed);
        // Without a driver object the checks further down would dereference null, so the row ends
        // here. A known ATR row keeps its card when the applet is missing, while issuer data or an
        // unknown ATR gives no card in that case.
        if (c.name == nullptr) {
            EXPECT_EQ(connection.card, nullptr);
            continue;
        }
        ASSERT_NE(connection.card, nullptr);
        EXPECT_STREQ(connection.card->GetCardName(), c.name);
        // The value -2 is not the variant of a row in the table, so a call that left the variable
        // untouched would be noticed.
        int variant = -2;
        EXPECT_EQ(connection.card->GetCardType(&variant), 4);
        EXPECT_EQ(variant, c.variant);
        EXPECT_EQ(connection.card->IsDefaultApplicationSelected(), c.installed);
    }
}

TEST(ClassicDetection, LifeCycleOfAMissingApplet)
{
    // ClassIC-O reports creation, ClassIC initialisation.
    for (const auto &[atr, state] : {std::pair{fromHex("3b7b1800000031c06477e91000019000"), SC_LIFE_CYCLE_CREATION},
                                     std::pair{classicAtr(false, 0x07), SC_LIFE_CYCLE_INITIALISATION}}) {
        ClassicCard model(atr, SCSIM_PROTOCOL_T0);
        ClassicConnection connection(model);
        ASSERT_NE(connection.card, nullptr);
        // No applet was installed on this model, so the explicit selection fails, and the state
        // asked for next is that of a card without its applet.
        EXPECT_EQ(connection.card->SelectDefaultApplication(nullptr), SC_E_FILE_NOT_FOUND);
        EXPECT_EQ(connection.card->GetLifeCycleState(), state);
    }
    InstalledCard installed;
    ClassicConnection connection(installed.model);
    EXPECT_EQ(connection.card->GetLifeCycleState(), SC_LIFE_CYCLE_ACTIVATED);
}

TEST(ClassicCardInfo, RecordVersionsAndMemory)
{
    InstalledCard card;
    // 0x12345 is 74565, too large for two bytes, which brings out the longer answer tested below.
    // It also differs from the 65536 expected as memorySize, so neither number can stand in for
    // the other.
    card.model.setFreeMemory(0x12345);
    ClassicConnection connection(card.model);
    SCCard_ClassIC &c = *connection.card;
    SCCardInfo info;
    ASSERT_EQ(c.GetCardInfo(&info), SC_OK);
    EXPECT_EQ(info.cardType, 4u);
    EXPECT_EQ(info.variant, 0);
    EXPECT_EQ(info.minPinLength, 4);
    EXPECT_EQ(info.maxPinLength, 127);
    EXPECT_EQ(info.pinPadByte, 0xFF);
    EXPECT_EQ(info.memorySize, 0x00010000u);
    EXPECT_EQ(info.flags, 0x03070111u);
    EXPECT_EQ(info.algorithms, 0x0803005Fu);
    EXPECT_EQ(info.minRsaBits, 1024u);
    EXPECT_EQ(info.maxRsaBits, 2048u);
    EXPECT_EQ(info.thirdAlgorithms, 0x08000032u);
    EXPECT_EQ(c.GetOsVersion(), 0x05040100);
    EXPECT_EQ(c.GetChipVersion(), 0x050E1100);

    // A four-byte amount makes the card ask for Le 7 after Le 5.
    EXPECT_EQ(c.GetFreeMemory(), 0x12345);
    // With the log emptied, the second call gives the same amount and the log stays empty: the
    // driver answers from the value it kept after the first call.
    card.model.clearReceived();
    EXPECT_EQ(c.GetFreeMemory(), 0x12345);
    EXPECT_TRUE(card.model.received().empty());
}

TEST(ClassicCardInfo, SerialFromTheCardManagersCplc)
{
    InstalledCard card;
    ClassicConnection connection(card.model);
    std::uint8_t serial[8];
    // On success the result is the length of the serial, 8, and not SC_OK. A buffer of 7 bytes is
    // refused further down.
    ASSERT_EQ(connection.card->GetSerialNumber(serial, sizeof serial), 8);
    EXPECT_EQ(toHex(serial, 8), "4a4b50514c4d4e4f");
    // The applet is selected again afterwards.
    EXPECT_TRUE(card.model.appletSelected());
    EXPECT_EQ(connection.card->GetSerialNumber(serial, 7), SC_E_INSUFFICIENT_BUFFER);
}

// Another application takes the selection: the driver selects its applet
// again and repeats what can be repeated.
TEST(ClassicSelection, AppletLostAnswers6A86)
{
    InstalledCard card;
    ClassicConnection connection(card.model);
    SCCard_ClassIC &c = *connection.card;
    // The path starts at the MF, so it names the same directory whatever is selected. Passing dir
    // + 1 with length 1 drops 3F00 and leaves a path that depends on the current directory, which
    // is why the two forms end differently below.
    const std::uint16_t dir[] = {0x3F00, 0x5015};
    authenticate(c);
    ASSERT_EQ(c.CreateDirectory(0, 0x5015, nullptr, 0, 0, 0x80000020, nullptr, nullptr), SC_OK);

    card.model.selectOtherApplication();
    EXPECT_EQ(c.SelectFileById(0x3F00, nullptr), SC_OK);
    EXPECT_TRUE(card.model.appletSelected());

    card.model.selectOtherApplication();
    // Selecting the applet again loses the current directory, and 5015 has a meaning only relative
    // to it. The driver therefore restores the applet but leaves the repeat to the caller, who
    // learns of it through this status. 3F00 above has no such dependence and is simply repeated.
    EXPECT_EQ(c.SelectFileById(0x5015, nullptr), SC_E_CARD_NEEDED_REINIT);
    EXPECT_TRUE(card.model.appletSelected());

    card.model.selectOtherApplication();
    EXPECT_EQ(c.SelectFileByPath(dir, 2, nullptr), SC_OK);
    card.model.selectOtherApplication();
    EXPECT_EQ(c.SelectFileByPath(dir + 1, 1, nullptr), SC_E_CARD_NEEDED_REINIT);

    // Without the applet the path selection keeps its first answer.
    cardtest::TraceCapture trace;
    c.SetTraceFlags(SC_TRACE_APDU);
    // DELETE goes to the card manager.
    ASSERT_EQ(c.SelectIsd(nullptr), SC_OK);
    ASSERT_EQ(c.EraseCard(), SC_OK);
    EXPECT_FALSE(card.model.appletInstalled());
    card.model.selectOtherApplication();
    // With the applet gone the same loss shows in two ways: selection by path passes on the card's
    // 6A86, while selection by id on the next line reports SC_E_FILE_NOT_FOUND.
    EXPECT_EQ(c.SelectFileByPath(dir, 2, nullptr), scStatusFromSw(0x6A86));
    EXPECT_EQ(c.SelectFileById(0x3F00, nullptr), SC_E_FILE_NOT_FOUND);
    EXPECT_NE(trace.text().find("COMMAND WARNING: Could't select ClassIC applet: "), std::string::npos);
    EXPECT_EQ(c.GetLifeCycleState(), SC_LIFE_CYCLE_INITIALISATION);

    EXPECT_EQ(c.SelectFileById(0xFFFF, nullptr), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_NE(trace.text().find("Implementation ERROR: Select Current File not available on ClassIC card"),
              std::string::npos);
}

TEST(ClassicFiles, DirectoryWithNameAndAccessConditions)
{
    InstalledCard card;
    ClassicConnection connection(card.model);
    SCCard_ClassIC &c = *connection.card;
    const SCCardProfile profile = personalisationProfile();
    authenticate(c);
    const Bytes name = fromHex("a000000063504b43532d3135");
    ASSERT_EQ(c.CreateDirectory(200, 0x5015, name.data(), static_cast<std::uint32_t>(name.size()), 0, 0x80000025,
                                &profile, nullptr),
              SC_OK);
    SCFileHeader *header = nullptr;
    ASSERT_EQ(c.SelectFileById(0x5015, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    std::uint16_t length = 0;
    // Both getters write into the same length variable, so a value is compared before the next
    // getter is called, and while the header is still held.
    const std::uint8_t *value = header->GetDfName(&length);
    EXPECT_EQ(toHex(value, length), toHex(name));
    value = header->GetSecurityAttributes(&length);
    // Template 25: 00 FF a FF 00 e FF a FF, the bytes 5 and 6 restored after the creation.
    EXPECT_EQ(toHex(value, length), "00ff02ff0001ff02ff");
    EXPECT_EQ(header->GetFileType(), SC_FILE_TYPE_DIRECTORY);
    std::int16_t used = 0;
    EXPECT_EQ(header->GetDirectoryCapacity(&used), 0);
    // Deleting the directory itself is ruled by its parent's header.
    SCFileHeader *mf = nullptr;
    ASSERT_EQ(c.SelectFileById(0x3F00, &mf), SC_OK);
    // The headers run from the file outwards, the directory first and its parent second, whereas
    // the path runs from the MF down. Swapping them would look up the deletion rule in the wrong
    // header.
    SCFileHeader *headers[2] = {header, mf};
    const std::uint16_t path[] = {0x3F00, 0x5015};
    SCAccessCondition requests[2] = {SCAccessCondition(SC_AC_OP_DELETE_SELF), SCAccessCondition(SC_AC_OP_READ)};
    ASSERT_EQ(c.GetAccessConditions(path, 2, requests, 2, headers, 2, false, &profile), SC_OK);
    ASSERT_EQ(requests[0].GetCount(), 1u);
    EXPECT_EQ(requests[0].GetReferences()[0], SC_AC_KEY | kSysKeyRef);
    EXPECT_EQ(requests[1].GetCount(), 1u);
    SCFileHeader *mfOnly[1] = {mf};
    // For the MF alone there is no parent header to rule its deletion, so the request ends with no
    // references. It held one from the call before, so the 0 also shows that old results are
    // cleared.
    ASSERT_EQ(c.GetAccessConditions(path, 1, requests, 1, mfOnly, 1, false, &profile), SC_OK);
    EXPECT_EQ(requests[0].GetCount(), 0u);
    // The caller owns the headers that SelectFileById hands out and releases them after their last
    // use.
    ReleaseHeader(header);
    ReleaseHeader(mf);

    // The MF is still current from the selection above and already contains 5015, so a second
    // creation with that id is refused.
    EXPECT_EQ(c.CreateDirectory(0, 0x5015, nullptr, 0, 0, 0x80000025, &profile, nullptr),
              static_cast<ScStatus>(0xE000000Bu));
}

TEST(ClassicFiles, BinaryFileReadInBlocksResizedAndDeleted)
{
    InstalledCard card;
    ClassicConnection connection(card.model);
    SCCard_ClassIC &c = *connection.card;
    // Answers are limited to 100 bytes here, which forces the 300-byte file to be read in several
    // commands.
    connection.connection.reader.SetLimits(255, 100, 0xFFFF, 100);
    authenticate(c);
    SCFileHeader *header = nullptr;
    ASSERT_EQ(c.CreateBinaryFile(300, 0x4401, 0, 0x0011, nullptr, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileSize(), 300);
    ReleaseHeader(header);
    Bytes content(300);
    // The pattern differs from block to block: bytes 0, 100 and 200 are 0, 188 and 120. A block
    // read twice or from a wrong offset would not compare equal.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(c.UpdateBinary(0, content.data(), static_cast<std::uint32_t>(content.size())), SC_OK);

    Bytes read(400);
    card.model.clearReceived();
    // Asking for 400 bytes of a 300-byte file is no error: the result is the number of bytes read,
    // and the buffer is cut to it before the comparison.
    ASSERT_EQ(c.ReadBinary(0, read.data(), static_cast<std::uint32_t>(read.size())), 300);
    read.resize(300);
    EXPECT_EQ(read, content);
    EXPECT_EQ(card.model.received().size(), 4u);  // 100, 100, 100, then 6B00
    Bytes tail(10);
    // Starting exactly at the end is an error, unlike running over the end from inside the file.
    // Offset 0x8000 below is refused too: READ BINARY has 15 bits for a plain offset, so 0x7FFF is
    // the highest.
    EXPECT_EQ(c.ReadBinary(300, tail.data(), 10), SC_E_INVALID_FILE_OFFSET);
    EXPECT_EQ(c.ReadBinary(0, nullptr, 10), SC_E_BAD_USAGE);
    EXPECT_EQ(c.ReadBinary(0x8000, tail.data(), 10), SC_E_INVALID_FILE_OFFSET);

    // Growing from 300 to 2000 bytes needs 1700 more, above the 1000 left, while 600 needs only
    // 300 more.
    card.model.setFreeMemory(1000);
    EXPECT_EQ(c.ResizeFile(0x4401, 2000), SC_E_NO_SPACE_ON_CARD);
    ASSERT_EQ(c.ResizeFile(0x4401, 600), SC_OK);
    ASSERT_EQ(c.SelectEf(0x4401, &header), SC_OK);
    EXPECT_EQ(header->GetFileSize(), 600);
    ReleaseHeader(header);
    EXPECT_EQ(c.ResizeFile(0x4402, 10), SC_E_FILE_NOT_FOUND);

    EXPECT_EQ(c.DeleteChildFile(0xFFFF), SC_E_UNSUPPORTED_FEATURE);
    ASSERT_EQ(c.SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_EQ(c.DeleteChildFile(0x4401), SC_OK);
    EXPECT_FALSE(card.model.hasFile(0x4401));
}

TEST(ClassicFiles, DirectoryTreeEmptiedOfFilesAndObjects)
{
    InstalledCard card;
    ClassicConnection connection(card.model);
    SCCard_ClassIC &c = *connection.card;
    const SCCardProfile profile = personalisationProfile();
    authenticate(c);
    // The new directory is current after its creation, so the file and the key made next land in
    // it; the key object found under 5015 confirms this.
    ASSERT_EQ(c.CreateDirectory(0, 0x5015, nullptr, 0, 0, 0x80000020, &profile, nullptr), SC_OK);
    ASSERT_EQ(c.CreateBinaryFile(20, 0x4401, 0, 0x0001, nullptr, nullptr), SC_OK);
    ASSERT_EQ(c.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0, 0x0001, &profile, 0x05, nullptr), SC_OK);
    ASSERT_EQ(c.SelectFileById(0x3F00, nullptr), SC_OK);
    ASSERT_NE(card.model.object(0x30, 0x05, 0x5015), nullptr);

    // No file 4402 was created, yet the deletion succeeds, so a listed child that is missing does
    // not stop it. The key is not in the list and does not block the deletion either.
    const std::uint16_t children[] = {0x4401, 0x4402};
    ASSERT_EQ(c.DeleteDirectoryTree(0x5015, &profile, children, 2), SC_OK);
    EXPECT_FALSE(card.model.hasFile(0x5015));
}

}  // namespace
