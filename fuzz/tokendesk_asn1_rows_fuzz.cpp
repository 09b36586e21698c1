// The card manager's rows of an arbitrary ASN.1 value, of a Name and of a
// general-name list from any DER; nothing may throw or crash.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "libasn/asnany.h"
#include "libx509/extensions.h"
#include "src/TokenDesk/asnvaluerows.h"
#include "src/TokenDesk/daterows.h"
#include "src/TokenDesk/objectproperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    ASNany value;
    if (value.readFrom(data, static_cast<int>(size), 0) > 0) {
        ObjectProperties root;
        AddAsn1ValueRow(root, CString("v"), value);
    }
    ObjectProperties names;
    FUZZ_CHECK(AddNameRowsFromDer(names, data, size) != nullptr);
    GeneralNames general;
    if (general.readFrom(data, static_cast<int>(size), 0) > 0) {
        ObjectProperties root;
        FUZZ_CHECK(AddGeneralNamesRows(root, general, CString("g")) != nullptr);
    }
    return 0;
}
