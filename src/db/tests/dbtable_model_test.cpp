// The table engine against an in-memory model: random inserts with
// duplicate keys and deletions, then every kind of navigation, before and
// after the files are reopened.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/db/database.h"
#include "src/db/tests/tablefile.h"
#include "src/base/guards.h"
#include "testsupport/random_data.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::TempDir;
using orvalis::test::TestRandom;

constexpr int kPoolKeyLen = 41;  // the second index: few distinct keys

// What the table should hold for one record. Deleted records stay in the model with `live` off, so
// their keys can still be searched for.
struct Rec {
    std::string key[2];  // as stored: cut to the field
    std::int32_t ref = 0;
    std::vector<std::uint8_t> data;
    std::int64_t seq = 0;
    bool live = true;
};

// Keeps the records in insertion order and sorts them anew for each question, so its answers do
// not depend on any tree logic.
class Model {
public:
    explicit Model(int keyLen0) : width_{keyLen0, kPoolKeyLen} {}

    // Same rule as dbfile::keyLength(): up to the first NUL, then at most width - 1 bytes. A
    // 45-byte key in a field of 41 keeps 40.
    std::string cut(int idx, const std::string &key) const {
        const std::string upToNul = key.substr(0, key.find('\0'));
        return upToNul.substr(0, static_cast<std::size_t>(width_[idx] - 1));
    }
    void add(Rec r) {
        r.seq = static_cast<std::int64_t>(recs_.size());
        // The position is noted before the push, while the size still equals the index of the new
        // record.
        byRef_[r.ref] = recs_.size();
        recs_.push_back(std::move(r));
    }
    Rec &byRef(std::int32_t ref) { return recs_.at(byRef_.at(ref)); }
    std::vector<Rec> &all() { return recs_; }

    // Index order: key ascending, the newest of equal keys first.
    std::vector<const Rec *> order(int idx, bool liveOnly) const {
        // The pointers lead into recs_, so the result is valid only until the next add().
        std::vector<const Rec *> out;
        for (const Rec &r : recs_)
            if (r.live || !liveOnly) out.push_back(&r);
        std::sort(out.begin(), out.end(), [idx](const Rec *a, const Rec *b) {
            // std::string compares char as unsigned bytes, like the memcmp in compareKeys(), so
            // bytes above 0x7F sort last in both.
            if (a->key[idx] != b->key[idx]) return a->key[idx] < b->key[idx];
            return a->seq > b->seq;
        });
        return out;
    }

private:
    int width_[2];
    std::vector<Rec> recs_;
    std::map<std::int32_t, std::size_t> byRef_;
};

// A key of 0..width+2 bytes (so some are cut), including bytes above 0x7F.
std::string randomKey(TestRandom &rng, int width) {
    static const char alphabet[] = "ABCDEFGHIJ\xC4\x85\xFFz0";
    std::string key(rng.uniform(0, static_cast<std::size_t>(width) + 2), 'A');
    // uniform() includes its upper bound; minus 2 leaves out the terminating NUL, so generated
    // keys never contain one.
    for (char &c : key) c = alphabet[rng.uniform(0, sizeof alphabet - 2)];
    return key;
}

// The order matters: `name` is built from `dir`, and `table` is destroyed before the directory
// object.
struct Fixture {
    TempDir dir;
    std::string name = (dir.path() / "tbl").string();
    DbTable table;
};

// An ASSERT here leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void expectAt(DbTable &t, const Rec &r, int idx) {
    PtrArrayGuard keys(2);
    std::vector<std::uint8_t> data;
    std::int32_t length = -1;
    ASSERT_EQ(t.data(keys.array(), &data, &length), 1);
    EXPECT_EQ(std::string(keys[static_cast<std::size_t>(idx)]), r.key[idx]);
    EXPECT_EQ(t.recNo(), r.ref);
    EXPECT_EQ(data, r.data);
    EXPECT_EQ(length, static_cast<std::int32_t>(r.data.size()));
}

