#pragma once

#include "libsmartcard/sc_filehdr.h"

#include <cstdint>

// Execute bits of an access template (bit 2 of each nibble and bit 27);
// a key file's template must grant execution to the user PIN alone.
constexpr std::uint32_t SC_AC_EXEC_ALL = 0x08004444;
constexpr std::uint32_t SC_AC_EXEC_CHV = 0x40;

// The file header of SetCOS 4.4.1 cards: the card's file descriptor, its
// access-rule list in tag 86 (rules by life-cycle state, access-mode and
// command rules), the access templates the driver builds files with, the
// PIN and key reference lists of a directory (tag A5) and the size rules of
// RSA key files. Template builders throw VididException for a template the
// card cannot hold or a profile reference it needs and lacks.
class SCFileHeader_SetCOS441 : public SCFileHeader {
public:
    SCFileHeader_SetCOS441();
    static SCFileHeader_SetCOS441 *Create(bool fcp);

    SCFileHeader *NewHeader(bool fcp) const override;
    std::uint16_t GetFileType() const override;
    bool SetFileType(std::uint16_t type) override;
    ScStatus OptionalCheck() override;
    ScStatus ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile) override;
    int GetDirectoryCapacity(std::int16_t *used) const override;
    bool SetDirectoryCapacity(std::uint16_t count) override;
    int GetKeyBits() const override;
    bool SetKeyLength(std::uint16_t modulusBytes) override;
    bool IsKeyFile() const override;
    ScStatus GetAccessCondition(SCAccessCondition *list, const SCCardProfile *profile) const override;
    bool HasPinReference(std::uint16_t reference) const override;
    bool HasKeyReference(std::uint16_t reference) const override;

    // Tag A5: the PIN (C1) and key (C2) references of a directory of the template.
    ScStatus SetDirectoryReferenceLists(std::uint32_t accessTemplate);
    // Tag 86 of the internal security file of a directory of the template.
    ScStatus ApplyIsfTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile);
    // Tag 86 of an RSA key file; `variant` bit 1: decipher only, bit 0: sign only.
    ScStatus ApplyKeyTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile, int variant);

private:
    ScStatus ApplyElementaryTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile);
    ScStatus ApplyDirectoryTemplate(std::uint32_t accessTemplate, const SCCardProfile *profile);
    // Whether a list in tag A5 (tag `wanted`, the other list skipped when
    // first) names at least `count` references.
    bool ListsReferences(std::uint8_t wanted, std::uint8_t other, unsigned count) const;
};
