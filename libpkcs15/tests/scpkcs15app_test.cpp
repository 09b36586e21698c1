// The application object: its path and label, the verified-PIN list,
// reset, and the directory-file lists it builds from EF(ODF) on an ISO
// card model, with the lookups over them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "libutils/src/vidid.h"
#include "pkcs15test.h"
#include "testsupport/tempdir.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::pyEncode;

// Copies the identifiers into a vector, which GoogleTest can compare and print as a whole.
std::vector<std::uint16_t> idsOf(const SCPath &path)
{
    return std::vector<std::uint16_t>(path.GetIds(), path.GetIds() + path.GetCount());
}

// The records are joined with nothing around or between them, which is how a directory file holds
// them.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The path is given in hex, two octets to an identifier: "3f0050154402" is a path of three, "4406"
// a path of one.
Bytes odfRecord(const std::string &choice, const std::string &path)
{
    return pyEncode("ODFRecord", json{{choice, {{"path", path}}}});
}

// flags: PinFlags names; id: the PIN's authId; protectedBy: its own authId (empty: none).
Bytes pinObject(const std::string &label, int reference, json flags, const std::string &id,
                const std::string &protectedBy = "")
{
    // Two components are both called authId: the one among the class attributes identifies this
    // PIN, the one among the common attributes names the PIN protecting it. The fixture's user PIN
    // has "01" as its own and names "02", the SO PIN.
    json common = {{"label", label}};
    if (!protectedBy.empty())
        common["authId"] = protectedBy;
    return pyEncode("AuthenticationObject",
                    {{"commonObjectAttributes", common},
                     {"classAttributes", {{"authId", id}}},
                     {"typeAttributes",
                      {{"pinFlags", flags}, {"pinType", 0}, {"minLength", 4}, {"storedLength", 8},
                       {"pinReference", reference}}}});
}

Bytes rsaKey(const std::string &label, json keyReference)
{
    // The key reference is taken as json so that a test can pass null to leave it out, or a number
    // too large for a card reference.
    json classAttributes = {{"iD", "45"}, {"usage", {"sign"}}};
    if (!keyReference.is_null())
        classAttributes["keyReference"] = keyReference;
    return pyEncode("PrivateKeyType",
                    {{"privateRSAKey",
                      {{"commonObjectAttributes", {{"label", label}, {"authId", "01"}}},
                       {"classAttributes", classAttributes},
                       {"typeAttributes",
                        {{"value", {{"indirect", {{"path", "3f0050154501"}}}}}, {"modulusLength", 2048}}}}}});
}

// The vector is taken by value because setPkcs15 wants a pointer to non-const data. An empty path
// is passed as a null pointer explicitly, since data() of an empty vector need not be null.
void fillDir(ASNPkcs15DIRRecord &record, std::vector<unsigned short> path, const char *label = nullptr)
{
    EXPECT_TRUE(record.setPkcs15(path.empty() ? nullptr : path.data(), static_cast<int>(path.size()), label));
}

