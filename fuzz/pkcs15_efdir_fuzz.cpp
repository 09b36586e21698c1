// EF(DIR) images from card data: whatever decodes encodes, and the encoding
// (records first, then the kept elements, then the SigG record) decodes in
// full without losing a record. Unless a bare AID element is kept (its
// path may follow it once the records moved ahead), it decodes to the same
// records and elements and encodes the same.

#include "fuzz_support.h"
#include "libpkcs15/scpkcs15carddir.h"

namespace {

using fuzz::Bytes;

Bytes encodeDir(SCPkcs15CardDir &dir) {
    MemFile out;
    const ScStatus written = dir.Encode(out);
    FUZZ_CHECK(written >= 0);
    FUZZ_CHECK(out.GetSize() == written);
    return fuzz::contentsOf(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 0xFFFF) return 0;
    SCPkcs15CardDir dir(nullptr);
    MemFile in = fuzz::viewOf(data, size);
    const ScStatus decoded = dir.Decode(in, static_cast<std::int32_t>(size));
    if (decoded < 0) {
        FUZZ_CHECK(dir.IsEmpty());
        return 0;
    }
    FUZZ_CHECK(decoded == 0 || decoded == static_cast<ScStatus>(size));
    const Bytes first = encodeDir(dir);
    const int records = dir.Records().GetCount();
    const int kept = dir.OtherEntries().GetCount();
    const bool sigG = dir.IsSigGPresent();
    bool bareAid = false;
    for (ListPosition at = dir.OtherEntries().GetHeadPosition(); at != nullptr;) {
        if (dir.OtherEntries().GetNext(at)->tag == 0x4F)
            bareAid = true;
    }

    SCPkcs15CardDir again(nullptr);
    MemFile view = fuzz::viewOf(first.data(), first.size());
    FUZZ_CHECK(again.Decode(view, static_cast<std::int32_t>(first.size())) == static_cast<ScStatus>(first.size()));
    FUZZ_CHECK(again.Records().GetCount() >= records);
    FUZZ_CHECK(again.IsSigGPresent() == sigG);
    const Bytes second = encodeDir(again);
    if (!bareAid) {
        FUZZ_CHECK(again.Records().GetCount() == records);
        FUZZ_CHECK(again.OtherEntries().GetCount() == kept);
        FUZZ_CHECK(second == first);
    }

    std::uint8_t aid[SC_PKCS15_MAX_AID];
    const int n = dir.MakeApplicationAid(aid);
    FUZZ_CHECK(n == 0 || (n >= 11 && n <= SC_PKCS15_MAX_AID));
    return 0;
}
