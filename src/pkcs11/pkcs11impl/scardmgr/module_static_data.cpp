#include "src/pkcs11/pkcs11impl/scardmgr/module_static_data.h"

#include <cstring>
#include <iterator>

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_status.h"

ScStatus CheckCardName(const SCFileHeader *masterFileHeader, const char *name)
{
    if (!masterFileHeader || !name) return SC_E_CARD_UNSUPPORTED;
    std::uint16_t length = 0;
    const std::uint8_t *dfName = masterFileHeader->GetDfName(&length);
    const std::size_t expected = std::strlen(name);
    if (!dfName || length != expected || std::memcmp(dfName, name, expected) != 0) return SC_E_CARD_UNSUPPORTED;
    return SC_OK;
}

int SigningAlgorithmCode(std::uint8_t code)
{
    static constexpr int kMap[] = {0, 0, 84, 86, 85, 86, 13, 82, 87, 88, 88, 88, 84, 88, 72, 82, 0, 84, 90, 90, 82};
    return code < std::size(kMap) ? kMap[code] : 0;
}