// Checks one index against the model by walking both ways, searching and jumping. It leaves the
// table on this index, at whatever record the last probe reached.
void verifyIndex(DbTable &t, Model &m, int idx, TestRandom &rng) {
    SCOPED_TRACE("index " + std::to_string(idx));
    ASSERT_EQ(t.selectIndex(idx), 1);
    const auto live = m.order(idx, true);
    ASSERT_FALSE(live.empty());

    ASSERT_EQ(t.first(), 1);
    for (std::size_t i = 0; i < live.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(expectAt(t, *live[i], idx)) << "forward " << i;
        // The step after the last record must give -1.
        ASSERT_EQ(t.skip(1), i + 1 < live.size() ? 1 : -1) << "forward " << i;
    }
    EXPECT_EQ(t.recNo(), live.back()->ref);  // unchanged at the end
    ASSERT_EQ(t.last(), 1);
    // Counts down with the test before the decrement, as an unsigned index cannot go below 0.
    for (std::size_t i = live.size(); i-- > 0;) {
        ASSERT_EQ(t.recNo(), live[i]->ref) << "backward " << i;
        ASSERT_EQ(t.skip(-1), i > 0 ? 1 : -1) << "backward " << i;
    }

    // find: stored keys (live or deleted), keys cut from longer ones, new keys.
    auto &recs = m.all();
    for (int probe = 0; probe < 400; ++probe) {
        std::string key;
        switch (probe % 4) {
        case 0:
        case 1: key = recs[rng.uniform(0, recs.size() - 1)].key[idx]; break;
        // If the stored key already fills its field, the added bytes are cut off and the search is
        // exact; otherwise it asks for a longer key with the same beginning.
        case 2: key = recs[rng.uniform(0, recs.size() - 1)].key[idx] + "QQQQQQQQQQQQQQQQ"; break;
        default: key = randomKey(rng, idx == 0 ? 200 : kPoolKeyLen); break;
        }
        const std::string cutKey = m.cut(idx, key);
        // Only live records are looked at, so a key whose records are all deleted expects the next
        // greater one (3) or the end (-1).
        const auto it = std::find_if(live.begin(), live.end(), [&](const Rec *r) { return r->key[idx] >= cutKey; });
        const int expected = it == live.end() ? -1 : ((*it)->key[idx] == cutKey ? 1 : 3);
        // The uncut key is passed, so the table has to do the cutting itself.
        ASSERT_EQ(t.find(key.c_str()), expected) << "find " << key;
        // When nothing is great enough, the table is expected to stand on its last live record.
        ASSERT_EQ(t.recNo(), it == live.end() ? live.back()->ref : (*it)->ref) << "find " << key;
    }

    // skip(n) from records positioned by setRec; at an end nothing moves.
    for (int probe = 0; probe < 200; ++probe) {
        const std::size_t from = rng.uniform(0, live.size() - 1);
        // Every tenth probe jumps by the full number of records, which is outside from any start;
        // the others move by -7 to 7, with 0 among them.
        const int n = probe % 10 == 0 ? static_cast<int>(live.size()) : static_cast<int>(rng.uniform(0, 14)) - 7;
        ASSERT_EQ(t.setRec(live[from]->ref), 1);
        const auto to = static_cast<std::int64_t>(from) + n;
        const bool inside = to >= 0 && to < static_cast<std::int64_t>(live.size());
        ASSERT_EQ(t.skip(n), inside ? 1 : -1) << from << " by " << n;
        ASSERT_EQ(t.recNo(), live[inside ? static_cast<std::size_t>(to) : from]->ref) << from << " by " << n;
    }
}

// The parameter is the key length of the first index; the second always uses kPoolKeyLen.
class DbTableModel : public ::testing::TestWithParam<int> {};

