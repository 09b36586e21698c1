// Reads options through a registry source, for the tests that check what
// another process sees: registry_reader <source name> <kind>:<section>:<option>...
// with kind s, i, b or x (string, integer, boolean, binary) and "-" for the
// root section. Prints one line per option: its value, or "missing".

#include <cstdio>
#include <string>

#include "libutils/src/hexcodec.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    CfgRegistry source;
    source.SetName(argv[1]);
    if (!source.Open()) std::printf("open failed\n");
    for (int i = 2; i < argc; ++i) {
        const std::string query = argv[i];
        const std::size_t a = query.find(':'), b = query.find(':', a + 1);
        if (a != 1 || b == std::string::npos) return 2;
        const std::string section = query.substr(2, b - 2), option = query.substr(b + 1);
        const char *s = section == "-" ? nullptr : section.c_str();
        bool found = false;
        std::string value;
        switch (query[0]) {
            case 's': value = source.ReadString(s, option.c_str(), nullptr, found); break;
            case 'i': value = std::to_string(source.ReadInt(s, option.c_str(), 0, found)); break;
            case 'b': value = source.ReadBool(s, option.c_str(), false, found) ? "true" : "false"; break;
            case 'x': {
                const auto bytes = source.ReadBinary(s, option.c_str(), found);
                binaryToHexString(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, value);
                break;
            }
            default: return 2;
        }
        std::printf("%s\n", found ? value.c_str() : "missing");
    }
    return 0;
}
