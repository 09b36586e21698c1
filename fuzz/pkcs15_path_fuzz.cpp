// PKCS#15 paths from card data, plain and as a tagged alternative, and the
// object record template around them (common object attributes, a [0]
// NULL and a [1] path in either tagging): whatever reads writes DER that
// reads back to the same octets; the path's identifiers and a copy agree.

#include <memory>

#include "fuzz_support.h"
#include "libasn/asnbool.h"
#include "libasn/asnexpl.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15path.h"

namespace {

using fuzz::Bytes;
using Record = ASNPkcs15Object<ASNPkcs15Path, ASNnull, ASNPkcs15Path>;

void inspectPath(ASNPkcs15Path &path) {
    const int count = path.getFileIds(nullptr, 0);
    FUZZ_CHECK(count >= 0 && count == path.path.length / 2);
    unsigned short ids[8];
    const int got = path.getFileIds(ids, 8);
    FUZZ_CHECK(count > 8 ? got == -2 : got == count);
    if (path.flags & ASN_FLAG_CONST) return;
    // A copy takes the value; the tagging is the holder's.
    ASNPkcs15Path copy;
    asnCopyWrapper(copy, path);
    copy = path;
    FUZZ_CHECK(fuzz::encodeChecked(copy) == fuzz::encodeChecked(path));
}

void inspect(ASNobject &object) {
    if (auto *path = dynamic_cast<ASNPkcs15Path *>(&object)) {
        inspectPath(*path);
        return;
    }
    auto &record = dynamic_cast<Record &>(object);
    inspectPath(record.classAttributes);
    inspectPath(record.typeAttributes);
    if (record.flags & ASN_FLAG_CONST) return;
    ASNPkcs15CommonObjectAttributes copy;
    copy = record.commonObjectAttributes;
    FUZZ_CHECK(fuzz::encodeChecked(copy) == fuzz::encodeChecked(record.commonObjectAttributes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const fuzz::ReadMode mode = fuzz::readModeOf(data[size - 1]);
    const std::uint8_t selector = data[size - 2];
    const Bytes input(data, data + size - 2);
    switch (selector % 3) {
        case 0: fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15Path>(); }, input, mode, inspect); break;
        case 1:
            fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15Path>(0x80); }, input, mode, inspect);
            break;
        default: fuzz::checkWholeRead([] { return std::make_unique<Record>(); }, input, mode, inspect); break;
    }
    return 0;
}
