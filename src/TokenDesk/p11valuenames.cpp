#include "src/TokenDesk/p11valuenames.h"

#include "app/pkcs11_format.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<std::uint32_t> g_readingVersion{kDefaultAttributeReadingVersion};

}  // namespace

void SetAttributeReadingVersion(std::uint32_t version)
{
    g_readingVersion = version != 0 ? version : kDefaultAttributeReadingVersion;
}

std::uint32_t GetAttributeReadingVersion()
{
    return g_readingVersion;
}

const char *CkKeyTypeName(CK_KEY_TYPE type, char *buffer, std::size_t size)
{
    return FormatCkValue(type, kKeyTypeNames, buffer, size);
}

const char *CkCertificateTypeName(CK_CERTIFICATE_TYPE type, char *buffer, std::size_t size)
{
    return FormatCkValue(type, kCertificateTypeNames, buffer, size);
}

const char *CkSessionStateName(CK_STATE state, char *buffer, std::size_t size)
{
    return FormatCkValue(state, kSessionStateNames, buffer, size);
}

long MechanismFlagsText(CK_FLAGS flags, char *buffer, std::size_t size)
{
    const long written = FormatFlags(flags, kMechanismFlagNames, buffer, size);
    if (written >= 0)
        return written + 1;
    // "0" of no flags counts as written whenever it fits.
    if (flags == 0 && buffer != nullptr && size > 1) {
        std::memcpy(buffer, "0", 2);
        return 2;
    }
    return flags == 0 ? 2 : written;
}

const CkMechanismEntry *FindMechanismEntry(CK_MECHANISM_TYPE type)
{
    return MechanismEntryOf(type);
}
