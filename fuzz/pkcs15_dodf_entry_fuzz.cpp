// Data-object records (DODF entries) from card data, with and without the
// list's allowance for entries without name or OID: whatever reads writes
// DER that reads back to the same octets; the value and its copy agree.

#include <memory>

#include "fuzz_support.h"
#include "libasn/asnbool.h"
#include "libpkcs15/asnpkcs15commondataobjectattributes.h"
#include "libpkcs15/asnpkcs15dataobjectattributes.h"
#include "libpkcs15/asnpkcs15object.h"

namespace {

using fuzz::Bytes;
using DataObject = ASNPkcs15Object<ASNPkcs15CommonDataObjectAttributes, ASNnull, ASNPkcs15DataObjectAttributes>;

void inspect(ASNobject &object) {
    auto &record = dynamic_cast<DataObject &>(object);
    const int chosen = record.typeAttributes.chosenIndex();
    FUZZ_CHECK(chosen >= 0 && chosen <= 2);
    FUZZ_CHECK(record.classAttributes.bAllowEmptyContents || record.classAttributes.wasApplicationName ||
               record.classAttributes.wasApplicationOID);
    if (record.flags & ASN_FLAG_CONST) return;
    // The copy is untagged; its alternative writes what the record's does.
    ASNPkcs15DataObjectAttributes copy;
    copy.assign(record.typeAttributes);
    FUZZ_CHECK(copy.chosenIndex() == chosen);
    FUZZ_CHECK(fuzz::encodeChecked(*copy.m_chosenObject) == fuzz::encodeChecked(*record.typeAttributes.m_chosenObject));
}

std::unique_ptr<ASNobject> makeRecord(bool allowEmpty) {
    auto record = std::make_unique<DataObject>();
    record->classAttributes.bAllowEmptyContents = allowEmpty;
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const fuzz::ReadMode mode = fuzz::readModeOf(data[size - 1]);
    const bool allowEmpty = (data[size - 2] & 1) != 0;
    const Bytes input(data, data + size - 2);
    fuzz::checkWholeRead([allowEmpty] { return makeRecord(allowEmpty); }, input, mode, inspect);
    return 0;
}
