// The card manager's data viewer over any attribute value: the ASN.1 tree
// (bounded nesting), the text and hex forms and the chosen view; nothing
// may throw or crash, and the tree is built exactly when the bytes are DER.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "src/TokenDesk/asn1view.h"
#include "src/TokenDesk/objectproperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    ObjectProperties root;
    const bool der = IsDerData(data, size);
    FUZZ_CHECK(BuildAsn1ViewRows(root, data, size) == der);
    FUZZ_CHECK(der || root.GetChildCount() == 0);
    DataAsText(data, size);
    FUZZ_CHECK(!DataAsHexDump(data, size).isNull());
    const int view = ChooseDataView(data, size);
    FUZZ_CHECK(view >= 1 && view <= 3);
    return 0;
}
