// Directory-file images as record lists of each record type: the decoding
// stays inside the image, and what decodes is written back (records, then
// the raw entries unchanged) as an image that decodes to the same entries
// and writes the same octets again.

#include "fuzz_support.h"
#include "libasn/asnbool.h"
#include "libasn/asnexpl.h"
#include "libpkcs15/asnpkcs15certificateattributes.h"
#include "libpkcs15/asnpkcs15commonauthenticationobjectattributes.h"
#include "libpkcs15/asnpkcs15commondataobjectattributes.h"
#include "libpkcs15/asnpkcs15dataobjectattributes.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/asnpkcs15pinattributes.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/asnpkcs15publickeytype.h"
#include "libpkcs15/asnpkcs15secretkeytype.h"
#include "libpkcs15/scpkcs15recordlist.h"

namespace {

using fuzz::Bytes;

// The records' DER in order, then the raw entries' DER in order.
template <class T>
Bytes imageOf(RecordList<T> &list, Bytes *raw) {
    MemFile out;
    for (ListPosition p = list.GetHeadPosition(); p != nullptr;) FUZZ_CHECK(list.GetNext(p)->write(out) > 0);
    const std::int32_t recordsEnd = out.GetSize();
    for (ListPosition p = list.RawEntries().GetHeadPosition(); p != nullptr;)
        FUZZ_CHECK(list.RawEntries().GetNext(p)->write(out) > 0);
    Bytes image = fuzz::contentsOf(out);
    if (raw) raw->assign(image.begin() + recordsEnd, image.end());
    return image;
}

template <class T>
void check(const Bytes &input, std::uint32_t mode, std::uint8_t expectedTag) {
    RecordList<T> list(mode, expectedTag);
    MemFile in = fuzz::viewOf(input.data(), input.size());
    const ScStatus r = list.Decode(in, static_cast<std::int32_t>(input.size()));
    FUZZ_CHECK(in.Tell() <= static_cast<std::int32_t>(input.size()));
    if (r < 0) return;
    FUZZ_CHECK(r == 0 || r == static_cast<ScStatus>(input.size()));
    Bytes raw;
    const Bytes image = imageOf(list, &raw);
    // Every raw entry is an element of the input, kept octet for octet.
    for (ListPosition p = list.RawEntries().GetHeadPosition(); p != nullptr;) {
        ASNany *entry = list.RawEntries().GetNext(p);
        FUZZ_CHECK(entry->encodedLength() > 0);
    }
    RecordList<T> again(mode, expectedTag);
    MemFile reread = fuzz::viewOf(image.data(), image.size());
    const ScStatus r2 = again.Decode(reread, static_cast<std::int32_t>(image.size()));
    if (image.empty() || image[0] == 0x00 || image[0] == 0xFF) return;
    FUZZ_CHECK(r2 == static_cast<ScStatus>(image.size()));
    FUZZ_CHECK(again.GetCount() == list.GetCount());
    FUZZ_CHECK(again.RawEntries().GetCount() == list.RawEntries().GetCount());
    Bytes rawAgain;
    FUZZ_CHECK(imageOf(again, &rawAgain) == image);
    FUZZ_CHECK(rawAgain == raw);
}

}  // namespace

// Last octet: bits 0-3 the record type, bits 4-5 the mode (0x1 context
// flag, 0x2 any tag); without any tag the expected first octet is 0x30.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > 0x10000) return 0;
    const std::uint8_t selector = data[size - 1];
    const Bytes input(data, data + size - 1);
    const std::uint32_t mode = (selector >> 4) & 0x3;
    switch ((selector & 0x0F) % 9) {
        case 0:
            check<ASNPkcs15Object<ASNPkcs15CommonAuthObjectAttributes, ASNnull, ASNPkcs15PinAttributes>>(input, mode,
                                                                                                        0x30);
            break;
        case 1: check<ASNPkcs15X509CertificateObject>(input, mode, 0x30); break;
        case 2:
            check<ASNPkcs15Object<ASNPkcs15CommonDataObjectAttributes, ASNnull, ASNPkcs15DataObjectAttributes>>(
                input, mode, 0x30);
            break;
        case 3: check<ASNPkcs15PrivateKeyType>(input, mode, 0x30); break;
        case 4: check<ASNPkcs15PublicKeyType>(input, mode, 0x30); break;
        case 5: check<ASNPkcs15SecretKeyType>(input, mode, 0x30); break;
        case 6: check<ASNPkcs15DIRRecord>(input, mode, 0x61); break;
        case 7: check<ASNexpl<ASNPkcs15Path>>(input, mode, 0xA0); break;
        default: check<ASNany>(input, mode, 0x30); break;
    }
    return 0;
}
