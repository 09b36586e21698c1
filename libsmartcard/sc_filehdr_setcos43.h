#pragma once

#include "libsmartcard/sc_filehdr.h"

#include <cstdint>

// The file header of SetCOS 4.3 cards: a one-byte file descriptor and the
// proprietary tag 85 with the activation bit and the record layout. The
// header only reads; it builds no access rules and changes no type,
// record layout or life cycle.
class SCFileHeader_SetCOS43 : public SCFileHeader {
public:
    SCFileHeader_SetCOS43();
    static SCFileHeader_SetCOS43 *Create(bool fcp);

    SCFileHeader *NewHeader(bool fcp) const override;
    std::uint16_t GetFileType() const override;
    bool SetFileType(std::uint16_t type) override;
    bool GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const override;
    bool SetRecordInfo(std::uint16_t recordSize, std::uint16_t recordCount) override;
    int GetLifeCycle() const override;
    bool SetLifeCycle(int state) override;

private:
    // Tag 85 when it has its three bytes, else null.
    const std::uint8_t *ProprietaryInfo() const;
};
