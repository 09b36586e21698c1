// EF(ODF) from card data: whatever decodes writes its records and kept
// elements back, and that encoding decodes to the same records and
// encodes to the same octets again.

#include "fuzz_support.h"
#include "libpkcs15/scpkcs15odf.h"

namespace {

using fuzz::Bytes;

ScStatus decode(SCPkcs15ODF &odf, const Bytes &bytes) {
    MemFile in = fuzz::viewOf(bytes.data(), bytes.size());
    return odf.Decode(in, static_cast<std::int32_t>(bytes.size()));
}

Bytes encode(SCPkcs15ODF &odf) {
    MemFile out;
    FUZZ_CHECK(odf.Encode(out) >= 0);
    return fuzz::contentsOf(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const Bytes input(data, data + size);
    SCPkcs15ODF odf(nullptr);
    if (decode(odf, input) < 0) return 0;
    const Bytes first = encode(odf);
    SCPkcs15ODF again(nullptr);
    FUZZ_CHECK(decode(again, first) == static_cast<ScStatus>(first.size()));
    FUZZ_CHECK(again.Records().GetCount() == odf.Records().GetCount());
    FUZZ_CHECK(again.UnrecognisedRecords().GetCount() == odf.UnrecognisedRecords().GetCount());
    FUZZ_CHECK(encode(again) == first);
    for (ListPosition pos = odf.FirstPosition(); pos;) odf.NextRecord(pos)->inner.getFileIds(nullptr, 0);
    return 0;
}
