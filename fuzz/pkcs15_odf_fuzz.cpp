// EF(ODF) images: the decoding stays inside the image and accepts only
// the nine directory tags; what decodes writes an image that decodes to
// the same records and unrecognised entries and writes the same again.

#include "fuzz_support.h"
#include "libpkcs15/scpkcs15odf.h"

namespace {

using fuzz::Bytes;

Bytes imageOf(SCPkcs15ODF &odf) {
    MemFile out;
    FUZZ_CHECK(odf.Encode(out) >= 0);
    return fuzz::contentsOf(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 0x10000) return 0;
    SCPkcs15ODF odf(nullptr);
    MemFile in = fuzz::viewOf(data, size);
    const ScStatus r = odf.Decode(in, static_cast<std::int32_t>(size));
    FUZZ_CHECK(in.Tell() <= static_cast<std::int32_t>(size));
    if (r < 0) return 0;
    for (ListPosition p = odf.FirstPosition(); p != nullptr;) {
        const SCPkcs15OdfRecord *record = odf.NextRecord(p);
        FUZZ_CHECK(record->tag >= SC_PKCS15_ODF_PRIVATE_KEYS && record->tag <= SC_PKCS15_ODF_AUTH_OBJECTS);
    }
    const Bytes image = imageOf(odf);
    if (image.empty()) return 0;
    SCPkcs15ODF again(nullptr);
    MemFile reread = fuzz::viewOf(image.data(), image.size());
    FUZZ_CHECK(again.Decode(reread, static_cast<std::int32_t>(image.size())) == static_cast<ScStatus>(image.size()));
    FUZZ_CHECK(again.Records().GetCount() == odf.Records().GetCount());
    FUZZ_CHECK(again.UnrecognisedRecords().GetCount() == odf.UnrecognisedRecords().GetCount());
    FUZZ_CHECK(imageOf(again) == image);
    return 0;
}
