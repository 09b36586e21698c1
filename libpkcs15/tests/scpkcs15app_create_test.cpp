// New application structures: EF(TokenInfo), EF(ODF), the directory files
// with their paths and access words, the PIN objects by card type and
// references, read back by the independent PKCS#15 reader; a PIN object
// for an application without AODF gets a listed file of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libutils/src/memfile.h"
#include "pkcs15_dir_card.h"
#include "pkcs15test.h"

namespace {

using nlohmann::json;
using pkcs15test::DirBytes;
using pkcs15test::DirCardModel;
using pkcs15test::DirTestCard;
using pkcs15test::opensslParses;
using pkcs15test::pyDecode;
using pkcs15test::securityRefs;
using pkcs15test::toHex;

// Encode returns the number of octets written, or zero or less on failure. A failure is recorded
// by EXPECT_GT and gives an empty result, so the caller's next comparison fails too and the memory
// file isn't read.
DirBytes encoded(SCPkcs15PathObjectInfo &object)
{
    MemFile out;
    const ScStatus n = object.Encode(out);
    EXPECT_GT(n, 0);
    return n > 0 ? DirBytes(out.GetPointer(0), out.GetPointer(0) + n) : DirBytes{};
}

// Each file identifier becomes four hex digits with the high octet first, so 3F00, 5015, 5200
// reads "3f0050155200". An object without an absolute path gives "-", which can't be mistaken for
// a real path.
std::string pathHex(SCPkcs15PathObjectInfo &object)
{
    SCPath path;
    if (!object.GetAbsolutePath(path))
        return "-";
    std::string out;
    for (std::uint16_t i = 0; i < path.GetCount(); ++i) {
        const std::uint16_t id = path.GetIds()[i];
        out += toHex(DirBytes{static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)});
    }
    return out;
}

// The records of an EF(ODF) image, each read by the independent reader.
json odfJson(const DirBytes &image)
{
    json out = json::array();
    std::size_t at = 0;
    // Directory files may be filled up after their last record, so a tag of 00 or FF ends the
    // walk. An image of eight zero octets therefore reads as an empty list.
    while (at + 2 <= image.size() && image[at] != 0x00 && image[at] != 0xFF) {
        std::size_t length = image[at + 1];
        std::size_t header = 2;
        // Records of 128 to 255 octets use the long form: A8 81 90 means 144 octets of content
        // after a header of three. Shorter ones have their length in the second octet.
        if (length == 0x81 && at + 3 <= image.size()) {
            length = image[at + 2];
            header = 3;
        }
        // A record claiming more than the image holds is cut at the end of the image and left for
        // the decoder to judge. `at` then moves past the end, which stops the loop.
        const DirBytes record(image.begin() + static_cast<long>(at),
                              image.begin() + static_cast<long>(std::min(image.size(), at + header + length)));
        out.push_back(pyDecode("ODFRecord", record));
        at += header + length;
    }
    return out;
}

// `app` keeps pointers to `attached.card` and `dir`, and `attached` is built on `model`, so the
// order of the members matters: each is constructed before, and destroyed after, the ones that use
// it.
struct StructureFixture {
    explicit StructureFixture(std::uint32_t type, std::uint32_t flags = 0)
    {
        // This body runs after `app` has been constructed, so the application can see the card
        // type and flags only in calls made later, such as CreateStructure.
        attached.card.type = type;
        attached.card.extraFlags = flags;
        const unsigned short path[] = {0x3F00, 0x5015};
        dir.setPkcs15(path, 2, "Aplikacja");
    }
    std::vector<json> pins()
    {
        // Needs an AODF: GetHead() is dereferenced without a check, so tests assert that it isn't
        // null before calling this. GetNext moves `at` on to the next record, and null ends the
        // loop.
        std::vector<json> out;
        SCPkcs15PathObjectInfo *aodf = app.DirectoryFiles(0xA8).GetHead();
        for (ListPosition at = aodf->GetRecordList()->GetHeadPosition(); at != nullptr;) {
            std::vector<std::uint8_t> der;
            EXPECT_GT(aodf->GetRecordList()->GetNext(at)->encode(der), 0);
            out.push_back(pyDecode("AuthenticationObject", der));
        }
        return out;
    }
    DirCardModel model;
    cardtest::AttachedCard<DirTestCard> attached{model.model};
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{&attached.card, &dir};
};

