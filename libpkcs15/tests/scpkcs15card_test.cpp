// The PKCS#15 card: applications from EF(DIR) or from PKCS#15 AID
// selections (bounded on a card that keeps answering), the SigG
// application, the ClassIC life-cycle check, new DIR records and removal.
#include <gtest/gtest.h>

#include <string>

#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15_dir_card.h"
#include "pkcs15test.h"

namespace {

using pkcs15test::DirBytes;
using pkcs15test::DirCardModel;
using pkcs15test::DirTestCard;
using pkcs15test::fromHex;
using pkcs15test::pyDecode;
using pkcs15test::pyEncode;
using pkcs15test::toHex;

const std::string kAid = "a000000063504b43532d3135";

DirBytes dirRecord(const std::string &path, const std::string &label = "")
{
    nlohmann::json values = {{"aid", kAid}, {"path", path}};
    if (!label.empty())
        values["label"] = label;
    return pyEncode("DIRRecord", values);
}

DirBytes withSw(DirBytes data)
{
    data.push_back(0x90);
    data.push_back(0x00);
    return data;
}

struct CardFixture {
    explicit CardFixture(std::uint32_t type = SC_CARD_TYPE_GENERIC)
    {
        attached.card.type = type;
    }
    int aidSelections() const
    {
        int n = 0;
        for (const DirBytes &c : model.model.commands)
            n += c.size() > 2 && c[1] == 0xA4 && c[2] == 0x04 ? 1 : 0;
        return n;
    }
    std::vector<std::string> appPaths()
    {
        std::vector<std::string> paths;
        for (ListPosition at = card.GetHeadPosition(); at != nullptr;) {
            SCPkcs15App *app = card.GetNext(at);
            SCPath path;
            paths.push_back(app->GetApplicationPath(path) == SC_OK
                                ? toHex(DirBytes(reinterpret_cast<const std::uint8_t *>(path.GetIds()),
                                                 reinterpret_cast<const std::uint8_t *>(path.GetIds() + path.GetCount())))
                                : "-");
        }
        return paths;
    }
    DirCardModel model;
    cardtest::AttachedCard<DirTestCard> attached{model.model};
    SCPkcs15Card card{&attached.card};
};

// Path ids in host order as hex of their bytes (little-endian machines): 3F00 5015 -> "003f1550".
std::string hostPath(std::initializer_list<std::uint16_t> ids)
{
    std::vector<std::uint16_t> v(ids);
    return toHex(DirBytes(reinterpret_cast<const std::uint8_t *>(v.data()),
                          reinterpret_cast<const std::uint8_t *>(v.data() + v.size())));
}

TEST(Pkcs15Card, ApplicationsFromTheDirectory)
{
    CardFixture f;
    ASSERT_TRUE(f.attached.attached);
    f.model.files[{0x3F00, 0x2F00}] = DirBytes(dirRecord("3f005015", "Pierwsza"));
    const DirBytes second = dirRecord("3f005016");
    f.model.files[{0x3F00, 0x2F00}].insert(f.model.files[{0x3F00, 0x2F00}].end(), second.begin(), second.end());
    f.card.SetSkipOthersOption(true);

    ASSERT_EQ(f.card.Refresh(), SC_OK);
    EXPECT_TRUE(f.card.IsListValid());
    EXPECT_TRUE(f.card.HasRefreshed());
    EXPECT_EQ(f.aidSelections(), 0);
    ASSERT_EQ(f.card.GetApplicationCount(), 2);
    EXPECT_EQ(f.appPaths(), (std::vector<std::string>{hostPath({0x3F00, 0x5015}), hostPath({0x3F00, 0x5016})}));
    SCPkcs15App *first = f.card.GetHead();
    SCPkcs15App *last = f.card.GetTail();
    EXPECT_EQ(first->GetOwner(), &f.card);
    EXPECT_EQ(first->GetAppCard(), &f.attached.card);
    EXPECT_NE(first->GetState() & 0x8000, 0u);
    EXPECT_EQ(f.card.IndexOf(last), 1);
    EXPECT_EQ(last->GetApplicationIndex(), 1);
    SCPkcs15App stranger(nullptr, nullptr);
    EXPECT_EQ(f.card.IndexOf(&stranger), -1);

    // A second refresh starts again from the card.
    ASSERT_EQ(f.card.Refresh(), SC_OK);
    EXPECT_EQ(f.card.GetApplicationCount(), 2);
}

TEST(Pkcs15Card, ProbeByAidWithoutADirectory)
{
    struct Case {
        const char *name;
        std::vector<DirBytes> first, next;
        bool repeatNext;
        std::vector<DirBytes> sigG;
        ScStatus result;
        bool valid;
        std::vector<std::string> paths;
        bool sigGPresent;
    } cases[] = {
        {"one application, next occurrence 6A82",
         {withSw(DirCardModel::dfFci(0x5015))}, {}, false, {}, SC_OK, true, {hostPath({0x3F00, 0x5015})}, false},
        {"two applications, then the first again",
         {withSw(DirCardModel::dfFci(0x5015))},
         {withSw(DirCardModel::dfFci(0x5016)), withSw(DirCardModel::dfFci(0x5015))}, true, {}, SC_OK, true,
         {hostPath({0x3F00, 0x5015}), hostPath({0x3F00, 0x5016})}, false},
        {"the same DF for every next occurrence",
         {withSw(DirCardModel::dfFci(0x5015))}, {withSw(DirCardModel::dfFci(0x5015))}, true, {}, SC_OK, true,
         {hostPath({0x3F00, 0x5015})}, false},
        {"next occurrences without an FCI", {withSw({})}, {withSw({})}, true, {}, SC_OK, true, {"-"}, false},
        {"only the signature application", {}, {}, false, {DirCardModel::sw(0x9000)}, SC_E_PKCS15_NO_PROFILES,
         true, {}, true},
        {"no application at all", {}, {}, false, {}, SC_E_PKCS15_NO_PROFILES, false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CardFixture f;
        f.model.firstAnswers.assign(c.first.begin(), c.first.end());
        f.model.nextAnswers.assign(c.next.begin(), c.next.end());
        f.model.repeatNext = c.repeatNext;
        f.model.sigGAnswers.assign(c.sigG.begin(), c.sigG.end());
        EXPECT_EQ(f.card.Refresh(), c.result);
        EXPECT_EQ(f.card.GetLastStatus(), c.result);
        EXPECT_EQ(f.card.IsListValid(), c.valid);
        EXPECT_EQ(f.appPaths(), c.paths);
        EXPECT_EQ(f.card.Dir().IsSigGPresent(), c.sigGPresent);
        if (!c.paths.empty()) {
            ASNPkcs15DIRRecord *record = f.card.GetHead()->GetDirRecord();
            EXPECT_EQ(record->tag, 0xFF);
            EXPECT_EQ(toHex(DirBytes(record->aid.valueData(), record->aid.valueData() + record->aid.length)), kAid);
        }
    }
}

TEST(Pkcs15Card, AProbeThatNeverEndsStopsAfterSixteenOccurrences)
{
    CardFixture f;
    f.model.firstAnswers = {withSw(DirCardModel::dfFci(0x5000))};
    for (std::uint16_t id = 0x5001; id < 0x5100; ++id)
        f.model.nextAnswers.push_back(withSw(DirCardModel::dfFci(id)));
    ASSERT_EQ(f.card.Refresh(), SC_OK);
    EXPECT_EQ(f.card.GetApplicationCount(), SC_PKCS15_MAX_AID_OCCURRENCES);
    EXPECT_EQ(f.aidSelections(), SC_PKCS15_MAX_AID_OCCURRENCES + 1);  // 16 PKCS#15 selections and SigG
}

TEST(Pkcs15Card, ClassicCardWithoutDirectoryMustBeOperational)
{
    for (ScStatus lifeCycle : {1, 3}) {
        SCOPED_TRACE(lifeCycle);
        CardFixture f(SC_CARD_TYPE_CLASSIC);
        f.attached.card.lifeCycle = lifeCycle;
        f.model.firstAnswers = {withSw(DirCardModel::dfFci(0x5015))};
        EXPECT_EQ(f.card.Refresh(), lifeCycle == 3 ? SC_OK : SC_E_CARD_UNSUPPORTED);
        EXPECT_EQ(f.aidSelections(), lifeCycle == 3 ? 3 : 0);
    }
}

TEST(Pkcs15Card, NewDirRecordsByCardType)
{
    struct Case {
        std::uint32_t type;
        const char *oid;
        ScStatus result;
        std::string aid;
    } cases[] = {
        {SC_CARD_TYPE_CLASSIC, "1.3.6.1.4.1.32473.2.7.3.1", SC_OK, kAid},
        {SC_CARD_TYPE_IAS_ECC, "1.3.6.1.4.1.32473.2.7.4", SC_OK, "e828bd080f4b414c564558"},
        {SC_CARD_TYPE_GLOBALPLATFORM, nullptr, SC_E_PKCS15_UNSUPPORTED_PROFILE, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        CardFixture f(c.type);
        f.model.dirs[{0x3F00, 0x5015}] = true;  // taken: the next free id is 5016
        const unsigned short path[] = {0x3F00, 0x4000};
        ASSERT_TRUE(f.card.Dir().NewDirRecord()->setPkcs15(path, 2, nullptr));
        ASNPkcs15DIRRecord *record = nullptr;
        ASSERT_EQ(f.card.CreateDirRecord(&record, "Etykieta", nullptr), c.result);
        if (c.result != SC_OK) {
            EXPECT_EQ(record, nullptr);
            EXPECT_EQ(f.card.Dir().Records().GetCount(), 1);
            continue;
        }
        std::vector<std::uint8_t> der;
        ASSERT_GT(record->encode(der), 0);
        const nlohmann::json decoded = pyDecode("DIRRecord", der);
        EXPECT_EQ(decoded["aid"], c.aid);
        EXPECT_EQ(decoded["label"], "Etykieta");
        EXPECT_EQ(decoded["path"], "3f005016");
        EXPECT_EQ(decoded["ddo"]["oid"], c.oid);
    }
}

TEST(Pkcs15Card, RemovingTheFirstOfTwoApplications)
{
    CardFixture f;
    DirBytes image = dirRecord("3f005015");
    const DirBytes second = dirRecord("3f005016", "Druga");
    image.insert(image.end(), second.begin(), second.end());
    f.model.files[{0x3F00, 0x2F00}] = image;
    ASSERT_EQ(f.card.Refresh(), SC_OK);
    SCPkcs15App *first = f.card.GetHead();
    SCPkcs15App *last = f.card.GetTail();
    f.card.Dir().SetPkcs15App(first);

    // Erasing finds the DF gone: that does not stop the removal.
    f.attached.card.deleteAnswers = {SC_E_FILE_NOT_FOUND};
    EXPECT_EQ(f.card.RemoveApplication(first), SC_OK);
    EXPECT_EQ(f.card.GetApplicationCount(), 1);
    EXPECT_EQ(f.card.Dir().GetPkcs15App(), last);
    // EF(DIR) rewritten from its start with the second record only.
    const DirBytes &written = f.model.files[(std::vector<std::uint16_t>{0x3F00, 0x2F00})];
    EXPECT_EQ(DirBytes(written.begin(), written.begin() + static_cast<long>(second.size())), second);
    EXPECT_EQ(f.attached.card.deleted, std::vector<std::uint16_t>{0x5015});

    // A refused erase keeps the application and its record.
    f.attached.card.deleteAnswers = {SC_E_ACCESS_DENIED};
    EXPECT_EQ(f.card.RemoveApplication(last), SC_E_ACCESS_DENIED);
    EXPECT_EQ(f.card.GetApplicationCount(), 1);
    EXPECT_EQ(f.card.RemoveApplication(nullptr), SC_E_BAD_PARAMS);

    EXPECT_EQ(f.card.RemoveAllApplications(), SC_OK);
    EXPECT_EQ(f.card.GetApplicationCount(), 0);
    EXPECT_TRUE(f.card.Dir().IsEmpty());
    EXPECT_EQ(f.card.Dir().GetPkcs15App(), nullptr);
}

}  // namespace

namespace {

TEST(Pkcs15Card, AddedApplicationIsFoundByAFreshCard)
{
    CardFixture f(SC_CARD_TYPE_SETCOS441);
    f.attached.card.model = &f.model;
    SCCardProfile refs;
    refs.SetRef(SC_PD_SO_PIN, 0x02);
    refs.SetRef(SC_PD_USER_PIN, 0x81);
    SCPkcs15App *app = nullptr;
    ASSERT_EQ(f.card.AddApplication(&app, refs, "Nowa"), SC_OK);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(f.card.Dir().GetPkcs15App(), app);
    EXPECT_EQ(f.card.Dir().GetAccessFlags(), 0x0B01u);
    SCPkcs15PinPolicy user;
    SCPkcs15PinPolicy so;
    ASSERT_EQ(f.card.CommitApplication(app, "1234", &user, "87654321", &so), SC_OK);

    // EF(DIR) on the card names the new DF 5015 with the card type's profile.
    const DirBytes &image = f.model.files[(std::vector<std::uint16_t>{0x3F00, 0x2F00})];
    const nlohmann::json record = pyDecode("DIRRecord", image);
    EXPECT_EQ(record["path"], "3f005015");
    EXPECT_EQ(record["label"], "Nowa");
    EXPECT_EQ(record["ddo"]["oid"], "1.3.6.1.4.1.32473.2.7.1");

    SCPkcs15Card fresh(&f.attached.card);
    ASSERT_EQ(fresh.Refresh(), SC_OK);
    ASSERT_EQ(fresh.GetApplicationCount(), 1);
    SCPkcs15App *found = fresh.GetHead();
    ASSERT_EQ(found->Refresh(true), SC_OK);
    std::uint8_t label[16];
    ASSERT_EQ(found->GetLabel(label, sizeof(label)), 4);
    EXPECT_EQ(std::string(label, label + 4), "Nowa");
    ASNobject *userPin = nullptr;
    ASNobject *soPin = nullptr;
    EXPECT_EQ(found->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &userPin), SC_OK);
    EXPECT_EQ(found->GetAuthObjectInfo(SC_PKCS15_SO_PIN, &soPin), SC_OK);
    EXPECT_EQ(found->GetPinReference(soPin), 0x02);
}

// An application added but never written is removed again with its record
// (EF(DIR) is not read over the record it points to).
TEST(Pkcs15Card, UnwrittenApplicationIsRemoved)
{
    CardFixture f(SC_CARD_TYPE_SETCOS441);
    f.attached.card.model = &f.model;
    SCCardProfile refs;
    refs.SetRef(SC_PD_SO_PIN, 0x02);
    refs.SetRef(SC_PD_USER_PIN, 0x81);
    SCPkcs15App *app = nullptr;
    ASSERT_EQ(f.card.AddApplication(&app, refs, "Nowa"), SC_OK);
    const ScStatus removed = f.card.RemoveAllApplications();
    EXPECT_TRUE(removed == SC_OK || removed == SC_E_FILE_NOT_FOUND) << std::hex << removed;
    EXPECT_EQ(f.card.GetApplicationCount(), 0);
    EXPECT_TRUE(f.card.Dir().Records().IsEmpty());
}

TEST(Pkcs15Card, AFailedAddLeavesNothingBehind)
{
    CardFixture f(SC_CARD_TYPE_GLOBALPLATFORM);
    SCCardProfile refs;
    SCPkcs15App *app = reinterpret_cast<SCPkcs15App *>(1);
    EXPECT_EQ(f.card.AddApplication(&app, refs, "Nowa"), SC_E_PKCS15_UNSUPPORTED_PROFILE);
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(f.card.GetApplicationCount(), 0);
    EXPECT_TRUE(f.card.Dir().Records().IsEmpty());
}

}  // namespace
