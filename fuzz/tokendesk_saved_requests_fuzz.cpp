// The saved request values as the registry returns them: a saved name's DER
// and a CV parameter set's text. What reads back must write out the same
// and read again to the same; the list rows of a name never fault.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "src/TokenDesk/cvparameters.h"
#include "src/TokenDesk/pkcs10panel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    DistinguishedName dn;
    if (DecodeSavedDn(data, size, dn)) {
        std::vector<std::uint8_t> der;
        FUZZ_CHECK(dn.encode(der) > 0);
        DistinguishedName again;
        FUZZ_CHECK(DecodeSavedDn(der.data(), der.size(), again) && again == dn);
        CPkcs10RequestPanel panel;
        panel.LoadDnIntoList(dn, false);
        FUZZ_CHECK(static_cast<int>(panel.Rows().size()) == dn.getAttributeCount());
        panel.CollectDn();
        (void)DnOneLineText(dn, true);
    }
    const CString text = CStringFromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CVRequestParameters set;
    if (set.FromText(text) && set.externalKind >= 0 && set.externalKind <= 2) {
        CVRequestParameters back;
        FUZZ_CHECK(back.FromText(set.ToText()) && back.Equals(set, false));
    }
    return 0;
}
