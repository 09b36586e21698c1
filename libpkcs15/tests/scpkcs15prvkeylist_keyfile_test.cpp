// Key files and references of new private keys: a free reference in the
// key directories 6000, 6001, ... of a ClassIC card, a new key file from
// 6000 elsewhere, and the key object made ready for the card's key work.
#include <gtest/gtest.h>

#include <vector>

#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "pkcs15_app_fake.h"
#include "pkcs15_prkey_fixture.h"

namespace {

using pkcs15test::PrivateKeyFixture;

std::vector<std::uint16_t> idsOf(const SCPath &path)
{
    return std::vector<std::uint16_t>(path.GetIds(), path.GetIds() + path.GetCount());
}

std::vector<std::uint16_t> recordPath(ASNPkcs15PrivateKeyType &record)
{
    std::vector<std::uint16_t> ids(8);
    const int n = record.getValuePath()->getFileIds(ids.data(), 8);
    ids.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return ids;
}

}  // namespace

// Every reference of DF 6000 is taken (by the card's other applications):
// the native key goes to DF 6001 with its first reference.
TEST(PrivateKeyFiles, ClassicKeyGoesToTheNextKeyDirectory)
{
    PrivateKeyFixture k(1024);
    k.card.card().family = SC_CARD_TYPE_CLASSIC;
    k.card.card().rsaCaps = SC_PKCS15_CAP_KEY_AS_FILE;
    pkcs15test::FakeApp app(&k.card.card());
    std::vector<int> asked;
    app.freeElsewhere = [&](int ref) {
        asked.push_back(ref);
        return asked.size() > 31;
    };
    k.list.SetPkcs15App(&app);
    SCCardProfile template_;
    ASSERT_EQ(k.list.PrepareNewKey(k.record, 3, 0x41, &template_), SC_OK);
    EXPECT_EQ(recordPath(*k.record), (std::vector<std::uint16_t>{0x3F00, 0x5015, 0x6001}));
    EXPECT_EQ(k.record->getCommonKeyAttributes().getKeyReference(), 1);
    auto *key = dynamic_cast<SCPkcs15PrivateRsaKeyObject *>(k.record->getKeyObject());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKeyReference(), 1);
    EXPECT_EQ(idsOf(key->GetPath()), (std::vector<std::uint16_t>{0x3F00, 0x5015, 0x6001}));
    EXPECT_EQ(key->GetState() & (SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED),
              SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
    EXPECT_EQ(key->GetCreateKind(), 3);
    EXPECT_EQ(key->GetAccessFlags(), 0x41u);
    EXPECT_TRUE(k.card.card().log.empty());
}

// A card that keeps keys in key files: a free file id from 6000 in the
// list's directory, no key reference.
TEST(PrivateKeyFiles, KeyFileFromTheFirstFreeId)
{
    PrivateKeyFixture k(1024);
    pkcs15test::FakeApp app(&k.card.card());
    k.list.SetPkcs15App(&app);
    k.card.card().selectResults = {SC_OK, SC_E_FILE_NOT_FOUND};
    ASSERT_EQ(k.list.PrepareNewKey(k.record, 0, 0x41, nullptr), SC_OK);
    EXPECT_EQ(recordPath(*k.record), (std::vector<std::uint16_t>{0x3F00, 0x5015, 0x6000}));
    EXPECT_FALSE(k.record->getCommonKeyAttributes().wasKeyReference);
    EXPECT_EQ(k.record->getKeyObject()->GetKeyReference(), SC_PKCS15_NO_KEY_REFERENCE);

    // A given path and a free reference in it.
    ASNPkcs15Path path;
    const std::uint16_t ids[] = {0x3F00, 0x5015, 0x7000};
    ASSERT_TRUE(path.setFileIds(ids, 3));
    ASSERT_EQ(k.list.AssignKeyFile(k.record, &path, 0), SC_OK);
    EXPECT_EQ(recordPath(*k.record), (std::vector<std::uint16_t>{0x3F00, 0x5015, 0x7000}));
    EXPECT_EQ(k.record->getCommonKeyAttributes().getKeyReference(), 1);
    EXPECT_EQ(k.record->getKeyObject()->GetKeyReference(), 1);

    // A record whose value is held in it has no key file.
    PrivateKeyFixture software(1024);
    software.record->setValueChoice(1);
    EXPECT_EQ(software.list.AssignKeyFile(software.record, &path, 0), SC_E_BAD_USAGE);
}
