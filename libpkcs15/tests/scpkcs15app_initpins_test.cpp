// PIN initialisation of a new structure: the application DF created with
// the AID as its name, the SO and user PINs set and verified, "SYS DIR" and
// "USER DIR" directories created once each, the files of the structure
// written and read back by the independent reader; the SO PIN answers.
#include <gtest/gtest.h>

#include <string>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15_dir_card.h"
#include "pkcs15test.h"

namespace {

using nlohmann::json;
using pkcs15test::DirBytes;
using pkcs15test::DirCardModel;
using pkcs15test::DirTestCard;
using pkcs15test::opensslParses;
using pkcs15test::pyDecode;
using Path = std::vector<std::uint16_t>;

// Joins a card model, an attached test card, the DIR record, the PIN references and the
// application under test, already holding a new structure labelled "Karta". Tests then adjust the
// card or the model, call InitPins and read the result from two places: the card's logs of created
// directories and PINs, and the model's files.
struct InitFixture {
    // The member initialisers have run before this body, so the application already holds the
    // addresses of the card and the DIR record. Both are filled in here, ahead of CreateStructure.
    explicit InitFixture(std::uint8_t soRef = 0x02)
    {
        attached.card.type = SC_CARD_TYPE_SETCOS441;
        attached.card.model = &model;
        const unsigned short path[] = {0x3F00, 0x5015};
        dir.setPkcs15(path, 2, "Aplikacja");
        refs.SetRef(SC_PD_SO_PIN, soRef);
        refs.SetRef(SC_PD_USER_PIN, 0x81);
        // A constructor cannot use a fatal gtest assertion, so a failed CreateStructure is
        // recorded and the test goes on.
        EXPECT_EQ(app.CreateStructure("Karta", refs), SC_OK);
    }
    // The count comes first because operator[] on a map inserts a missing key, and a later check
    // that the file exists would then pass wrongly. A missing file and an empty one both come back
    // as empty bytes.
    DirBytes file(const Path &path) { return model.files.count(path) ? model.files[path] : DirBytes{}; }
    // Declaration order matters: the attached card is built from the model, and the application
    // from the addresses of the card and the DIR record, so each must exist before its user and be
    // destroyed after it.
    DirCardModel model;
    cardtest::AttachedCard<DirTestCard> attached{model.model};
    ASNPkcs15DIRRecord dir;
    SCCardProfile refs;
    SCPkcs15App app{&attached.card, &dir};
};

std::string text(const DirBytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(Pkcs15AppInitPins, NewStructureOnTheCard)
{
    InitFixture f;
    // A certificate file for the administrator in a directory of its own.
    SCPkcs15PathObjectInfo *cdf = f.app.DirectoryFiles(0xA4).GetHead();
    // Placing this file below 6000 is what makes a "SYS DIR" necessary; the other files leave only
    // 5000 to be created.
    const std::uint16_t sysPath[] = {0x3F00, 0x5015, 0x6000, 0x5600};
    ASSERT_TRUE(cdf->SetPath(SCPath(sysPath, 4), 0, 0));
    cdf->SetCreationTemplate(3, 0xBB01, f.app.GetSecurityReferences());
    SCPkcs15PinPolicy user;
    SCPkcs15PinPolicy so;

    // The user PIN comes first in the argument list, but the card log checked below shows the SO
    // PIN being set first.
    ASSERT_EQ(f.app.InitPins("1234", &user, "87654321", &so), SC_OK);

    const auto &created = f.attached.card.created;
    // Fatal, because the entries are indexed below: the application DF, then 5000, then 6000.
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].id, 0x5015);
    EXPECT_EQ(DirBytes(created[0].name.begin(), created[0].name.end()), DirBytes(PKCS15_AID, PKCS15_AID + 12));
    EXPECT_EQ(created[0].access, 0x80000021u);
    EXPECT_EQ(created[1].id, 0x5000);  // once, for the four user files below it
    EXPECT_EQ(created[1].name, "USER DIR");
    EXPECT_EQ(created[1].access, 0x80000025u);
    EXPECT_EQ(created[2].id, 0x6000);
    EXPECT_EQ(created[2].name, "SYS DIR");
    EXPECT_EQ(created[2].access, 0x80000021u);

    // SO PIN first, then the user PIN: a preparation and the setting each.
    const auto &pins = f.attached.card.pins;
    // Entries 0 and 1 belong to the SO PIN, 2 and 3 to the user PIN.
    ASSERT_EQ(pins.size(), 4u);
    EXPECT_EQ(pins[0].reference, 0x02);
    EXPECT_TRUE(pins[0].prepare);
    EXPECT_EQ(text(pins[1].value), "87654321");
    EXPECT_EQ(pins[3].reference, 0x81);
    EXPECT_EQ(text(pins[3].value), "1234");
    EXPECT_EQ(f.app.VerifiedPins().GetCount(), 2);

