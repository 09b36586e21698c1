// The SDO, PIN-object and key operations of SCCard_IAS until their own
// sources take them over.
#include "libsmartcard/sc_card_ias.h"

ScStatus SCCard_IAS::DeleteKeyObjects(std::uint8_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::DeleteKeyObjects(std::uint8_t, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::CreatePin(std::uint8_t, SCPinCreation *, const std::uint8_t *, int, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::DeleteSecurityObject(std::uint8_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::CreatePinObjects(std::uint8_t, SCPinCreation *, const std::uint8_t *, int, const SCCardProfile *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::PutSdoData(std::uint16_t, const std::uint8_t *, std::uint32_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::PutSdoComponent(std::uint32_t, std::uint32_t, std::uint32_t, const std::uint8_t *, std::uint32_t,
                                     bool)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::PutSdo(const SCFileHeader_IAS &, std::uint32_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ReadSdoData(const std::uint8_t *, std::uint32_t, SCFileHeader_IAS *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ReadSdo(SCFileHeader_IAS *, std::uint32_t, bool)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::CreatePinSdo(std::uint8_t, int, int, int, int, const std::uint8_t *, std::uint32_t,
                                  const std::uint8_t *, std::uint32_t, const std::uint8_t *, std::uint32_t, int, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::CreateDhParameters(std::uint8_t, const std::uint8_t *, std::uint32_t, const std::uint8_t *,
                                        std::uint32_t, const std::uint8_t *, std::uint32_t, std::uint8_t, std::uint8_t,
                                        std::uint8_t, const std::uint8_t *, int, const std::uint8_t *, std::uint32_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::WriteGlobalSecurityObjects(const SCCardProfile *, const std::uint8_t *, int, SCPinCreation *,
                                                const std::uint8_t *, int, SCPinCreation *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::WriteLocalSecurityObjects(const SCCardProfile *, const std::uint8_t *, int, SCPinCreation *,
                                               const std::uint8_t *, int, SCPinCreation *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::CreateKeyFile(int, std::uint32_t, std::uint16_t, std::uint32_t, const SCCardProfile *,
                                   std::uint8_t, SCFileHeader **)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::GenerateKeyPair(std::uint32_t, std::uint16_t, std::uint16_t, int, std::uint32_t,
                                     const std::uint8_t *, SCByteBuffer *, SCByteBuffer *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ImportPrivateKey(const SCRsaPrivateKey &, std::uint16_t, int, std::uint32_t,
                                      const SCCardProfile *, int, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ImportPublicKey(const std::uint8_t *, std::uint32_t, const std::uint8_t *, std::uint32_t,
                                     std::uint16_t, std::uint32_t, const SCCardProfile *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ReadPublicKey(std::uint32_t *, std::uint32_t *, std::uint8_t *, std::uint8_t *, int *,
                                   std::uint8_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ComputeSignature(const std::uint16_t *, int, std::uint8_t, int, int, const std::uint8_t *,
                                      std::uint32_t, std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ComputeSignature(const std::uint16_t *, int, std::uint8_t, int, int, std::uint32_t,
                                      const std::uint8_t *, std::uint32_t, std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::Decipher(const std::uint16_t *, int, std::uint8_t, int, const std::uint8_t *, std::uint32_t,
                              std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::DecipherWithKeyReference(const std::uint16_t *, int, std::uint8_t, const std::uint8_t *,
                                              std::uint32_t, std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ReadDhParametersRaw(std::uint8_t *, std::uint32_t *, std::uint8_t *, std::uint32_t *,
                                         std::uint8_t *, std::uint32_t *, std::uint8_t, int *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ImportDhPublicKeyRaw(const std::uint8_t *, std::uint32_t, std::uint8_t, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ReadDhPublicKeyRaw(std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::GenerateEcKeyPair(std::uint8_t, std::uint32_t, std::uint64_t, const SCCardProfile *,
                                       std::uint8_t, const std::uint8_t *, std::uint32_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ExportEcPublicKey(std::uint8_t, const std::uint16_t *, int, const SCCardProfile *,
                                       std::uint64_t, const std::uint8_t *, std::uint32_t)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard_IAS::ComputeEcdsaSignature(const std::uint16_t *, int, std::uint8_t, const std::uint8_t *,
                                           std::uint32_t, std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}
