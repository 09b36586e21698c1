// The table engine's index and data files from outside: a table opened from
// any pair of files is searched, walked both ways and read record by record,
// and the data file is walked alone, without crashing, growing memory from
// a length field or walking without end.

#include <fuzzer/FuzzedDataProvider.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "src/db/database.h"
#include "src/base/guards.h"

namespace {

// One folder per fuzzing process.
const std::string &folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/dbtable-fuzz-XXXXXX";
        const char *made = ::mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

void put(const std::string &path, const std::vector<std::uint8_t> &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

// Steps of one walk: no walk over a consistent or damaged file is longer
// than the entries its nodes can hold.
constexpr int kWalkLimit = 1 << 20;

void walk(DbTable &t, int first, int direction, std::size_t keys) {
    if (first != 1) return;
    int steps = 0;
    while (t.skip(direction) == 1) FUZZ_CHECK(++steps < kWalkLimit);
    PtrArrayGuard copies(keys);
    std::vector<std::uint8_t> data;
    t.data(copies.array(), &data, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto idxLength = input.ConsumeIntegral<std::uint16_t>();
    const std::vector<std::uint8_t> idx = input.ConsumeBytes<std::uint8_t>(idxLength);
    const std::vector<std::uint8_t> dta = input.ConsumeRemainingBytes<std::uint8_t>();
    const std::string name = folder() + "/t";
    put(name + ".idx", idx);
    put(name + ".dta", dta);

    DataFile alone;
    if (alone.open((name + ".dta").c_str()) == 1) {
        std::int32_t at = 0, next = 0;
        for (int r = alone.firstRecord(&at); r == 1; r = alone.nextRecord(at, &next), at = next) {
            FUZZ_CHECK(at >= DataFile::kHeaderSize && at < static_cast<std::int32_t>(dta.size()));
            PtrArrayGuard keys(static_cast<std::size_t>(alone.keyCount()));
            std::vector<std::uint8_t> bytes;
            std::int32_t length = 0;
            if (alone.read(at, keys.array(), &bytes, &length, true) > 0)
                FUZZ_CHECK(bytes.size() == static_cast<std::size_t>(length) && bytes.size() <= dta.size());
        }
        alone.close();
    }

    DbTable t;
    if (t.open(name.c_str()) != 1) return 0;
    const auto keys = static_cast<std::size_t>(t.keyCount());
    for (int i = 0; i < t.keyCount(); ++i) {
        t.selectIndex(i);
        for (const char *key : {"", "0", "5", "M", "zzzzzzzz"}) {
            if (t.find(key) != 0) {
                const std::int32_t ref = t.recNo();
                if (ref > 0) t.setRec(ref);
            }
        }
        walk(t, t.first(), 1, keys);
        walk(t, t.last(), -1, keys);
    }
    t.close();
    return 0;
}