    const Path app{0x3F00, 0x5015};
    for (std::uint16_t id : {0x5031, 0x5032, 0x5200}) {
        Path path = app;
        path.push_back(id);
        // Checked apart from the parse, since file() returns empty bytes for a missing file as
        // well.
        EXPECT_TRUE(f.model.files.count(path)) << std::hex << id;
        EXPECT_TRUE(opensslParses(f.file(path))) << std::hex << id;
    }
    const json info = pyDecode("TokenInfo", f.file({0x3F00, 0x5015, 0x5032}));
    EXPECT_EQ(info["label"], "Karta");
    // The AODF holds both PINs, initialised, with their references.
    DirBytes aodf = f.file({0x3F00, 0x5015, 0x5200});
    std::vector<json> records;
    // Walks the concatenated records and stops at the first byte that is not a SEQUENCE tag. Only
    // short lengths and the 0x81 form are handled: 30 2A is a 44-byte record, 30 81 90 one of 3 +
    // 144 = 147 bytes. A record's content may therefore have at most 255 bytes.
    for (std::size_t at = 0; at + 2 <= aodf.size() && aodf[at] == 0x30;) {
        std::size_t length = aodf[at + 1];
        std::size_t header = 2;
        if (length == 0x81) {
            length = aodf[at + 2];
            header = 3;
        }
        records.push_back(pyDecode("AuthenticationObject",
                                   DirBytes(aodf.begin() + static_cast<long>(at),
                                            aodf.begin() + static_cast<long>(at + header + length))));
        at += header + length;
    }
    ASSERT_EQ(records.size(), 2u);
    for (const json &record : records) {
        const json &flags = record["typeAttributes"]["pinFlags"];
        EXPECT_NE(std::find(flags.begin(), flags.end(), "initialized"), flags.end()) << record.dump();
    }
    // The file lists the user PIN first, the reverse of the order in which the PINs were set.
    EXPECT_EQ(records[0]["typeAttributes"]["pinReference"], 0x81);
    EXPECT_EQ(records[1]["typeAttributes"]["pinReference"], 0x02);
    // Empty directory files are written as empty files.
    EXPECT_TRUE(f.model.files.count({0x3F00, 0x5015, 0x5000, 0x5300}));
    EXPECT_TRUE(f.model.files.count({0x3F00, 0x5015, 0x6000, 0x5600}));
}

TEST(Pkcs15AppInitPins, SoPinAnswers)
{
    struct Case {
        const char *name;
        ScStatus answer;
        std::uint32_t options;
        ScStatus result;
        bool soVerified;
    } cases[] = {
        {"already initialised: verified", SC_E_PIN_ALREADY_INITIALIZED, 0, SC_OK, true},
        {"already initialised is an error with 0x10000", SC_E_PIN_ALREADY_INITIALIZED, SC_PKCS15_POLICY_STRICT,
         SC_E_PIN_ALREADY_INITIALIZED, false},
        {"another failure", static_cast<ScStatus>(0xE0016A80), 0, static_cast<ScStatus>(0xE0016A80), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InitFixture f;
        // Has to be in place before InitPins, which takes the card's answer to the SO PIN from
        // here.
        f.attached.card.pinAnswers = {c.answer};
        SCPkcs15PinPolicy so;
        so.pin.flags = c.options;
        // Starts before the call so that the message of a failing row is captured.
        cardtest::TraceCapture trace;
        EXPECT_EQ(f.app.InitPins(nullptr, nullptr, "87654321", &so), c.result);
        bool verified = false;
        // Only a verification against reference 0x02 that carried a value counts.
        for (const auto &v : f.attached.card.verified)
            verified = verified || (v.first == 0x02 && !v.second.empty());
        EXPECT_EQ(verified, c.soVerified);
        if (c.result != SC_OK) {
            // The text takes 45 bytes in UTF-8, as two of its letters need two bytes each; with
            // eight hex digits and the terminator that makes 54 of the 64.
            char line[64];
            std::snprintf(line, sizeof(line), "Inicjalizacja PINu SO: błąd inicjalizacji: %08x",
                          static_cast<unsigned>(c.result));
            EXPECT_NE(trace.text().find(line), std::string::npos);
        }
    }
}

TEST(Pkcs15AppInitPins, WithoutSoPolicyOnlyTheUserPinIsSet)
{
    InitFixture f;
    SCPkcs15PinPolicy user;
    // The SO PIN value is given but its policy is null, and the policy decides: no PIN command may
    // carry another reference than the user PIN's.
    ASSERT_EQ(f.app.InitPins("1234", &user, "87654321", nullptr), SC_OK);
    for (const auto &pin : f.attached.card.pins)
        EXPECT_EQ(pin.reference, 0x81);
    // An existing application DF is not created again.
    InitFixture g;
    // Marks the application DF as present before InitPins runs, so the first directory created
    // must be 5000.
    g.model.dirs[{0x3F00, 0x5015}] = true;
    ASSERT_EQ(g.app.InitPins("1234", &user, nullptr, nullptr), SC_OK);
    ASSERT_FALSE(g.attached.card.created.empty());
    EXPECT_EQ(g.attached.card.created[0].id, 0x5000);
}

}  // namespace

namespace {

TEST(Pkcs15AppInitPins, RefusedWritesDoNotStopTheOtherFiles)
{
    // The row with 0x9000 is the control: the same call with nothing refused has to succeed.
    struct Case {
        std::uint16_t sw;
        bool fails;
    } cases[] = {{0x6A84, true}, {0x6A82, true}, {0x6982, true}, {0x9000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sw);
        InitFixture f(0xFF);
        f.model.refuseUpdate = c.sw;
        const ScStatus result = f.app.InitPins(nullptr, nullptr, nullptr, nullptr);
        // Compares only success with failure, so which status word comes back is left open.
        EXPECT_EQ(result != SC_OK, c.fails);
        // Every file of the structure was still created.
        for (const Path &path : {Path{0x3F00, 0x5015, 0x5031}, Path{0x3F00, 0x5015, 0x5032},
                                 Path{0x3F00, 0x5015, 0x5200}, Path{0x3F00, 0x5015, 0x5000, 0x5700}})
            EXPECT_TRUE(f.model.files.count(path));
    }
}

}  // namespace