// An application DF 3F00 5015 on the ISO model (5015 stands for the DF,
// the model's files all lie in one directory), EF(ODF) 5031.
struct CardApp {
    explicit CardApp(const Bytes &odf)
    {
        // The application already holds the address of dir at this point, because members are
        // constructed before this body runs; what is filled in here is what it sees later.
        fillDir(dir, {0x3F00, 0x5015}, "Aplikacja");
        model.addTransparentFile(0x5015, {});
        model.addTransparentFile(0x5031, odf);
        // The tests find these records by index: 0 is the user PIN, 1 the PUK and 2 the SO PIN.
        // The flags, not the order, tell the application which is which.
        model.addTransparentFile(0x4401, cat({pinObject("PIN", 1, {"local", "initialized"}, "01", "02"),
                                              pinObject("PUK", 3, {"unblockingPin"}, "03"),
                                              pinObject("SO PIN", 2, {"soPin"}, "02")}));
        // Three cases for GetKeyReference by index: a usable reference 5, none at all, and 300,
        // which does not fit into one octet.
        model.addTransparentFile(0x4402, cat({rsaKey("Podpis", 5), rsaKey("Bez referencji", nullptr),
                                              rsaKey("Za duża", 300)}));
        EXPECT_NE(connection.card, nullptr);
        app.Odf().SetAppPath(appPath, 2);
        const std::uint16_t odfId[] = {0x5031};
        app.Odf().SetPath(SCPath(odfId, 1), 0, 0);
    }
    // The file is chosen by tag and position, the record by its index. Neither index is checked,
    // so both must exist on the card.
    ASNobject *recordOf(std::uint8_t tag, int list, int index)
    {
        TypedPointerList<SCPkcs15PathObjectInfo> &files = app.DirectoryFiles(tag);
        TypedPointerList<ASNobject> *records = files.GetAt(files.FindIndex(list))->GetRecordList();
        ListPosition none = nullptr;
        // A search without criteria makes the list read its records. Building the directory lists
        // alone need not have done so, and the lookup by index on the next line needs them in
        // memory.
        files.GetAt(files.FindIndex(list))->FindObject(&none, nullptr, nullptr, false);
        return records->GetAt(records->FindIndex(index));
    }

    static constexpr std::uint16_t appPath[] = {0x3F00, 0x5015};
    orvalis::test::IsoCard model{SCSIM_PROTOCOL_T1};
    // The order of these members matters: the connection is opened on the model, and the
    // application takes the connection's card and the address of dir. Destruction runs backwards,
    // so the application goes before what it points to.
    cardtest::Connection connection{model};
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{connection.card, &dir};
};

// Of the files named here, CardApp puts only 4401 and 4402 on the model. Building the lists
// succeeds all the same, so it does not depend on the certificate files being there.
Bytes fullOdf()
{
    return cat({odfRecord("privateKeys", "3f0050154402"), odfRecord("certificates", "3f0050154404"),
                odfRecord("trustedCertificates", "3f0050154405"), odfRecord("certificates", "4406"),
                odfRecord("authObjects", "3f0050154401"), odfRecord("dataObjects", "")});
}

TEST(Pkcs15App, ApplicationPathFromTheDirRecord)
{
    // Without a DIR record there is neither path nor label, and the application index is -1; with
    // a record that has no index of its own set here, the loop below expects 0.
    SCPkcs15App alone(nullptr, nullptr);
    SCPath path;
    EXPECT_EQ(alone.GetApplicationPath(path), SC_E_BAD_USAGE);
    EXPECT_EQ(alone.GetLabel(nullptr, 0), 0);
    EXPECT_EQ(alone.GetApplicationIndex(), -1);

    // The MF alone is no application path, a single identifier such as 5015 gets 3F00 put in
    // front, and a path that starts at the MF is taken as it is.
    struct Case {
        std::vector<unsigned short> dirPath;
        ScStatus expected;
        std::vector<std::uint16_t> path;
    } cases[] = {
        {{0x3F00}, SC_E_BAD_USAGE, {}},
        {{0x5015}, SC_OK, {0x3F00, 0x5015}},
        {{0x3F00, 0x5015, 0x4401}, SC_OK, {0x3F00, 0x5015, 0x4401}},
        // No path: only an IAS-ECC card has a known application DF.
        {{}, SC_E_PKCS15_UNSUPPORTED_PROFILE, {}},
    };
    for (const Case &c : cases) {
        ASNPkcs15DIRRecord record;
        fillDir(record, c.dirPath);
        SCPkcs15App app(nullptr, &record);
        SCPath out;
        EXPECT_EQ(app.GetApplicationPath(out), c.expected) << c.dirPath.size();
        if (c.expected == SC_OK) {
            EXPECT_EQ(idsOf(out), c.path);
        }
        EXPECT_EQ(app.GetApplicationIndex(), 0);
    }
}

TEST(Pkcs15App, WithoutADirPathAnIasEccCardHasItsApplicationDf)
{
    iastest::IasCardTest ias;
    ASNPkcs15DIRRecord record;
    fillDir(record, {});
    // The record is as empty as in the last case of the previous test; the card passed here makes
    // the difference between the refusal and the path 3F00 ADF1.
    SCPkcs15App app(&ias.card(), &record);
    SCPath out;
    ASSERT_EQ(app.GetApplicationPath(out), SC_OK);
    EXPECT_EQ(idsOf(out), (std::vector<std::uint16_t>{0x3F00, 0xADF1}));
}

