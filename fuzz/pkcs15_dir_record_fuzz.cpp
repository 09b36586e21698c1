// EF(DIR) records from card data in the standard, SigG and swapped-tag
// forms: whatever reads writes DER that reads back to the same octets. A
// swapped-tag record is never written itself: it is copied into a standard
// record, whose DER, when a standard record reads it, writes the same again.

#include <memory>

#include "fuzz_support.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/asnpkcs15dirrecord_zerazidire.h"
#include "libpkcs15/asnsiggdirrecord.h"

namespace {

using fuzz::Bytes;

void inspect(ASNobject &object) {
    auto *record = dynamic_cast<ASNPkcs15DIRRecord *>(&object);
    if (!record) return;
    unsigned short ids[8];
    const int count = record->getPathFileIds(nullptr, 0);
    const int got = record->getPathFileIds(ids, 8);
    FUZZ_CHECK(count > 8 ? got == -2 : got == count);
}

void checkSwapped(const Bytes &input, const fuzz::ReadMode &mode) {
    ASNPkcs15DIRRecord_Zerazidire swapped;
    MemFile in = fuzz::viewOf(input.data(), input.size());
    if (swapped.read(in, mode.limited ? static_cast<int>(input.size()) : -1, mode.readFlags) <= 0) return;
    inspect(swapped);
    ASNPkcs15DIRRecord standard;
    standard = swapped;
    const Bytes der = fuzz::encodeChecked(standard);
    ASNPkcs15DIRRecord again;
    if (again.readFrom(der, 0) <= 0) return;
    FUZZ_CHECK(fuzz::encodeChecked(again) == der);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const fuzz::ReadMode mode = fuzz::readModeOf(data[size - 1]);
    const std::uint8_t selector = data[size - 2];
    const Bytes input(data, data + size - 2);
    switch (selector % 3) {
        case 0:
            fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15DIRRecord>(); }, input, mode, inspect);
            break;
        case 1:
            fuzz::checkWholeRead([] { return std::make_unique<ASNSigGDirRecord>(); }, input, mode, inspect);
            break;
        default: checkSwapped(input, mode); break;
    }
    return 0;
}
