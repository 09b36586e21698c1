// The card manager's certificate node over an arbitrary CKA_VALUE: the
// value is decoded, classified, hashed and described; nothing may throw or
// crash.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "src/TokenDesk/certificateobj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    CertificateObj node;
    CK_ATTRIBUTE value{CKA_VALUE, const_cast<std::uint8_t *>(data), static_cast<CK_ULONG>(size)};
    FUZZ_CHECK(node.GetPkcs11Object()->StoreTemplate(&value, 1) == CKR_OK);
    node.isRead = 1;
    const int decoded = node.DecodeValue();
    FUZZ_CHECK(decoded == node.isDecoded);
    std::uint8_t hash[20];
    FUZZ_CHECK(node.ComputeHash(hash) == (size > 0));
    node.IsSigningOnlyCertificate();
    node.HasLogonUsage();
    node.BuildProperties();
    FUZZ_CHECK(node.properties.GetChildCount() > 0);
    return 0;
}
