#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libsmartcard/sc_filehdr_globalplatform.h"

class SCCardProfile;

// SDO class tags (the SDO tag with its reference bits cleared).
constexpr std::uint32_t SC_IAS_SDO_PIN = 0xBF8100;
constexpr std::uint32_t SC_IAS_SDO_SYMMETRIC = 0xBF8A00;
constexpr std::uint32_t SC_IAS_SDO_SYMMETRIC2 = 0xBF8B00;
constexpr std::uint32_t SC_IAS_SDO_RSA_PRIVATE = 0xBF9000;
constexpr std::uint32_t SC_IAS_SDO_EC_PRIVATE = 0xBF9200;
constexpr std::uint32_t SC_IAS_SDO_RSA_PUBLIC = 0xBFA000;
constexpr std::uint32_t SC_IAS_SDO_DH_PARAMETERS = 0xBFA100;
constexpr std::uint32_t SC_IAS_SDO_EC_PUBLIC = 0xBFA200;
constexpr std::uint32_t SC_IAS_SDO_SECURITY_ENV = 0xBFFB00;

// Wrappers of a GET DATA answer and the header part of an SDO.
constexpr std::uint32_t SC_IAS_TAG_HEADER_LIST = 0x4D;
constexpr std::uint32_t SC_IAS_TAG_SDO_TEMPLATE = 0x70;
constexpr std::uint32_t SC_IAS_TAG_SDO_HEADER = 0xA0;

// The header of IAS-ECC cards. It describes either a file (an FCP
// template 62) or a security data object (a PIN, key or security
// environment: the tag BF class reference, possibly wrapped in an extended
// header list 4D and a template 70 as GET DATA answers it). An SDO body
// holds a header part (A0, with the access rules in A1) and a data part
// whose tag depends on the class. Access rules are compact rules (8C, 9C)
// whose security-environment numbers resolve through the environments of
// the card profile.
class SCFileHeader_IAS : public SCFileHeader_GlobalPlatform {
public:
    // Always template tag FCP.
    explicit SCFileHeader_IAS(bool fcp = true);
    static SCFileHeader *Create(bool fcp);

    SCFileHeader *NewHeader(bool fcp) const override;
    std::uint16_t GetFileType() const override;
    bool SetFileType(std::uint16_t type) override;
    std::uint16_t GetFileSize() const override;
    bool SetFileSize(std::uint16_t size) override;
    bool SetLifeCycle(int state) override;
    const std::uint8_t *GetSecurityAttributes(std::uint16_t *length) const override;
    bool SetSecurityAttributes(const std::uint8_t *attributes, std::uint16_t length) override;
    // Searches ten levels deep.
    const std::uint8_t *FindTag(std::uint32_t tag, std::uint16_t *length) const override;
    int GetDirectoryCapacity(std::int16_t *used) const override;
    bool SetDirectoryCapacity(std::uint16_t count) override;
    bool IsKeyFile() const override;
    ScStatus GetAccessCondition(SCAccessCondition *list, const SCCardProfile *profile) const override;
    ScStatus ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile) override;

    // The template tag, or inside the 4D and 70 wrappers the tag of the
    // first object (the SDO tag of a GET DATA answer).
    std::uint32_t GetEffectiveTag() const;
    // The SDO's class (effective tag without its reference bits), 0 for a
    // header that is no SDO.
    std::uint32_t GetSdoClass() const;
    // The data-part tag of an SDO class, 0 for another tag.
    static std::uint32_t GetSdoDataTag(std::uint32_t classTag);
    // The value of the SDO tag; null for a header that is no SDO (the
    // effective tag is still given).
    const std::uint8_t *GetSdoBody(std::uint32_t *tag, std::uint32_t *length) const;
    const std::uint8_t *GetSdoHeaderPart(std::uint32_t *length) const;
    const std::uint8_t *FindInSdoHeader(std::uint32_t tag, std::uint32_t *length) const;
    const std::uint8_t *GetSdoDataPart(std::uint32_t *length) const;
    const std::uint8_t *FindInSdoData(std::uint32_t tag, std::uint32_t *length) const;
    // Sets `inner` inside `outer` of the SDO (`outer` the effective tag: the
    // body itself), replacing it or adding it at the end of `outer`.
    bool SetInSdo(std::uint32_t outer, std::uint32_t inner, const std::uint8_t *data, std::uint32_t length);
    bool SetInSdoHeader(std::uint32_t tag, const std::uint8_t *data, std::uint32_t length);
    // False for a header that is no SDO.
    bool SetInSdoData(std::uint32_t tag, const std::uint8_t *data, std::uint32_t length);
    // The content with the object of `oldLength` bytes at `offset` replaced
    // by the TLV (tag, data), or the TLV inserted there when `oldLength` is
    // -1, every enclosing constructed object re-encoded. An insertion at the
    // very end of a constructed value belongs to the level around it.
    bool ReplaceAt(std::uint32_t offset, int oldLength, std::uint32_t tag, const std::uint8_t *data,
                   std::uint32_t length);

    // A security environment of one control reference template; seNumber
    // 0xFF keeps the header's own environment tag.
    bool BuildSecurityEnvironment(std::uint8_t keyRef, std::uint8_t usage, std::uint8_t algorithm, std::uint8_t sc1,
                                  std::uint8_t sc2, std::uint8_t seNumber);
    bool BuildPinEnvironment(std::uint8_t pinRef, std::uint8_t sc1, std::uint8_t sc2, std::uint8_t seNumber);
    // The extended header list 4D { 70 { sdoTag { dataTag 80 } } } asking
    // GET DATA for one part of an SDO: its length, 0 when it does not fit.
    static std::size_t BuildSdoDataRequest(std::uint8_t *buffer, std::size_t length, std::uint32_t sdoTag,
                                           std::uint32_t dataTag);
    // The access rules of a key or PIN SDO from a template.
    ScStatus ApplySdoAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile);

    // The MSE algorithm reference of a symmetric device-authentication
    // profile and key length; -1 for none.
    static std::int32_t SymmetricAlgorithmId(int kind, std::uint32_t keyBytes);
    // The security reference an access-rule byte stands for.
    static std::uint16_t ReferenceOfCondition(std::uint8_t sc, const SCCardProfile *profile);
    // The security-environment number of a PIN (C0xx) or key (80xx)
    // reference, 0xFF when none holds it.
    static std::uint8_t EnvironmentOfReference(std::uint16_t reference, const SCCardProfile *profile);

    // The application an SDO was read in (empty: the default IAS application).
    bool SetAid(const std::uint8_t *aid, std::size_t length);
    const std::uint8_t *GetAid(std::size_t *length) const;

private:
    bool IsSdo() const { return GetSdoClass() != 0; }
    // Whether the header describes a file (not an SDO or one of its parts).
    bool IsFileHeader() const;
    ScStatus applyFileTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile);
    ScStatus applyDirectoryTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile);

    std::vector<std::uint8_t> m_aid;
};