TEST(Pkcs15App, LabelFromTokenInfoBeforeTheDirRecord)
{
    ASNPkcs15DIRRecord record;
    fillDir(record, {0x5015}, "Etykieta10");
    SCPkcs15App app(nullptr, &record);
    std::uint8_t buffer[16] = {};
    // A null buffer asks for the length only, here the 10 characters of "Etykieta10".
    EXPECT_EQ(app.GetLabel(nullptr, 0), 10);
    // A buffer that is too small gets as much as fits, and the answer is the full length made
    // negative: 4 characters copied, -10 answered. The zeroed buffer ends the text for the
    // comparison that follows.
    EXPECT_EQ(app.GetLabel(buffer, 4), -10);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer)), "Etyk");

    // Once the token information has a label it wins over the DIR record, so the answer changes
    // from 10 to the 5 characters of "Karta".
    ASSERT_TRUE(app.TokenInfo().Record().set("Orvalis", 0, "Karta", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(app.GetLabel(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 5), "Karta");
}

TEST(Pkcs15App, VerifiedPinList)
{
    SCPkcs15App app(nullptr, nullptr);
    SCPkcs15App::VerifiedPinList &pins = app.VerifiedPins();
    // The list identifies a PIN by the address of its object and does not look into it, so two
    // plain objects are enough as keys.
    ASNany first, second;

    ASSERT_NE(pins.Set(&first, "1234", 4), nullptr);
    // A second value for the same object replaces the first, and the count stays at 1. The length
    // -1 means that the value ends at its terminator, which gives 5 for "56789".
    SCPkcs15App::VerifiedPin *entry = pins.Set(&first, "56789", -1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(pins.GetCount(), 1);
    EXPECT_STREQ(entry->GetPin(), "56789");
    EXPECT_EQ(entry->GetLength(), 5);

    // An entry without a value is still an entry: the PIN counts as verified although there is
    // nothing to present again.
    SCPkcs15App::VerifiedPin *other = pins.Set(&second, nullptr, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetPin(), nullptr);
    EXPECT_EQ(other->GetLength(), 0);

    // Without a last verified entry, forgetting "the last" changes nothing.
    app.ForgetVerifiedPin(nullptr);
    EXPECT_EQ(pins.GetCount(), 2);

    app.SetLastVerifiedPin(entry);
    // Forgetting the entry that is also the last verified one must clear that pointer too, or it
    // would be left pointing at a removed entry.
    app.ForgetVerifiedPin(&first);
    EXPECT_EQ(app.GetLastVerifiedPin(), nullptr);
    EXPECT_EQ(pins.FindPin(&first), nullptr);
    app.SetLastVerifiedPin(other);
    // Null stands for the last verified PIN, so this removes the entry of the second object and
    // empties the list.
    app.ForgetVerifiedPin(nullptr);
    EXPECT_TRUE(pins.IsEmpty());

    pins.Set(&first, "1111", 4);
    app.SetLastVerifiedPin(pins.FindPin(&first));
    // Logging out without a card succeeds and still drops the remembered PINs and the last
    // verified one.
    EXPECT_EQ(app.Logout(false), SC_OK);
    EXPECT_TRUE(pins.IsEmpty());
    EXPECT_EQ(app.GetLastVerifiedPin(), nullptr);
}

TEST(Pkcs15App, DirectoryListsFromTheOdf)
{
    CardApp card(fullOdf());
    SCPkcs15App &app = card.app;
    ASSERT_EQ(app.BuildDirectoryLists(), SC_OK);
    // Building the lists does not set the loaded bit by itself; code that tests that bit cannot
    // take a successful build as a full load.
    EXPECT_EQ(app.GetState() & SC_PKCS15_APP_LOADED, 0u);

    // The counts add up to the six records of the ODF. Both ordinary certificate files share tag
    // 0xA4, while the trusted one has its own tag 0xA5.
    struct Count {
        std::uint8_t tag;
        int files;
    } counts[] = {{0xA0, 1}, {0xA1, 0}, {0xA2, 0}, {0xA3, 0}, {0xA4, 2},
                  {0xA5, 1}, {0xA6, 0}, {0xA7, 1}, {0xA8, 1}};
    for (const Count &c : counts)
        EXPECT_EQ(app.DirectoryFiles(c.tag).GetCount(), c.files) << std::hex << int(c.tag);

    TypedPointerList<SCPkcs15PathObjectInfo> &certificates = app.DirectoryFiles(0xA4);
    SCPkcs15PathObjectInfo *firstCdf = certificates.GetHead();
    EXPECT_EQ(idsOf(firstCdf->GetPath()), (std::vector<std::uint16_t>{0x3F00, 0x5015, 0x4404}));
    // A relative path is kept as the ODF gives it and is not joined to the application path, which
    // the list holds separately.
    EXPECT_EQ(idsOf(certificates.GetTail()->GetPath()), (std::vector<std::uint16_t>{0x4406}));
    EXPECT_EQ(idsOf(firstCdf->GetAppPath()), (std::vector<std::uint16_t>{0x3F00, 0x5015}));
    EXPECT_EQ(firstCdf->GetPkcs15App(), &app);
    EXPECT_EQ(firstCdf->GetCard(), card.connection.card);
    EXPECT_NE(firstCdf->GetCreationTemplate(), nullptr);
    // The data-object record has an empty path: its object has none and stays.
    EXPECT_EQ(app.DirectoryFiles(0xA7).GetHead()->GetPath().GetCount(), 0);
    EXPECT_FALSE(static_cast<SCPkcs15CertificateList *>(firstCdf)->IsTrusted());
    EXPECT_TRUE(static_cast<SCPkcs15CertificateList *>(app.DirectoryFiles(0xA5).GetHead())->IsTrusted());

    // The user PIN protects every list but the AODF.
    ASNobject *userPin = card.recordOf(0xA8, 0, 0);
    EXPECT_EQ(app.DirectoryFiles(0xA0).GetHead()->GetAuthObject(), userPin);
    EXPECT_EQ(firstCdf->GetAuthObject(), userPin);
    EXPECT_EQ(app.DirectoryFiles(0xA7).GetHead()->GetAuthObject(), userPin);
    EXPECT_EQ(app.DirectoryFiles(0xA8).GetHead()->GetAuthObject(), nullptr);

    EXPECT_EQ(app.FindDirectoryFile(0xA4, 0), firstCdf);
    orvalis::test::TempDir traceDir;
    const std::string traceFile = traceDir.file("trace.txt");
    // The trace is on for just one lookup, so the warning found in it can only come from there. It
    // is stopped before the file is read back.
    ASSERT_EQ(setCardTraceFile(traceFile.c_str()), 0);
    EXPECT_EQ(app.FindDirectoryFile(0xA5, 0), nullptr);
    stopCardTrace();
    std::stringstream trace;
    trace << std::ifstream(traceFile).rdbuf();
    EXPECT_NE(trace.str().find("WARN: SCPkcs15App::FindDirectoryFile(): Nie znaleziono listy obiektów -- "
                               "niepoprawne argumenty !???"),
              std::string::npos)
        << trace.str();
    // The trusted CDF is not on the card: it qualifies once it is one made for the administrator.
    SCPkcs15PathObjectInfo *trusted = app.DirectoryFiles(0xA5).GetHead();
    EXPECT_EQ(app.FindDirectoryFile(0xA5, SC_PKCS15_DIRFILE_ADMIN), nullptr);
    // Changing the creation template alone makes the file acceptable for the administrator; its
    // path and the card stay as they were.
    trusted->SetCreationTemplate(0, 0xBB01, app.GetSecurityReferences());
    EXPECT_EQ(app.FindDirectoryFile(0xA5, SC_PKCS15_DIRFILE_ADMIN), trusted);
    // A known tag without files and a tag outside 0xA0 to 0xA8 both answer null here, whereas
    // NewDirectoryFile throws for an unknown tag.
    EXPECT_EQ(app.FindDirectoryFile(0xA1, 0), nullptr);
    EXPECT_EQ(app.FindDirectoryFile(0x30, 0), nullptr);
}

TEST(Pkcs15App, PinsKeysAndTheListsThatHoldThem)
{
    CardApp card(fullOdf());
    SCPkcs15App &app = card.app;
    ASSERT_EQ(app.BuildDirectoryLists(), SC_OK);
    ASNobject *user = card.recordOf(0xA8, 0, 0);
    ASNobject *puk = card.recordOf(0xA8, 0, 1);
    ASNobject *so = card.recordOf(0xA8, 0, 2);

    ASNobject *found = nullptr;
    EXPECT_EQ(app.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &found), SC_OK);
    EXPECT_EQ(found, user);
    EXPECT_EQ(app.GetAuthObjectInfo(SC_PKCS15_SO_PIN, &found), SC_OK);
    EXPECT_EQ(found, so);
    EXPECT_EQ(app.GetAuthObjectInfo(SC_PKCS15_USER_PUK, &found), SC_OK);
    EXPECT_EQ(found, puk);
    // A null output pointer is a usage error and raises an exception; it is not reported through
    // the status.
    EXPECT_THROW(app.GetAuthObjectInfo(SC_PKCS15_USER_PIN, nullptr), VididException);

    EXPECT_EQ(app.GetPinReference(user), 1);
    EXPECT_EQ(app.GetPinReference(so), 2);

    // GetKeyReference gives reference and error through one value: 5 for the first key, an error
    // status for the key without a reference, and another for 300.
    struct KeyCase {
        int index;
        ScStatus expected;
    } keys[] = {{0, 5}, {1, SC_E_PKCS15_ATTR_NOT_FOUND}, {2, SC_E_PKCS15_INVALID_ATTR_VALUE}};
    for (const KeyCase &k : keys)
        EXPECT_EQ(app.GetKeyReference(card.recordOf(0xA0, 0, k.index)), k.expected) << k.index;
    EXPECT_EQ(app.GetKeyReference(user), SC_E_PKCS15_INVALID_HANDLE);
    // GetPinReference has no error status for a record that is not a PIN of this application: it
    // answers 0, which a caller must not take for a reference.
    EXPECT_EQ(app.GetPinReference(card.recordOf(0xA0, 0, 0)), 0);

    EXPECT_EQ(app.FindObjectList(user), app.DirectoryFiles(0xA8).GetHead());
    EXPECT_EQ(app.FindObjectList(card.recordOf(0xA0, 0, 2)), app.DirectoryFiles(0xA0).GetHead());
    // The second application is built from the same octets, so its records equal the first one's
    // in content. They are still not found, because a record is looked up by identity.
    CardApp another(fullOdf());
    ASSERT_EQ(another.app.BuildDirectoryLists(), SC_OK);
    EXPECT_EQ(app.FindObjectList(another.recordOf(0xA8, 0, 0)), nullptr);
    EXPECT_EQ(app.GetPinReference(another.recordOf(0xA8, 0, 0)), 0);
}

TEST(Pkcs15App, WithoutAnAodfTheBuildFailsWithTheOtherListsBuilt)
{
    CardApp card(cat({odfRecord("privateKeys", "4402"), odfRecord("certificates", "4404")}));
    // The user PIN that should protect the lists cannot be found, so the call reports an error.
    // The lists built up to then stay usable, only without an authentication object.
    EXPECT_EQ(card.app.BuildDirectoryLists(), SC_E_PKCS15_ATTR_NOT_FOUND);
    EXPECT_EQ(card.app.DirectoryFiles(0xA0).GetCount(), 1);
    EXPECT_EQ(card.app.DirectoryFiles(0xA4).GetCount(), 1);
    EXPECT_EQ(card.app.DirectoryFiles(0xA0).GetHead()->GetAuthObject(), nullptr);

    SCPkcs15App alone(nullptr, nullptr);
    EXPECT_EQ(alone.BuildDirectoryLists(), SC_E_CARD_NOT_CONNECTED);
}

TEST(Pkcs15App, AMissingOdfLeavesNoObjectsOfAnEarlierLoad)
{
    CardApp card(fullOdf());
    SCPkcs15App &app = card.app;
    ASSERT_EQ(app.BuildDirectoryLists(), SC_OK);
    ASSERT_EQ(app.DirectoryFiles(0xA4).GetCount(), 2);

    // The application now names an EF(ODF) the card does not have.
    app.Odf().Reset(false);
    const std::uint16_t missing[] = {0x5099};
    app.Odf().SetPath(SCPath(missing, 1), 0, 0);
    EXPECT_EQ(app.BuildDirectoryLists(), SC_E_FILE_NOT_FOUND);
    // All nine tags are checked, because a failed build that kept even one earlier list would show
    // objects of a file no longer named.
    for (std::uint8_t tag = 0xA0; tag <= 0xA8; ++tag)
        EXPECT_TRUE(app.DirectoryFiles(tag).IsEmpty()) << std::hex << int(tag);
    EXPECT_EQ(app.GetState() & SC_PKCS15_APP_LOADED, 0u);
}

TEST(Pkcs15App, NewDirectoryFileAndReset)
{
    CardApp card(fullOdf());
    SCPkcs15App &app = card.app;
    EXPECT_THROW(app.NewDirectoryFile(0xA9), VididException);
    // The new file is added to the application's own list for the tag, so the returned pointer is
    // borrowed. Tag 0xA2 gives a public key list already marked as trusted.
    SCPkcs15PathObjectInfo *created = app.NewDirectoryFile(0xA2);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(static_cast<SCPkcs15PublicKeyList *>(created)->IsTrusted());
    EXPECT_EQ(app.DirectoryFiles(0xA2).GetHead(), created);

    // Without an application path nothing is left in the list.
    ASNPkcs15DIRRecord root;
    // The MF alone gives no application path, as the table in the path test shows, so the new file
    // cannot be placed and must not stay in the list half set up.
    fillDir(root, {0x3F00});
    SCPkcs15App unplaced(card.connection.card, &root);
    EXPECT_EQ(unplaced.NewDirectoryFile(0xA0), nullptr);
    EXPECT_TRUE(unplaced.DirectoryFiles(0xA0).IsEmpty());

    ASSERT_EQ(app.BuildDirectoryLists(), SC_OK);
    app.VerifiedPins().Set(card.recordOf(0xA8, 0, 0), "1234", 4);
    // Three bits are set so that the reset can show which it keeps: loaded and modifiable go, the
    // bit for skipping others stays.
    app.SetStateBits(SC_PKCS15_APP_LOADED | SC_PKCS15_APP_MODIFIABLE | SC_PKCS15_APP_SKIP_OTHERS);
    app.Reset(false);
    EXPECT_EQ(app.GetState(), SC_PKCS15_APP_SKIP_OTHERS);
    EXPECT_TRUE(app.VerifiedPins().IsEmpty());
    EXPECT_TRUE(app.DirectoryFiles(0xA0).IsEmpty());
    EXPECT_EQ(app.GetDirRecord(), &card.dir);
    // The same application loads again.
    EXPECT_EQ(app.BuildDirectoryLists(), SC_OK);
    // The count is 2 again and not 4: the reset emptied the lists, so loading twice does not add
    // the same files twice.
    EXPECT_EQ(app.DirectoryFiles(0xA4).GetCount(), 2);
    // The argument decides about the DIR record: false kept it above, which is why the application
    // could load again, and true lets go of it.
    app.Reset(true);
    EXPECT_EQ(app.GetDirRecord(), nullptr);
}

TEST(Pkcs15App, DirectoryFileForANewObjectByAccessFlags)
{
    // Two public key files not yet on the card: one made for the user
    // (access bit 0x20), one for the administrator.
    CardApp card(cat({odfRecord("publicKeys", "4410"), odfRecord("publicKeys", "4411"),
                      odfRecord("authObjects", "3f0050154401")}));
    SCPkcs15App &app = card.app;
    ASSERT_EQ(app.BuildDirectoryLists(), SC_OK);
    TypedPointerList<SCPkcs15PathObjectInfo> &files = app.DirectoryFiles(0xA1);
    SCPkcs15PathObjectInfo *userFile = files.GetHead();
    SCPkcs15PathObjectInfo *adminFile = files.GetTail();
    // The access bit 0x20 decides: the low octet F1 of 0x80F1 contains it, the 01 of 0xB001 does
    // not.
    userFile->SetCreationTemplate(0, 0x80F1, app.GetSecurityReferences());
    adminFile->SetCreationTemplate(0, 0xB001, app.GetSecurityReferences());

    EXPECT_EQ(app.FindDirectoryFile(0xA1, 0), userFile);
    EXPECT_EQ(app.FindDirectoryFile(0xA1, SC_PKCS15_DIRFILE_USER_WRITABLE), userFile);
    EXPECT_EQ(app.FindDirectoryFile(0xA1, SC_PKCS15_DIRFILE_ADMIN), adminFile);
    // A1 contains the bit 0x20 again, so the user could write this file as well, and no file is
    // left that only the administrator may write.
    adminFile->SetCreationTemplate(0, 0xB0A1, app.GetSecurityReferences());
    EXPECT_EQ(app.FindDirectoryFile(0xA1, SC_PKCS15_DIRFILE_ADMIN), nullptr);
}

// A directory file on the card whose access answers come from a table.
class AccessTable : public SCPkcs15PathObjectInfo {
public:
    explicit AccessTable(std::set<std::uint16_t> writers) : SCPkcs15PathObjectInfo(nullptr), writers(writers) {}
    // Reports the file as present on the card, so the choice rests on the answers of this table
    // and not on a creation template as in the test before.
    bool CanWrite(std::uint16_t pin, bool *exists) override
    {
        if (exists != nullptr)
            *exists = true;
        return writers.count(pin) != 0;
    }
    std::set<std::uint16_t> writers;
};

TEST(Pkcs15App, DirectoryFileForANewObjectByAccessRights)
{
    // User PIN reference 1, SO PIN reference 2, no administrator key (0xFF).
    struct Case {
        // The low octet of a writer is the reference, and 0x0000 means anyone. An administrator's
        // file needs a writer who is not the user: 0xC002 qualifies through the SO PIN, while
        // 0xC001 and 0x0000 let the user in, and an empty set lets in nobody.
        std::set<std::uint16_t> writers;
        std::uint32_t mode;
        bool chosen;
    } cases[] = {
        {{0xC001}, SC_PKCS15_DIRFILE_ADMIN, false},  // the user may write: not an administrator's file
        {{0x0000}, SC_PKCS15_DIRFILE_ADMIN, false},  // anyone may write
        {{0xC002}, SC_PKCS15_DIRFILE_ADMIN, true},
        {{0x80FF}, SC_PKCS15_DIRFILE_ADMIN, true},
        {{}, SC_PKCS15_DIRFILE_ADMIN, false},
        {{0xC001}, SC_PKCS15_DIRFILE_USER_WRITABLE, true},
        {{0x0000}, SC_PKCS15_DIRFILE_USER_WRITABLE, true},
        {{0xC002}, SC_PKCS15_DIRFILE_USER_WRITABLE, false},
    };
    CardApp card(fullOdf());
    SCPkcs15App &app = card.app;
    ASSERT_EQ(app.BuildDirectoryLists(), SC_OK);
    int row = 0;
    for (const Case &c : cases) {
        TypedPointerList<SCPkcs15PathObjectInfo> &files = app.DirectoryFiles(0xA1);
        // The ODF names no file for this tag, so after clearing out the previous round's table the
        // new one is the only candidate, and the answer is either that file or null.
        files.Clear();
        auto *file = new AccessTable(c.writers);
        files.AddTail(file);
        EXPECT_EQ(app.FindDirectoryFile(0xA1, c.mode), c.chosen ? file : nullptr) << row;
        ++row;
    }
}

}  // namespace
