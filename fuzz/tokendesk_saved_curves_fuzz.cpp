// A saved curve's DER value as the registry returns it ("value%d" of
// SavedECCurves): what decodes must encode and decode again to the same, and
// listing it, matching it to a standard curve and its other form never fault.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "src/TokenDesk/curverows.h"
#include "src/TokenDesk/ecoptions.h"
#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/objectproperties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    CECOptionsDialog::ECDomainInfo info;
    if (!DecodeEcParameters(data, size, info.parameters)) return 0;
    const std::vector<std::uint8_t> der = EncodeEcParameters(info.parameters);
    FUZZ_CHECK(!der.empty());
    CECOptionsDialog::ECDomainInfo again;
    FUZZ_CHECK(DecodeEcParameters(der.data(), der.size(), again.parameters));
    FUZZ_CHECK(EcParametersEqual(info.parameters, again.parameters));

    CECOptionsDialog::ECDomainInfoList list;
    FUZZ_CHECK(list.AppendCopy(info) == 0);
    info.path = QStringLiteral("/saved/curve.der");
    list.AppendCopy(info);
    FUZZ_CHECK(list.FindEqual(info) == 1);
    std::vector<CurveListEntry> entries;
    for (std::uint32_t flags : {0u, 0x80000u, 0x3f0000u}) {
        const CurveFilter filter{flags, 1, 80, 256};
        FillStandardCurves(entries, filter, 5);
        AppendSavedCurves(entries, list, CurveFilter{flags | kEcDoNotClear, 1, 80, 256}, kSavedCurveBase, 0);
    }
    (void)StandardCurveOfParameters(info.parameters);
    ECDomainParameters other(0x30);
    if (OtherCurveForm(info.parameters, other)) FUZZ_CHECK(!EncodeEcParameters(other).empty());
    ObjectProperties rows;
    AddEcParametersRows(rows, info.parameters);
    return 0;
}
