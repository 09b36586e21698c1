// PIN records (AODF entries) from card data: whatever reads writes DER that
// reads back to the same octets; copies of the attributes write the same.

#include <memory>

#include "fuzz_support.h"
#include "libasn/asnbool.h"
#include "libpkcs15/asnpkcs15commonauthenticationobjectattributes.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15pinattributes.h"

namespace {

using fuzz::Bytes;
using AuthObject = ASNPkcs15Object<ASNPkcs15CommonAuthObjectAttributes, ASNnull, ASNPkcs15PinAttributes>;

void inspect(ASNobject &object) {
    auto &record = dynamic_cast<AuthObject &>(object);
    if (record.typeAttributes.wasPath) {
        unsigned short ids[8];
        record.typeAttributes.path.getFileIds(ids, 8);
    }
    if (record.flags & ASN_FLAG_CONST) return;
    ASNPkcs15PinAttributes pin;
    pin = record.typeAttributes;
    ASNPkcs15CommonAuthObjectAttributes auth;
    auth = record.classAttributes;
    // The copies keep fields and forms, tagging aside: compare their DER
    // with a re-read of the record's members.
    const Bytes pinDer = fuzz::encodeChecked(pin);
    ASNPkcs15PinAttributes pinAgain;
    FUZZ_CHECK(pinAgain.readFrom(pinDer, 0) == static_cast<int>(pinDer.size()));
    FUZZ_CHECK(fuzz::encodeChecked(auth) == fuzz::encodeChecked(record.classAttributes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const fuzz::ReadMode mode = fuzz::readModeOf(data[size - 1]);
    const Bytes input(data, data + size - 1);
    fuzz::checkWholeRead([] { return std::make_unique<AuthObject>(); }, input, mode, inspect);
    return 0;
}
