// The path object base: absolute paths, the Path record, state and
// reset, the access queries and the fixed list-operation defaults.
#include <gtest/gtest.h>

#include <vector>

#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_filehdr_access.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libutils/src/memfile.h"
#include "pkcs15_app_fake.h"
#include "pkcs15test.h"

namespace {

using cardtest::AttachedCard;
using cardtest::FunctionCard;
using nlohmann::json;
using orvalis::test::Bytes;
using pkcs15test::pyEncode;
using pkcs15test::readAll;

using Ids = std::vector<std::uint16_t>;

SCPath pathOf(const Ids &ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

Ids absoluteOf(SCPkcs15PathObjectInfo &object)
{
    std::uint16_t count = 0;
    const std::uint16_t *ids = object.GetAbsolutePath(&count);
    // A null result is turned into an empty list, so a missing path fails the comparison instead
    // of being read.
    return ids != nullptr ? Ids(ids, ids + count) : Ids{};
}

TEST(PathObjectPaths, AbsolutePathsFromObjectAndApplicationPaths)
{
    struct Case {
        Ids path;
        Ids app;
        Ids absolute;
    };
    // A path without a leading 3F00 is appended to the application path, or to 3F00 alone when no
    // application path is set. A path that starts with 3F00 is already absolute and the
    // application path is ignored, as in the third row with 2F00.
    const Case cases[] = {
        {{0x4401}, {}, {0x3F00, 0x4401}},
        {{0x4401}, {0x3F00, 0x5015}, {0x3F00, 0x5015, 0x4401}},
        {{0x3F00, 0x2F00}, {0x3F00, 0x5015}, {0x3F00, 0x2F00}},
        {{0x5015, 0x4401}, {0x3F00}, {0x3F00, 0x5015, 0x4401}},
    };
    for (const Case &c : cases) {
        SCPkcs15PathObjectInfo object(nullptr);
        ASSERT_TRUE(object.SetPath(pathOf(c.path), 0, 0));
        // An empty application path is accepted with count 0, unlike the relative one that is
        // refused further down.
        ASSERT_TRUE(object.SetAppPath(c.app.data(), static_cast<std::uint16_t>(c.app.size())));
        EXPECT_EQ(absoluteOf(object), c.absolute);
        SCPath copy;
        ASSERT_TRUE(object.GetAbsolutePath(copy));
        EXPECT_TRUE(copy.IsEqual(c.absolute.data(), static_cast<std::uint16_t>(c.absolute.size())));
    }

    SCPkcs15PathObjectInfo object(nullptr);
    const Ids relative{0x5015};
    // An application path has to start with 3F00, and both overloads refuse 5015 alone.
    EXPECT_FALSE(object.SetAppPath(relative.data(), 1));
    EXPECT_FALSE(object.SetAppPath(pathOf(relative)));
    // No card: the file operations answer SC_E_BAD_USAGE and the queries false.
    MemFile out;
    EXPECT_EQ(object.ReadFile(out, false), SC_E_BAD_USAGE);
    EXPECT_EQ(object.GetLastStatus(), SC_E_BAD_USAGE);
    EXPECT_EQ(object.WriteFile(nullptr, 0, nullptr), SC_E_BAD_USAGE);
    EXPECT_EQ(object.DeleteFile(), SC_E_BAD_USAGE);
    EXPECT_FALSE(object.Exists());
    EXPECT_FALSE(object.CanRead(0));
}

TEST(PathObjectPaths, PathRecordsWithIndexAndLength)
{
    ASNPkcs15Path record;
    ASSERT_GT(readAll(record, pyEncode("Path", json{{"path", "3f0050154401"}, {"index", 2}, {"length", 10}})), 0);
    SCPkcs15PathObjectInfo object(nullptr);
    // The index of the record becomes the data offset and its length the data length, so a read
    // would cover bytes 2 to 11 of the file.
    ASSERT_TRUE(object.SetPathFromRecord(record));
    EXPECT_EQ(absoluteOf(object), Ids({0x3F00, 0x5015, 0x4401}));
    EXPECT_EQ(object.GetDataOffset(), 2u);
    EXPECT_EQ(object.GetDataLength(), 10u);

    ASNPkcs15Path plain;
    ASSERT_GT(readAll(plain, pyEncode("Path", json{{"path", "4401"}})), 0);
    // The same object is used again on purpose: a record without index and length must set the
    // window back to 0 and not keep 2 and 10.
    ASSERT_TRUE(object.SetPathFromRecord(plain));
    EXPECT_EQ(object.GetDataOffset(), 0u);
    EXPECT_EQ(object.GetDataLength(), 0u);

    struct Case {
        json a;
        json b;
        bool same;
    };
    // The comparison looks at the presence of the optional fields as well as at their values. In
    // the third row an explicit index 0 differs from no index, although both would start reading
    // at offset 0.
    const Case cases[] = {
        {{{"path", "4401"}}, {{"path", "4401"}}, true},
        {{{"path", "4401"}}, {{"path", "4402"}}, false},
        {{{"path", "4401"}, {"index", 0}}, {{"path", "4401"}}, false},
        {{{"path", "4401"}, {"index", 2}, {"length", 4}}, {{"path", "4401"}, {"index", 2}, {"length", 4}}, true},
        {{{"path", "4401"}, {"index", 2}, {"length", 4}}, {{"path", "4401"}, {"index", 2}, {"length", 5}}, false},
        {{{"path", "4401"}, {"index", 3}, {"length", 4}}, {{"path", "4401"}, {"index", 2}, {"length", 4}}, false},
    };
    for (const Case &c : cases) {
        ASNPkcs15Path a;
        ASNPkcs15Path b;
        ASSERT_GT(readAll(a, pyEncode("Path", c.a)), 0);
        ASSERT_GT(readAll(b, pyEncode("Path", c.b)), 0);
        EXPECT_EQ(SCPkcs15PathObjectInfo::SamePath(a, b), c.same) << c.a << " " << c.b;
    }
}

TEST(PathObjectState, ResetKeepsOrClearsTheBinding)
{
    pkcs15test::FakeApp app;
    ASNPkcs15Path auth;
    SCCardProfile secAttrs;
    for (const bool full : {false, true}) {
        SCPkcs15PathObjectInfo object(nullptr);
        object.SetPath(pathOf({0x4401}), 2, 8);
        object.SetAppPath(pathOf({0x3F00, 0x5015}));
        object.SetPkcs15App(&app);
        object.SetAuthObject(&auth);
        object.SetCreationTemplate(3, 0x11, &secAttrs);
        MemFile out;
        // Without a card this read fails and stores an error status, so the reset below has
        // something to clear.
        object.ReadFile(out, false);
        object.Reset(full);
        // State, last status, data window and authentication object are cleared by both kinds of
        // reset.
        EXPECT_EQ(object.GetState(), 0u);
        EXPECT_EQ(object.GetLastStatus(), -1);
        EXPECT_EQ(object.GetDataOffset(), 0u);
        EXPECT_EQ(object.GetAuthObject(), nullptr);
        // From here on the expectation depends on the kind of reset. Paths, application and
        // creation template survive a partial reset, so the object can be loaded again without
        // being set up anew; a full reset drops them.
        EXPECT_EQ(object.GetPath().GetCount() == 0, full);
        EXPECT_EQ(object.GetAppPath().GetCount() == 0, full);
        EXPECT_EQ(object.GetPkcs15App() == nullptr, full);
        EXPECT_EQ(object.GetCreateKind(), full ? 0 : 3);
        EXPECT_EQ(object.GetAccessFlags(), full ? SC_PKCS15_ACCESS_NOT_SET : 0x11u);
        EXPECT_EQ(object.GetCreationTemplate() == nullptr, full);
    }
}

TEST(PathObjectDefaults, ListOperationsAnswerWithoutTheCard)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x90, 0x00}; });
    cardtest::Connection connection(model);
    SCPkcs15PathObjectInfo object(connection.card);
    model.commands.clear();
    ASNPkcs15Path record;
    std::uint8_t out[8];
    std::uint32_t outLength = sizeof out;
    // The key operations answer that the handle has the wrong type, while the type query and the
    // save answer that the handle is invalid. Callers can tell the two cases apart.
    EXPECT_EQ(object.SignRsa(&record, 2, 0, out, 1, out, &outLength), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    EXPECT_EQ(object.SignEc(&record, 0, out, 1, out, &outLength), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    EXPECT_EQ(object.DeriveEc(&record, out, 1, out, &outLength), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    EXPECT_EQ(object.DecryptRsa(&record, 2, out, 1, out, &outLength), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    EXPECT_EQ(object.GetObjectType(&record), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(object.SaveObject(&record), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(object.NewRecord(nullptr, 0), SC_E_UNSUPPORTED_FEATURE);
    // Position and result start out non-null, so the checks below prove that FindObject clears
    // them. An empty search is reported as SC_OK with a null result, so callers must test the
    // pointer and not just the status.
    ListPosition position = reinterpret_cast<ListPosition>(&record);
    ASNobject *found = &record;
    EXPECT_EQ(object.FindObject(&position, nullptr, &found, false), SC_OK);
    EXPECT_EQ(position, nullptr);
    EXPECT_EQ(found, nullptr);
    // The same trick as above: GetValueObject must overwrite the pointer with null although it
    // returns SC_OK.
    SCPkcs15PathObjectInfo *value = &object;
    EXPECT_EQ(object.GetValueObject(&record, &value, true), SC_OK);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(object.GetRecordList(), nullptr);
    EXPECT_TRUE(model.commands.empty());
}

// A driver answering the access queries from a table; it reports the
// access-query feature when asked to.
class AccessCard : public SCCard {
public:
    ScStatus GetCardInfo(SCCardInfo *info) override
    {
        *info = SCCardInfo{};
        info->flags = queriesAccess ? 1u : 0u;
        return SC_OK;
    }
    ScStatus GetAccessConditions(const std::uint16_t *, int count, SCAccessCondition *requests, int requestCount,
                                 SCFileHeader **, int, bool, const SCCardProfile *) override
    {
        ++queries;
        // Only paths of three or more ids count as missing. A query for the directory 3F00 5015
        // has two and is still answered, so the right to create a file there can be judged.
        if (count > 2 && missing)
            return SC_E_FILE_NOT_FOUND;
        for (int i = 0; i < requestCount; ++i) {
            // The operation is read after Clear, so this relies on Clear dropping the references
            // but keeping the operation. An operation without a table entry ends up with no
            // reference at all.
            requests[i].Clear();
            for (std::uint16_t ref : references[requests[i].GetOperation()])
                requests[i].Add(ref);
        }
        return SC_OK;
    }
    bool queriesAccess = true;
    bool missing = false;
    int queries = 0;
    std::map<std::uint32_t, std::vector<std::uint16_t>> references;
};

TEST(PathObjectAccess, QueriesAnsweredFromTheCardsAccessRules)
{
    // The model answers 6A82 to every command. The access queries are answered by the driver's
    // table and do not depend on it, but the read at the end needs it to find the file missing.
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return Bytes{0x6A, 0x82}; });
    AttachedCard<AccessCard> attached(model);
    ASSERT_TRUE(attached.attached);
    AccessCard &card = attached.card;
    const std::uint16_t pin = SC_AC_PIN | 0x01;
    auto object = std::make_unique<SCPkcs15PathObjectInfo>(&card);
    object->SetPath(pathOf({0x3F00, 0x5015, 0x4401}), 0, 0);

    // A reference of 0 means that no authentication is needed. Reading and creating are therefore
    // free, while key use, deletion and update need the PIN reference, so the same query can
    // succeed with pin and fail with 0.
    card.references = {{SC_AC_OP_READ, {0}}, {SC_AC_OP_SECURITY_OPERATION, {pin}}, {SC_AC_OP_DELETE_SELF, {pin}},
                       {SC_AC_OP_CREATE_EF, {0}}, {SC_AC_OP_UPDATE, {pin}}};
    EXPECT_TRUE(object->CanRead(0));
    EXPECT_FALSE(object->CanUseKey(0));
    EXPECT_TRUE(object->CanDelete(pin));
    EXPECT_FALSE(object->CanDelete(0));
    bool exists = false;
    EXPECT_TRUE(object->CanWrite(pin, &exists));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(object->CanWrite(0, &exists));

    card.references[SC_AC_OP_READ] = {pin};
    EXPECT_FALSE(object->CanRead(0));

    // A file the card does not find can be written (created) and counts as deleted.
    card.missing = true;
    // Updating needs the PIN, yet 0 is enough here: for a missing file the free CREATE_EF rule of
    // the directory decides, and the exists flag is set to false.
    EXPECT_TRUE(object->CanWrite(0, &exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(object->CanDelete(0));

    // Without the access-query feature deletion and writing are never granted.
    card.missing = false;
    card.queriesAccess = false;
    // Deletion is now free by the table, so the refusal below can only come from the missing
    // access-query feature.
    card.references[SC_AC_OP_DELETE_SELF] = {0};
    EXPECT_FALSE(object->CanDelete(0));
    EXPECT_FALSE(object->CanWrite(0, &exists));

    // A file known to be missing: no query reaches the card.
    card.queriesAccess = true;
    MemFile out;
    // The 6A82 answer to this read marks the file as missing in the object.
    EXPECT_EQ(object->ReadFile(out, false), SC_E_FILE_NOT_FOUND);
    // The two answers below would be the same if the driver's table were asked, since reading
    // needs the PIN and deletion is free. Only the unchanged query count proves that they come
    // from the remembered status.
    const int queries = card.queries;
    EXPECT_FALSE(object->CanRead(0));
    EXPECT_TRUE(object->CanDelete(0));
    EXPECT_EQ(card.queries, queries);
}

}  // namespace
