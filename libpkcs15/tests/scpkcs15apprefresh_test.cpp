// Loading the application: the profile and read-only decision by the DIR
// record's DDO and the TokenInfo flags, the file paths, a refresh of a
// loaded application, missing files; the security references read from the
// PIN objects and EF(TokenInfo) and written back into seInfo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/asnpkcs15secenvinfo.h"
#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15secinfo.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15_iso_app.h"

namespace {

using nlohmann::json;
using orvalis::test::toHex;
using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::IsoApp;
using pkcs15test::pinRecord;
using pkcs15test::pyEncode;
using pkcs15test::readAll;
using pkcs15test::tokenInfo;

constexpr std::uint32_t kBothBits = SC_PKCS15_APP_MODIFIABLE | SC_PKCS15_APP_OWN_PROFILE;

Bytes userPin()
{
    return pinRecord("PIN", "01", {{"pinReference", 1}});
}

// A DIR record of DF 3F00 5015 with the DDO `ddo` (null: none).
void setDir(ASNPkcs15DIRRecord &record, const json &ddo)
{
    json values = {{"aid", "a000000063504b43532d3135"}, {"path", "3f005015"}};
    if (!ddo.is_null())
        values["ddo"] = ddo;
    ASNPkcs15DIRRecord read;
    ASSERT_GT(readAll(read, pyEncode("DIRRecord", values)), 0);
    record = read;
}

std::vector<std::uint16_t> idsOf(const SCPath &path)
{
    return std::vector<std::uint16_t>(path.GetIds(), path.GetIds() + path.GetCount());
}

TEST(Pkcs15Refresh, ProfileAndReadOnlyByTheDdoAndTheTokenFlags)
{
    struct Case {
        const char *oid;  // null: no DDO
        bool readonly;
        std::uint32_t bits;
    } cases[] = {
        {nullptr, false, 0},
        {"1.3.6.1.4.1.32473.2.7.3.1", false, kBothBits},
        {"1.3.6.1.4.1.32473.2.7.3.1", true, SC_PKCS15_APP_OWN_PROFILE},
        {"1.3.6.1.4.1.32473.2.7.1", false, kBothBits},
        {"1.3.6.1.4.1.32473.2.7.2", false, kBothBits},
        {"1.3.6.1.4.1.32473.2.7.3", false, kBothBits},
        {"1.3.6.1.4.1.32473.2.7.4", false, kBothBits},
        {"1.3.6.1.4.1.32473.2.7.5", true, SC_PKCS15_APP_OWN_PROFILE},
        {"1.3.6.1.4.1.32473.2.5.1", false, kBothBits},
        // Further arcs, or a near neighbour, are another profile.
        {"1.3.6.1.4.1.32473.2.7.3.2", false, 0},
        {"1.3.6.1.4.1.32473.2.7.6", false, 0},
        {"1.3.6.1.4.1.32473.2.7", false, 0},
    };
    for (const Case &c : cases) {
        const std::string what = c.oid != nullptr ? c.oid : "no DDO";
        json flags = c.readonly ? json::array({"readonly"}) : json::array();
        IsoApp card(userPin(), tokenInfo({{"tokenflags", flags}}));
        setDir(card.dir, c.oid != nullptr ? json{{"oid", c.oid}} : json());
        ASSERT_EQ(card.app.Refresh(false), SC_OK) << what;
        EXPECT_EQ(card.app.GetState() & (kBothBits | SC_PKCS15_APP_LOADED | SC_PKCS15_APP_PATHS_SET),
                  c.bits | SC_PKCS15_APP_LOADED | SC_PKCS15_APP_PATHS_SET)
            << what;
        EXPECT_EQ(card.app.IsOwnProfile(), (c.bits & SC_PKCS15_APP_OWN_PROFILE) != 0) << what;
        if (c.oid != nullptr) {
            EXPECT_EQ(IsOwnProfileOid(ASNobjectId(c.oid)), (c.bits & SC_PKCS15_APP_OWN_PROFILE) != 0) << what;
        }
        // Without a DDO the files are 5032 and 5031 below the application DF.
        EXPECT_EQ(idsOf(card.app.TokenInfo().GetPath()), (std::vector<std::uint16_t>{0x5032})) << what;
        EXPECT_EQ(idsOf(card.app.Odf().GetPath()), (std::vector<std::uint16_t>{0x5031})) << what;
    }
}

TEST(Pkcs15Refresh, ALoadedApplicationIsNotReadAgainUnlessForced)
{
    IsoApp card(userPin());
    ASNPkcs15DIRRecord &dir = card.dir;
    SCPkcs15App alone(nullptr, &dir);
    EXPECT_EQ(alone.Refresh(true), SC_E_BAD_USAGE);
    SCPkcs15App noDir(card.connection.card, nullptr);
    EXPECT_EQ(noDir.Refresh(true), SC_E_BAD_USAGE);

    // The serial number loads the application first.
    std::uint8_t serial[8] = {};
    EXPECT_EQ(card.app.GetSerialNumber(serial, 4), -5);
    EXPECT_NE(card.app.GetState() & SC_PKCS15_APP_LOADED, 0u);
    EXPECT_EQ(card.app.GetSerialNumber(serial, sizeof serial), 5);
    EXPECT_EQ(toHex(serial, 5), "0102030405");
    EXPECT_EQ(card.app.DirectoryFiles(0xA8).GetCount(), 1);

    card.recorder.commands.clear();
    EXPECT_EQ(card.app.Refresh(false), SC_OK);
    EXPECT_TRUE(card.recorder.commands.empty());
    EXPECT_EQ(card.app.Refresh(true), SC_OK);
    EXPECT_FALSE(card.recorder.commands.empty());
    EXPECT_NE(card.app.GetState() & SC_PKCS15_APP_LOADED, 0u);

    // A null label leaves both the DIR record and EF(TokenInfo) without one.
    EXPECT_EQ(card.app.SetLabel("Nowa", -1), SC_OK);
    std::uint8_t label[8] = {};
    EXPECT_EQ(card.app.GetLabel(label, sizeof label), 4);
    EXPECT_TRUE(card.dir.wasLabel);
    EXPECT_NE(card.app.TokenInfo().GetState() & SC_PKCS15_STATE_MODIFIED, 0u);
    EXPECT_EQ(card.app.SetLabel(nullptr, 0), SC_OK);
    EXPECT_EQ(card.app.GetLabel(label, sizeof label), 0);
    EXPECT_FALSE(card.dir.wasLabel);
}

TEST(Pkcs15Refresh, PathsFromTheDdoAndMissingFiles)
{
    {
        // EF(TokenInfo) and EF(ODF) where the DDO says.
        IsoApp card(userPin(), tokenInfo({{"label", "Przeniesiona"}}));
        card.model.addTransparentFile(0x4F32, tokenInfo({{"label", "Z DDO"}}));
        card.model.addTransparentFile(0x4F31, pkcs15test::odfRecord("authObjects", "3f0050154401"));
        const unsigned short tokenInfoId = 0x4F32, odfId = 0x4F31;
        ASSERT_TRUE(card.dir.ddo.tokenInfoPath.setFileIds(&tokenInfoId, 1));
        ASSERT_TRUE(card.dir.ddo.odfPath.setFileIds(&odfId, 1));
        card.dir.ddo.wasTokenInfoPath = card.dir.ddo.wasOdfPath = card.dir.wasDdo = true;
        ASSERT_EQ(card.app.Refresh(true), SC_OK);
        std::uint8_t label[16] = {};
        ASSERT_EQ(card.app.GetLabel(label, sizeof label), 5);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(label), 5), "Z DDO");
        EXPECT_EQ(idsOf(card.app.Odf().GetPath()), (std::vector<std::uint16_t>{0x4F31}));
        EXPECT_EQ(card.app.GetState() & kBothBits, 0u);
    }
    {
        // No EF(TokenInfo): the read failure is the result.
        IsoApp card(userPin());
        const unsigned short missing = 0x4F33;
        ASSERT_TRUE(card.dir.ddo.tokenInfoPath.setFileIds(&missing, 1));
        card.dir.ddo.wasTokenInfoPath = card.dir.wasDdo = true;
        EXPECT_EQ(card.app.Refresh(true), SC_E_FILE_NOT_FOUND);
        EXPECT_EQ(card.app.GetState() & SC_PKCS15_APP_LOADED, 0u);
    }
    {
        // No EF(ODF): the application is usable, not loaded, its lists empty.
        IsoApp card(userPin());
        const unsigned short missing = 0x4F31;
        ASSERT_TRUE(card.dir.ddo.odfPath.setFileIds(&missing, 1));
        card.dir.ddo.wasOdfPath = card.dir.wasDdo = true;
        EXPECT_EQ(card.app.Refresh(true), SC_OK);
        EXPECT_EQ(card.app.GetState() & SC_PKCS15_APP_LOADED, 0u);
        EXPECT_NE(card.app.GetState() & SC_PKCS15_APP_PATHS_SET, 0u);
        EXPECT_EQ(card.app.DirectoryFiles(0xA8).GetCount(), 0);
    }
}

