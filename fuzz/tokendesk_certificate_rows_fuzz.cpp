// The card manager's certificate description from arbitrary DER: whatever
// decodes as a certificate is described into rows (extensions of every
// kind included); nothing may throw or crash.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "libx509/certificate.h"
#include "src/TokenDesk/certificaterows.h"
#include "src/TokenDesk/extensionrows.h"
#include "src/TokenDesk/objectproperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    SignedCertificate certificate;
    if (certificate.readFrom(data, static_cast<int>(size), 0) > 0) {
        ObjectProperties root;
        DescribeCertificate(root, certificate, CString("c"));
        FUZZ_CHECK(root.GetChildCount() == 1);
    }
    // The same octets as an extension list.
    Extensions extensions;
    if (extensions.readFrom(data, static_cast<int>(size), 0) > 0) {
        ObjectProperties root;
        FUZZ_CHECK(DescribeExtensions(root, extensions) != nullptr);
    }
    return 0;
}