TEST_P(DbTableModel, MatchesMultimapBeforeAndAfterReopen) {
    const int keyLen = GetParam();
    TestRandom rng;
    // Puts the seed into every failure message, so a failing random run can be identified.
    SCOPED_TRACE(rng.seedText());
    Fixture f;
    const IndexShape shapes[2] = {{static_cast<std::int16_t>(keyLen), 4096}, {kPoolKeyLen, 4096}};
    ASSERT_EQ(f.table.create(f.name.c_str(), 2, shapes), 1);
    ASSERT_EQ(f.table.open(f.name.c_str()), 1);

    // Enough records for the root to split above a level of inner nodes.
    const int maximum = ((4096 - 16) / (keyLen + 8)) & ~1;
    // For 41-byte keys the maximum is 82 and the count 83 * 42 * 8 / 5 = 5577. Half-full leaves
    // would need only 83 * 42 = 3486 records for 83 leaves; the factor allows for fuller ones. The
    // depth check below confirms that it was enough.
    const int count = (maximum + 1) * (maximum / 2 + 1) * 8 / 5;
    Model m(keyLen);
    std::vector<std::string> pool;
    // Just 60 keys for all records: with 5577 of them about 93 share a key, more than the 82 a
    // node holds, so runs of equal keys cross leaf borders.
    for (int i = 0; i < 60; ++i) pool.push_back(randomKey(rng, kPoolKeyLen - 1));
    for (int i = 0; i < count; ++i) {
        // About three in ten first keys repeat one already stored.
        std::string k0 = (i > 0 && rng.uniform(0, 9) < 3) ? m.all()[rng.uniform(0, m.all().size() - 1)].key[0]
                                                           : randomKey(rng, keyLen);
        const std::string k1 = pool[rng.uniform(0, pool.size() - 1)];
        Rec r;
        r.key[0] = m.cut(0, k0);
        r.key[1] = m.cut(1, k1);
        r.data = rng.bytes(rng.uniform(0, 40));
        const char *keys[2] = {k0.c_str(), k1.c_str()};
        // Fills in r.ref, which add() needs as its lookup key, so the model is updated afterwards.
        ASSERT_EQ(f.table.insert(keys, r.data.data(), static_cast<std::int32_t>(r.data.size()), &r.ref), 1) << i;
        m.add(r);
        if (i % 5 == 4) {  // delete one random live record now and then
            // The reference stays valid because nothing is added to the model before `live` is
            // cleared. At most one record in five is deleted, so live ones always remain.
            Rec &victim = m.all()[rng.uniform(0, m.all().size() - 1)];
            if (!victim.live) continue;
            // i is 4, 9, 14 and so on, so the deletions alternate between the two indexes.
            ASSERT_EQ(f.table.selectIndex(static_cast<int>(i % 2)), 1);
            ASSERT_EQ(f.table.setRec(victim.ref), 1);
            ASSERT_EQ(f.table.deleteRec(), 1);
            victim.live = false;
        }
    }
    const auto idx = dbtest::load(f.name + ".idx");
    // Guards the test itself: with a shallower tree, splits of inner nodes would go untested.
    ASSERT_GE(dbtest::depth(idx, 0, keyLen), 3) << "the inner nodes never split";

    for (int idx = 0; idx < 2; ++idx) ASSERT_NO_FATAL_FAILURE(verifyIndex(f.table, m, idx, rng));
    ASSERT_EQ(f.table.close(), 1);

    ASSERT_EQ(f.table.open(f.name.c_str()), 1);
    // Open leaves index 0 selected on its first live record.
    ASSERT_NO_FATAL_FAILURE(expectAt(f.table, *m.order(0, true).front(), 0));
    // Starts with index 1 this time, so the first check after reopening has to switch away from
    // the selected index.
    for (int idx = 1; idx >= 0; --idx) ASSERT_NO_FATAL_FAILURE(verifyIndex(f.table, m, idx, rng));
}

// With 4096-byte nodes these lengths give 240, 82, 28 and 28 keys per node, so both wide and
// narrow trees are covered. The record count ranges from 46657 for length 9 down to 696 for 129
// and 130.
INSTANTIATE_TEST_SUITE_P(KeyLengths, DbTableModel, ::testing::Values(9, 41, 129, 130),
                         [](const auto &info) { return "key" + std::to_string(info.param); });

}  // namespace
