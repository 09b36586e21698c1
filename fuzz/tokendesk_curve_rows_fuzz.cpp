// The card manager's curve rows from an arbitrary CKA_EC_PARAMS value, and
// the public-key rows of an EC key with those parameters; nothing may throw
// or crash, and the rows always go under the node given.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "src/TokenDesk/curverows.h"
#include "src/TokenDesk/keyrows.h"
#include "src/TokenDesk/objectproperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 14) return 0;
    ObjectProperties root;
    FUZZ_CHECK(AddEcParametersRowsFromDer(root, data, size) == &root);
    FUZZ_CHECK(root.GetChildCount() == 1);
    const std::uint8_t point[] = {0x04, 0x01, 0x02};
    FUZZ_CHECK(AddEcPublicKeyRows(root, point, sizeof point, data, size, CString("k")) != nullptr);
    return 0;
}
