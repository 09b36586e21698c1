#pragma once

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr_qvx.h"

#include <cstdint>

// The create command's answer 6B12, which has no named code of its own.
constexpr ScStatus SC_E_QVX_CREATE_REFUSED = static_cast<ScStatus>(0xE000000Bu);

// Seconds from the Unix epoch to 1999-01-01 00:00:00 UTC, the card clock's epoch.
constexpr std::uint32_t SC_QVX_CLOCK_EPOCH = 915148800u;

// The access byte of a file (bits 0-1 read, 2-3 write: 0 always, 1 user
// PIN, 2 system key, 3 never) from a file access template (bits 0, 4, 12
// grant read always, with the user PIN, with the system key; bits 1, 5, 13
// write).
std::uint8_t qvxAccessByte(std::uint32_t accessTemplate);

// QVX 4.0, the card of the Tirva device: up to 255 numbered files below the
// master file 0x3F00, each created with its content, read whole and
// deleted, through proprietary commands of class A0. There is no SELECT:
// the driver keeps the current file number and caches the directory.
// Recognition, reconnection and erasing set the card's clock (PCCT).
class SCCard_QVX : public SCCard {
public:
    SCCard_QVX();

    ScStatus OnReconnect(std::uint32_t flags) override;
    SCFileHeader *CreateFileHeader(bool fcp) override;
    const char *GetCardName() override;

    ScStatus GetOsVersion() override;
    ScStatus GetChipVersion() override;
    ScStatus GetCardInfo(SCCardInfo *info) override;
    ScStatus GetCardType(int *variant) override;
    ScStatus GetLifeCycleState() override;
    ScStatus GetFreeMemory() override;
    // Writes the 17-byte card record.
    ScStatus InstallApplet(const std::uint8_t *block, std::uint32_t length) override;
    ScStatus EraseCard() override;
    ScStatus ListFiles(std::uint16_t *ids, int count) override;

    ScStatus DeleteFile(std::uint16_t fileId) override;
    // `fcp`: file number, access byte, content.
    ScStatus CreateFile(const std::uint8_t *fcp, std::uint16_t length) override;
    ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int lifeCycle, std::uint32_t flags,
                              const SCCardProfile *profile, SCFileHeader **header) override;
    ScStatus CreateBinaryFileWithData(const std::uint8_t *data, std::uint32_t size, std::uint16_t fileId,
                                      int lifeCycle, std::uint32_t flags, const SCCardProfile *profile,
                                      SCFileHeader **header) override;
    ScStatus DeleteChildFile(std::uint16_t fileId) override;

    ScStatus SelectFile(std::uint8_t p1, const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus SelectFileById(std::uint16_t fileId, SCFileHeader **header) override;
    ScStatus SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus SelectDirectoryById(std::uint16_t fileId, SCFileHeader **header) override;
    ScStatus SelectDirectoryByPath(const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                               SCFileHeader **header) override;
    ScStatus SelectParent(SCFileHeader **header) override;
    ScStatus SelectMasterFile(SCFileHeader **header) override;
    ScStatus SelectEf(std::uint16_t fileId, SCFileHeader **header) override;
    ScStatus SelectFileInDirectory(const std::uint16_t *dirIds, int count, std::uint16_t fileId,
                                   SCFileHeader **header) override;
    ScStatus SelectEfQuiet(std::uint16_t fileId) override;
    ScStatus ActivateFile() override;
    ScStatus DeactivateFile() override;

    ScStatus ReadFileById(std::uint16_t fileId, std::uint8_t *buffer, std::uint32_t length,
                          SCFileHeader **header) override;
    ScStatus ReadWholeFile(std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus ReadBinaryById(std::uint16_t fileId, std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length,
                            SCFileHeader **header) override;
    ScStatus ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus UpdateWholeFile(const std::uint8_t *data, std::uint32_t length) override;
    ScStatus UpdateBinary(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length) override;
    ScStatus EraseWholeFile() override;
    ScStatus EraseBinary(std::uint32_t offset, std::uint32_t length) override;
    ScStatus ReadRecord(std::uint8_t record, std::uint8_t *buffer, std::uint32_t *length) override;
    ScStatus UpdateRecord(std::uint8_t record, const std::uint8_t *data, std::uint16_t length) override;
    ScStatus AppendRecord(const std::uint8_t *data, std::uint16_t length) override;
    ScStatus GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests,
                                 int requestCount, SCFileHeader **headers, int headerCount, bool keepHeader,
                                 const SCCardProfile *profile) override;

    // The PIN goes as 8 bytes, zero-padded or cut; the reference is not
    // sent. Without a PIN: the tries left.
    ScStatus VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length) override;
    ScStatus ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                       const std::uint8_t *newPin, int newLength) override;
    // Writes the 152-byte card identity.
    ScStatus WriteCardId(const std::uint8_t *id, std::uint32_t length) override;
    ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length) override;

    // The base rule, VERIFY (A0 74) and CHANGE PIN (A0 58).
    bool IsSensitiveCommand(const std::uint8_t *header, std::size_t length) override;

    // PCCT: the card's clock set to `time` in seconds since 1999-01-01 UTC
    // (null: now) with the four-byte `tag` (null: "PCCT").
    ScStatus SetCardClock(const std::uint32_t *time = nullptr, const std::uint8_t *tag = nullptr);

private:
    friend ScStatus DetectQvxCard(SCReader &reader, SCCard **pNewCard);

    // A0 INS P1 P2 with Le, continued by GET RESPONSE while the card
    // answers 61xx; copies at most `length` bytes and returns their count
    // (SC_E_INSUFFICIENT_BUFFER when more came), without a buffer the count.
    ScStatus readWithContinuation(std::uint8_t ins, std::uint8_t *buffer, std::uint32_t length, std::uint8_t p1,
                                  std::uint8_t p2);
    // One byte answered to A0 INS 00 00 with Le 1.
    ScStatus readByte(std::uint8_t ins, std::uint8_t *value);
    // A0 INS P1 P2 with the data, resent in chunks of the size the card
    // asks for by 6Cxx. P1 and P2 both 0xFF send the length.
    ScStatus writeChunked(std::uint8_t ins, const std::uint8_t *data, std::uint32_t length, std::uint8_t p1,
                          std::uint8_t p2);

    int m_atrRow = -1;
    QvxFile m_currentFile;
    std::uint16_t m_currentNumber = SC_QVX_MASTER_FILE;
    std::uint8_t m_chunkSize = 0;
    // -1 unknown, else the card's life-cycle state.
    int m_cardState = -1;
    SCFileHeader_QVX::QvxFileList m_directory;
};

// The card factory's entry for QVX cards: recognised by their ATR.
ScStatus DetectQvxCard(SCReader &reader, SCCard **pNewCard);