// ---------------------------------------------------------------- security references

const char *kArc = "1.3.6.1.4.1.32473.2.9.";

json se(int number, const std::string &owner)
{
    return {{"se", number}, {"owner", std::string(kArc) + owner}};
}

json algorithm(int algorithm, const std::string &parameters, json algRef = json())
{
    json entry = {{"reference", 1},
                  {"algorithm", algorithm},
                  {"parameters", parameters},
                  {"supportedOperations", json::array({"compute-checksum"})}};
    if (!algRef.is_null())
        entry["algRef"] = algRef;
    return entry;
}

// X9.42 domain parameters p 23, g 5, q 11, and PKCS #3 parameters p 23, g 5 (with a privateValueLength).
const std::string kX942 = "300902011702010502010b";
const std::string kPkcs3 = "3006020117020105";
std::string pkcs3With(const std::string &lengthDer)
{
    const int size = 6 + static_cast<int>(lengthDer.size() / 2);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "30%02x", size);
    return prefix + kPkcs3.substr(4) + lengthDer;
}

void readInto(SCCardProfile &refs, const json &extra, bool classic = false)
{
    ASNPkcs15TokenInfo record;
    ASSERT_GT(readAll(record, tokenInfo(extra)), 0);
    EXPECT_TRUE(ReadSecurityInfoFromTokenInfo(refs, record, classic));
}

