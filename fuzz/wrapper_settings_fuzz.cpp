// The wrapper's registry readers and its log file name expansion over any
// text: the first byte is the stored value's type, the rest its data (and
// the key path and the log file template).

#include <cstddef>
#include <cstdint>
#include <string>

#include "cspwrapper/wrappersettings.h"
#include "fuzz_support.h"
#include "registry/registry.h"

using namespace cspwrapper;
namespace reg = orvalis::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    reg::RegistryValue value;
    static const std::uint32_t types[] = {reg::kRegNone,   reg::kRegString, reg::kRegExpandString, reg::kRegBinary,
                                          reg::kRegDword,  reg::kRegQword,  reg::kRegMultiString};
    value.type = types[data[0] % 7];
    value.data.assign(data + 1, data + size);

    std::uint32_t number = 0xA5A5A5A5u;
    if (!registryValueToInt(value, number)) FUZZ_CHECK(number == 0xA5A5A5A5u);
    bool flag = true;
    if (!registryValueToBool(value, flag)) FUZZ_CHECK(flag);
    std::string text = "unchanged";
    if (registryValueToString(value, text))
        FUZZ_CHECK(text.size() <= value.data.size());
    else
        FUZZ_CHECK(text == "unchanged");

    const std::string input(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string rest;
    splitRegistryRoot(input, rest);
    FUZZ_CHECK(rest.size() <= input.size());
    const std::string expanded = expandLogFileName(input);
    // Without '$' (and '~') the template is the name.
    if (input.find('$') == std::string::npos && (input.empty() || input[0] != '~')) FUZZ_CHECK(expanded == input);
    fileName(input);
    fileBaseName(input);
    directoryOf(input);
    endsWithNoCase(input, "-x64");
    return 0;
}
