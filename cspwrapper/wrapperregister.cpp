// Self-registration of the wrapper as a provider and as the provider of two
// smart-card types, in our registry.

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cspwrapper/wrapperidentity.h"
#include "cspwrapper/wrapperregistration.h"
#include "cspwrapper/wrappersettings.h"
#include "registry/registry.h"

namespace cspwrapper {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
namespace reg = orvalis::platform;

namespace {

constexpr const char *kProvidersKey = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider";
constexpr const char *kSmartCardsKey = "SOFTWARE\\Microsoft\\Cryptography\\Calais\\SmartCards";
constexpr const char *kQuenzelKey = "SOFTWARE\\QUENZEL";
constexpr std::int32_t kEHandle = static_cast<std::int32_t>(0x80070006);
constexpr std::int32_t kBadPathName = static_cast<std::int32_t>(0x8007007B);
constexpr std::int32_t kBadSignature = static_cast<std::int32_t>(0x80090006);

// A Windows code for a registry or file errno value.
std::uint32_t windowsCodeOf(int error) {
    switch (error) {
    case ENOENT: return 2;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM: return 8;
    case ENOSPC: return 112;
    case EINVAL: return 87;
    default: return 31;  // ERROR_GEN_FAILURE
    }
}

std::int32_t hresultOf(std::uint32_t code) {
    if (code > 0 && code < 0x80000000u) return static_cast<std::int32_t>(0x80070000u | (code & 0xFFFF));
    return static_cast<std::int32_t>(code);
}

// The signature bytes of the ".sig" file beside the module; 0 or an HRESULT.
std::int32_t readSignatureFile(const std::string &modulePath, std::size_t dot, std::vector<std::uint8_t> &out) {
    const std::string sigPath = modulePath.substr(0, dot + 1) + "sig";
    std::ifstream in(sigPath, std::ios::binary);
    if (!in) return kBadSignature;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 72 || size > 136) return kBadSignature;
    in.seekg(0);
    out.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char *>(out.data()), size)) return hresultOf(windowsCodeOf(EIO));
    bool allZero = true;
    for (std::uint8_t b : out) allZero = allZero && b == 0;
    return allZero ? kBadSignature : 0;
}

std::int32_t registerAll() {
    const WrapperModule module = wrapperModule();
    if (!module.handle) return kEHandle;
    const std::string path = module.path;
    const std::size_t nameStart = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) return kBadPathName;

    RegistryKey provider;
    int e = RegistryKey::create(RegistryHive::LocalMachine, std::string(kProvidersKey) + "\\" + kWrapperProviderName,
                                provider);
    if (e != 0) return hresultOf(windowsCodeOf(e));
    if ((e = provider.setValue("Image Path", reg::registryString(path))) != 0 ||
        (e = provider.setValue("Type", reg::registryDword(kWrapperProviderType))) != 0)
        return hresultOf(windowsCodeOf(e));
    if (module.signatureResource && module.signatureResourceSize == kSignatureResourceSize) {
        if ((e = provider.setValue("SigInFile", reg::registryDword(0))) != 0) return hresultOf(windowsCodeOf(e));
    } else {
        std::vector<std::uint8_t> signature;
        if (const std::int32_t result = readSignatureFile(path, dot, signature); result != 0) return result;
        if ((e = provider.setValue("Signature", reg::registryBinary(signature.data(), signature.size()))) != 0)
            return hresultOf(windowsCodeOf(e));
    }
    for (int i = 0; i < 2; ++i) {
        RegistryKey card;
        e = RegistryKey::create(RegistryHive::LocalMachine, std::string(kSmartCardsKey) + "\\" + kSmartCardTypeNames[i],
                                card);
        if (e != 0) return hresultOf(windowsCodeOf(e));
        if ((e = card.setValue("ATR", reg::registryBinary(kSmartCardAtrs[i], sizeof kSmartCardAtrs[i]))) != 0 ||
            (e = card.setValue("ATRMask", reg::registryBinary(kSmartCardAtrMask, sizeof kSmartCardAtrMask))) != 0 ||
            (e = card.setValue("Crypto Provider", reg::registryString(kWrapperProviderName))) != 0)
            return hresultOf(windowsCodeOf(e));
    }
    return 0;
}

}  // namespace

std::int32_t registerWrapper() {
    const std::int32_t result = registerAll();
    if (result != 0) unregisterWrapper();
    return result;
}

std::int32_t unregisterWrapper() {
    RegistryKey parent;
    if (RegistryKey::create(RegistryHive::LocalMachine, kProvidersKey, parent) == 0)
        RegistryKey::remove(RegistryHive::LocalMachine, std::string(kProvidersKey) + "\\" + kWrapperProviderName);
    if (RegistryKey::create(RegistryHive::LocalMachine, kQuenzelKey, parent) == 0)
        RegistryKey::remove(RegistryHive::LocalMachine, std::string(kQuenzelKey) + "\\" + kWrapperProviderName);
    return 0;
}

}  // namespace cspwrapper