TEST(Pkcs15SecurityReferences, SeInfoEntriesIntoTheirSlots)
{
    SCCardProfile refs;
    readInto(refs, {{"seInfo",
                     json::array({se(3, "4.1"), se(5, "4.1"), se(256, "4.2"), se(7, "3.1"), se(9, "1.1"), se(4, "4.9"),
                      se(6, "5.1.1"), se(8, "5.1.1"), se(2, "5.3.1"), se(1, "4.7"), {{"se", 12}}})}});
    EXPECT_EQ(refs.GetRef(SC_PD_SO_OR_SYS_KEY), 5);  // .2.9.4.1: the later entry
    EXPECT_EQ(refs.GetRef(SC_PD_SO_SYS_KEY_OR_USER), SC_PD_UNUSED);  // se 256 ignored
    EXPECT_EQ(refs.GetSysKeyRef(), 7);
    EXPECT_EQ(refs.GetFlag21(), 9);
    EXPECT_EQ(refs.GetRef(SC_PD_SYS_KEY_OR_USER), 4);
    EXPECT_EQ(refs.GetRef(22), 6);  // the first X9.42 SE before the PKCS #3 one
    for (int position : {2, 3, 4, 5, 6, 8, 9, 10, 11, 12})
        EXPECT_EQ(refs.GetRef(position), SC_PD_UNUSED) << position;

    SCCardProfile pkcs3Only;
    readInto(pkcs3Only, {{"seInfo", json::array({se(2, "5.3.1")})}});
    EXPECT_EQ(pkcs3Only.GetRef(22), 2);
}

TEST(Pkcs15SecurityReferences, DiffieHellmanParameters)
{
    struct Case {
        const char *what;
        json seInfo;
        json algorithms;
        std::uint8_t dhSlot;
        const char *second;  // the q or bound buffer; null: nothing stored
    } cases[] = {
        {"X9.42 without algRef", json::array({se(6, "5.1.1")}), json::array({algorithm(49, kX942)}), 0, "0b"},
        {"X9.42 with algRef 4", json::array({se(6, "5.1.1")}), json::array({algorithm(49, kX942, 4)}), 4, "0b"},
        {"X9.42 algRef 300", json::array({se(6, "5.1.1")}), json::array({algorithm(49, kX942, 300)}), 6, nullptr},
        {"X9.42 without its SE", json::array({se(2, "5.3.1")}), json::array({algorithm(49, kX942)}), 2, nullptr},
        {"PKCS #3, 160 bits", json::array({se(2, "5.3.1")}), json::array({algorithm(33, kPkcs3)}), 0, "ffffffffffffffffffffffffffffffffffffffff"},
        {"PKCS #3, 161 bits",
         json::array({se(2, "5.3.1")}),
         json::array({algorithm(33, pkcs3With("0202" "00a1"))}),
         0,
         "01ffffffffffffffffffffffffffffffffffffffff"},
        {"PKCS #3, 8192 bits skipped", json::array({se(2, "5.3.1")}), json::array({algorithm(33, pkcs3With("02022000"))}), 2, nullptr},
        {"PKCS #3 with an algRef", json::array({se(2, "5.3.1")}), json::array({algorithm(33, kPkcs3, 1)}), 2, nullptr},
        {"a later X9.42 entry replaces PKCS #3",
         json::array({se(2, "5.3.1"), se(6, "5.1.1")}),
         json::array({algorithm(33, kPkcs3), algorithm(49, kX942, 3)}),
         3,
         "0b"},
        {"unparsable parameters", json::array({se(6, "5.1.1")}), json::array({algorithm(49, "0500")}), 6, nullptr},
    };
    for (const Case &c : cases) {
        SCCardProfile refs;
        readInto(refs, {{"seInfo", c.seInfo}, {"supportedAlgorithms", c.algorithms}});
        EXPECT_EQ(refs.GetRef(22), c.dhSlot) << c.what;
        const SCSecretBytes &second = refs.GetByteString(1);
        if (c.second == nullptr) {
            EXPECT_EQ(second.Length(), 0u) << c.what;
            continue;
        }
        EXPECT_EQ(toHex(second.Data(), second.Length()), c.second) << c.what;
        EXPECT_EQ(toHex(refs.GetByteString(0).Data(), refs.GetByteString(0).Length()), "17") << c.what;
        EXPECT_EQ(toHex(refs.GetByteString(2).Data(), refs.GetByteString(2).Length()), "05") << c.what;
    }
}