TEST(Pkcs15AppCreate, StructureByCardTypeAndReferences)
{
    // `authIds` and `protectors` run parallel to `labels`, one entry per PIN object in file order.
    // A protector is the authId of the object guarding this one: on the ClassIC card the user PIN
    // "01" is guarded by the PUK "0e". An empty string stands for no protector.
    struct Case {
        const char *name;
        std::uint32_t type;
        std::uint32_t flags;
        SCCardProfile profile;
        std::string aodfPath;
        std::uint64_t aodfAccess;
        int dirFiles;  // directory-file objects besides the AODF
        std::vector<std::string> labels;
        // The first argument of securityRefs is the administrator PIN's reference, with 0xFF for
        // none, and the second is the user PIN's. References from 0x80 up are local to the
        // application DF, lower ones are global.
        std::vector<std::string> authIds, protectors;
    } cases[] = {
        {"SetCOS, user PIN only", SC_CARD_TYPE_SETCOS441, 0, securityRefs(0xFF, 0x81, 0xFF), "3f0050155200", 0xB001,
         4, {"PIN użytkownika"}, {"01"}, {""}},
        {"ClassIC with a PUK and no administrator", SC_CARD_TYPE_CLASSIC, 0, securityRefs(0xFF, 0x02, 0x12),
         "3f00501550005200", 0x88B1, 4, {"PIN użytkownika", "Kod PUK użytkownika"}, {"01", "0e"}, {"0e", ""}},
        {"administrator PIN local to the DF", SC_CARD_TYPE_IAS_ECC, 0, securityRefs(0x81, 0x02, 0x12), "3f0050155200",
         0xBB01, 4, {"PIN użytkownika", "PIN administratora"}, {"01", "02"}, {"02", ""}},
        {"fixed structure", SC_CARD_TYPE_SETCOS441, 0x10000, securityRefs(0xFF, 0x81, 0xFF), "3f0050155200", 0xB001, 0,
         {"PIN użytkownika"}, {"01"}, {""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StructureFixture f(c.type, c.flags);
        ASSERT_EQ(f.app.CreateStructure("Moja karta", c.profile), SC_OK);

        const json odf = odfJson(encoded(f.app.Odf()));
        // With the fixed structure the directory files lie directly in the application DF, as in
        // 3f0050155300; otherwise they go into a DF 5000 below it, as in 3f00501550005300. The
        // AODF doesn't follow this rule, so its path is given in each row.
        const std::string under = c.flags != 0 ? "3f005015" : "3f0050155000";
        // The array comparison also fixes the order of the records: the AODF comes first, then
        // private keys, public keys, certificates and data objects.
        EXPECT_EQ(odf, (json::array({{{"authObjects", {{"path", c.aodfPath}}}},
                                     {{"privateKeys", {{"path", under + "5300"}}}},
                                     {{"publicKeys", {{"path", under + "5400"}}}},
                                     {{"certificates", {{"path", under + "5600"}}}},
                                     {{"dataObjects", {{"path", under + "5700"}}}}})));
        const DirBytes tokenInfo = encoded(f.app.TokenInfo());
        EXPECT_TRUE(opensslParses(tokenInfo));
        const json info = pyDecode("TokenInfo", tokenInfo);
        EXPECT_EQ(info["label"], "Moja karta");
        EXPECT_EQ(info["manufacturerID"], "Quenzel Sp. z o.o.");
        EXPECT_EQ(info["serialNumber"], "12345678");
        EXPECT_EQ(info["version"], 0);

        SCPkcs15PathObjectInfo *aodf = f.app.DirectoryFiles(0xA8).GetHead();
        ASSERT_NE(aodf, nullptr);
        EXPECT_EQ(pathHex(*aodf), c.aodfPath);
        EXPECT_EQ(aodf->GetAccessFlags(), c.aodfAccess);
        // Comparing the masked value with the whole mask demands both bits; a test for nonzero
        // would pass with just one of them set.
        EXPECT_EQ(aodf->GetState() & 0xC000u, 0xC000u);
        int others = 0;
        // The context tags EF(ODF) uses for private keys, public keys, certificates and data
        // objects; A8, the PIN objects, was checked above.
        for (std::uint8_t tag : {0xA0, 0xA1, 0xA4, 0xA7}) {
            for (ListPosition at = f.app.DirectoryFiles(tag).GetHeadPosition(); at != nullptr; ++others) {
                SCPkcs15PathObjectInfo *file = f.app.DirectoryFiles(tag).GetNext(at);
                EXPECT_EQ(file->GetAccessFlags(), 0x88B1u);
                EXPECT_EQ(file->GetState() & 0xC000u, 0xC000u);
            }
        }
        // Zero for the fixed structure, even though EF(ODF) still lists the four paths there: the
        // records name the files, but the application holds no objects for them.
        EXPECT_EQ(others, c.dirFiles);
        // The access word of EF(ODF) depends on whether the profile has an administrator PIN, not
        // on the card type.
        EXPECT_EQ(f.app.Odf().GetAccessFlags(), c.profile.GetSoPinRef() == 0xFF ? 0xB001u : 0xBB01u);
        // After CreateStructure the new EF(ODF) must still be marked as modified.
        EXPECT_NE(f.app.Odf().GetState() & SC_PKCS15_STATE_MODIFIED, 0u);

        const std::vector<json> pins = f.pins();
        // An assertion rather than an expectation, because the loop below uses the same index into
        // the expected lists.
        ASSERT_EQ(pins.size(), c.labels.size());
        for (std::size_t i = 0; i < pins.size(); ++i) {
            const json &pin = pins[i];
            EXPECT_EQ(pin["commonObjectAttributes"]["label"], c.labels[i]);
            EXPECT_EQ(pin["commonObjectAttributes"]["flags"], json::array({"private"}));
            EXPECT_EQ(pin["classAttributes"]["authId"], c.authIds[i]);
            // A missing authId reads as an empty string, which is how the table writes an
            // unprotected object.
            EXPECT_EQ(pin["commonObjectAttributes"].value("authId", ""), c.protectors[i]);
            EXPECT_EQ(pin["typeAttributes"]["pinType"], 2);
        }
        // References, paths and flags of the first and the administrator PIN.
        const json &user = pins[0]["typeAttributes"];
        EXPECT_EQ(user.value("pinReference", 0), c.profile.GetUserPinRef());
        // The path has to match the kind of reference: 0x81 is local and gives 3f005015, while
        // 0x02 is global and gives the master file 3f00.
        const bool userLocal = c.profile.GetUserPinRef() >= 0x80;
        EXPECT_EQ(user["path"]["path"], userLocal ? "3f005015" : "3f00");
        const auto hasFlag = [](const json &attributes, const char *flag) {
            for (const json &f : attributes["pinFlags"])
                if (f == flag)
                    return true;
            return false;
        };
        EXPECT_EQ(hasFlag(user, "local"), userLocal);
        EXPECT_EQ(hasFlag(user, "needs-padding"), c.type == SC_CARD_TYPE_CLASSIC || hasFlag(user, "needs-padding"));
        if (c.type == SC_CARD_TYPE_CLASSIC) {
            EXPECT_TRUE(hasFlag(user, "needs-padding"));
            EXPECT_LE(user["maxLength"].get<int>(), 64);
            // On the ClassIC card the PIN is padded, so the stored length has to equal the longest
            // PIN allowed.
            EXPECT_EQ(user["storedLength"], user["maxLength"]);
            const json &puk = pins[1]["typeAttributes"];
            EXPECT_TRUE(hasFlag(puk, "unblockingPin"));
            EXPECT_TRUE(hasFlag(puk, "change-disabled"));
        }
        if (c.profile.GetSoPinRef() != 0xFF) {
            // The administrator PIN is the last object in the AODF when the profile has one.
            const json &so = pins.back()["typeAttributes"];
            EXPECT_TRUE(hasFlag(so, "soPin"));
            EXPECT_TRUE(hasFlag(so, "local"));
            EXPECT_EQ(so["path"]["path"], "3f005015");
        }
    }
}

TEST(Pkcs15AppCreate, WithoutADirRecordNothingIsCreated)
{
    StructureFixture f(SC_CARD_TYPE_SETCOS441);
    SCPkcs15App alone(&f.attached.card, nullptr);
    EXPECT_EQ(alone.CreateStructure("x", securityRefs(0xFF, 0x81, 0xFF)), SC_E_BAD_USAGE);
    // The refusal must come before anything is built: neither EF(ODF) records nor an AODF may be
    // left in the application.
    EXPECT_TRUE(alone.Odf().Records().IsEmpty());
    EXPECT_TRUE(alone.DirectoryFiles(0xA8).IsEmpty());
    SCPkcs15App noCard(nullptr, &f.dir);
    EXPECT_EQ(noCard.CreateStructure("x", securityRefs(0xFF, 0x81, 0xFF)), SC_E_BAD_USAGE);
}

TEST(Pkcs15AppCreate, APinObjectWithoutAodfGetsAListedFile)
{
    // An application whose EF(ODF) names no AODF: the new AODF takes the
    // first free id from 5200 below the DF and enters EF(ODF), which is
    // written at once.
    StructureFixture f(SC_CARD_TYPE_SETCOS441);
    // The model gets the application DF, an EF(ODF) of eight zero octets, which holds no record,
    // and a file at 5200. That file needs no content to occupy its identifier, so the search has
    // to move on to 5201.
    f.model.dirs[{0x3F00, 0x5015}] = true;
    f.model.files[{0x3F00, 0x5015, 0x5031}] = DirBytes(8, 0x00);
    f.model.files[{0x3F00, 0x5015, 0x5200}] = {};  // taken
    SCPath appPath;
    ASSERT_EQ(f.app.GetApplicationPath(appPath), SC_OK);
    static const std::uint16_t kOdf = 0x5031;
    ASSERT_TRUE(f.app.Odf().SetAppPath(appPath));
    // The path set here is the single identifier 5031; together with the application path it names
    // 3F00/5015/5031, the file put into the model above.
    ASSERT_TRUE(f.app.Odf().SetPath(SCPath(&kOdf, 1), 0, 0));
    // The state is set by hand because the test makes no call of its own to read EF(ODF).
    f.app.Odf().SetStateBits(SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_STATUS_KNOWN);

    ASNobject *pin = nullptr;
    ASSERT_EQ(f.app.CreatePinObject("PIN", 0x81, 1, 0, 4, 0, &pin, nullptr, 0xFFFF, nullptr), SC_OK);
    ASSERT_NE(pin, nullptr);
    SCPkcs15PathObjectInfo *aodf = f.app.DirectoryFiles(0xA8).GetHead();
    ASSERT_NE(aodf, nullptr);
    EXPECT_EQ(pathHex(*aodf), "3f0050155201");
    const DirBytes &odf = f.model.files[(std::vector<std::uint16_t>{0x3F00, 0x5015, 0x5031})];
    // A8 with ten octets holds a SEQUENCE of eight, which holds an OCTET STRING with the six
    // octets of the path. The record takes 2 + 2 + 2 + 6 = 12 octets, more than the eight the file
    // began with.
    EXPECT_EQ(toHex(DirBytes(odf.begin(), odf.begin() + 12)), "a80a300804063f0050155201");
    EXPECT_EQ(odfJson(encoded(f.app.Odf())),
              json::array({{{"authObjects", {{"path", "3f0050155201"}}}}}));
    // The PIN object must be found in the record list of the new AODF, so later changes to it
    // reach the right file.
    EXPECT_EQ(f.app.FindObjectList(pin), aodf);

    // EF(ODF) refused (6982 with no PIN to verify again): nothing of the new file stays.
    StructureFixture g(SC_CARD_TYPE_SETCOS441);
    g.model.dirs[{0x3F00, 0x5015}] = true;
    g.model.files[{0x3F00, 0x5015, 0x5031}] = DirBytes(8, 0x00);
    g.model.refuseUpdate = 0x6982;
    ASSERT_TRUE(g.app.Odf().SetAppPath(appPath));
    ASSERT_TRUE(g.app.Odf().SetPath(SCPath(&kOdf, 1), 0, 0));
    EXPECT_EQ(g.app.CreatePinObject("PIN", 0x81, 1, 0, 4, 0, &pin, nullptr, 0xFFFF, nullptr),
              SC_E_PKCS15_NOT_LOGGED_IN);
    // `pin` still pointed to the object from the successful call above, so null here shows that
    // the failing call resets its output instead of leaving the old pointer.
    EXPECT_EQ(pin, nullptr);
    // Both sides are taken back: the AODF leaves the application's list and its record leaves
    // EF(ODF), so the two keep agreeing with each other.
    EXPECT_TRUE(g.app.DirectoryFiles(0xA8).IsEmpty());
    EXPECT_TRUE(g.app.Odf().Records().IsEmpty());
}

}  // namespace