TEST(Pkcs15SecurityReferences, ClassIcDerivedReferenceFillsTheUnsetSlots)
{
    // The sixth application has only the base presets: both slots become .2.9.4.1's 1F.
    SCCardProfile sixth;
    EXPECT_FALSE(SetSecurityReferencesForCardType(SC_CARD_TYPE_CLASSIC, sixth, 5));
    readInto(sixth, json::object(), true);
    EXPECT_EQ(sixth.GetRef(SC_PD_SYS_KEY_OR_USER), 0x1F);
    EXPECT_EQ(sixth.GetRef(SC_PD_SO_OR_USER), 0x1F);
    // Presets and seInfo win over the derived reference.
    SCCardProfile main;
    SetSecurityReferencesForCardType(SC_CARD_TYPE_CLASSIC, main, -1);
    readInto(main, {{"seInfo", json::array({se(0x21, "4.8")})}}, true);
    EXPECT_EQ(main.GetRef(SC_PD_SYS_KEY_OR_USER), 0x0E);
    EXPECT_EQ(main.GetRef(SC_PD_SO_OR_USER), 0x21);
    // Not a ClassIC card: left unset.
    SCCardProfile other;
    SetSecurityReferencesForCardType(SC_CARD_TYPE_CLASSIC, other, 5);
    readInto(other, json::object(), false);
    EXPECT_EQ(other.GetRef(SC_PD_SYS_KEY_OR_USER), SC_PD_UNUSED);

    struct Derived {
        std::uint8_t so, user, system, first, second, soOrUser, systemOrUser, expected;
    } rows[] = {
        {0xFF, 0x02, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x10}, {0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
        {0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x30, 0x02}, {0xFF, 0xFF, 0x10, 0xFF, 0xFF, 0xFF, 0x30, 0x10},
        {0xFF, 0x02, 0x10, 0xFF, 0xFF, 0xFF, 0x30, 0x30}, {0x01, 0x02, 0xFF, 0xFF, 0xFF, 0x31, 0xFF, 0x31},
        {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x31, 0xFF, 0x01}, {0x01, 0x02, 0x10, 0x1F, 0x32, 0xFF, 0xFF, 0x32},
        {0x01, 0xFF, 0x10, 0x1F, 0x32, 0xFF, 0xFF, 0x1F}, {0x01, 0x02, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x01},
    };
    for (const Derived &d : rows) {
        SCCardProfile refs;
        refs.SetRef(SC_PD_SO_PIN, d.so);
        refs.SetRef(SC_PD_USER_PIN, d.user);
        refs.SetRef(SC_PD_SYS_KEY, d.system);
        refs.SetRef(SC_PD_SO_OR_SYS_KEY, d.first);
        refs.SetRef(SC_PD_SO_SYS_KEY_OR_USER, d.second);
        refs.SetRef(SC_PD_SO_OR_USER, d.soOrUser);
        refs.SetRef(SC_PD_SYS_KEY_OR_USER, d.systemOrUser);
        EXPECT_EQ(refs.GetDerivedReference(), d.expected)
            << int(d.so) << " " << int(d.user) << " " << int(d.system) << " " << int(d.systemOrUser);
    }
}

TEST(Pkcs15SecurityReferences, PinReferencesFromTheAuthenticationObjects)
{
    // User PIN 01 protected by PUK 03; SO PIN 02 (found through the user
    // PIN's authId, without the soPin flag) protected by its PUK 04.
    IsoApp card(cat({pinRecord("PIN", "01", {{"pinReference", 0x11}}, "02"),
                        pinRecord("PUK", "02", {{"pinFlags", {"unblockingPin"}}, {"pinReference", 0x13}}),
                        pinRecord("Admin", "02", {{"pinReference", 0x12}}, "04"),
                        pinRecord("Admin PUK", "04", {{"pinFlags", {"unblockingPin"}}, {"pinReference", 0x14}})}),
                tokenInfo({{"seInfo", json::array({se(0x0A, "3.4")})}}));
    card.pin(0);
    SCCardProfile &refs = *card.app.GetSecurityReferences();
    EXPECT_EQ(refs.GetUserPinRef(), 0x11);
    EXPECT_EQ(refs.GetPin4Ref(), 0x13);
    EXPECT_EQ(refs.GetSoPinRef(), 0x12);
    EXPECT_EQ(refs.GetPin3Ref(), 0x14);
    EXPECT_EQ(refs.GetRef10(), 0x0A);
    // Handed to EF(TokenInfo) and EF(ODF) for the files they create.
    ASSERT_NE(card.app.TokenInfo().GetCreationTemplate(), nullptr);
    EXPECT_EQ(card.app.TokenInfo().GetCreationTemplate()->GetRef10(), 0x0A);
    ASSERT_NE(card.app.Odf().GetCreationTemplate(), nullptr);
    EXPECT_EQ(card.app.Odf().GetCreationTemplate()->GetUserPinRef(), 0x11);
}

TEST(Pkcs15SecurityReferences, WrittenBackIntoSeInfo)
{
    IsoApp card(userPin());
    card.pin(0);
    SCCardProfile refs;
    refs.SetRef(SC_PD_REF10, 0x0C);
    refs.SetRef(SC_PD_SO_OR_SYS_KEY, 0x05);  // only a ClassIC card writes it
    refs.SetRef(22, 0x07);
    const std::uint8_t p = 0x17, q = 0x0B, g = 0x05;
    ASSERT_TRUE(refs.SetByteStrings(&p, 1, &q, 1, &g, 1));
    ASNPkcs15TokenInfo record;
    ASSERT_GT(readAll(record, tokenInfo({{"seInfo", json::array({se(3, "3.4")})}})), 0);
    EXPECT_TRUE(card.app.WriteSecurityInfo(record, refs));
    ASSERT_EQ(record.seInfo.GetCount(), 3);
    std::vector<std::string> written;
    for (ListPosition at = record.seInfo.GetHeadPosition(); at != nullptr;) {
        ASNPkcs15SecEnvInfo *entry = record.seInfo.GetNext(at);
        std::string owner;
        entry->owner.toText(owner);
        written.push_back(owner + "=" + std::to_string(scPkcs15ReadInteger(entry->se, 0)));
    }
    EXPECT_EQ(written, (std::vector<std::string>{"1.3.6.1.4.1.32473.2.9.3.4=12", "1.3.6.1.4.1.32473.2.9.5.1.1=7",
                                                 "1.3.6.1.4.1.32473.2.9.5.3.1=7"}));
    // Read back, the slots are the same.
    SCCardProfile back;
    EXPECT_TRUE(ReadSecurityInfoFromTokenInfo(back, record, false));
    EXPECT_EQ(back.GetRef10(), 0x0C);
    EXPECT_EQ(back.GetRef(22), 0x07);
}

TEST(Pkcs15SecurityReferences, BoundedIntegerReader)
{
    struct Case {
        const char *der;
        std::int64_t bound;
        std::int64_t expected;
    } cases[] = {
        {"020100", 255, 0},          {"020200ff", 255, 255},           {"02020100", 255, -1},
        {"0201ff", 255, -1},         {"02020100", 0, 256},            {"0209010000000000000000", 0, -1},
        {"020900ffffffffffffffff", 0, -1}, {"0208ffffffffffffff00", 0, -256},
    };
    for (const Case &c : cases) {
        ASNinteger value;
        ASSERT_GT(readAll(value, orvalis::test::fromHex(c.der)), 0) << c.der;
        EXPECT_EQ(scPkcs15ReadInteger(value, c.bound), c.expected) << c.der;
    }
}

}  // namespace
