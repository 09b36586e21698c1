#pragma once

#include <cstdint>

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_secretbytes.h"
#include "libutils/src/ptrlist.h"

// Size of a QVX file description on the wire: number (low byte), access
// byte, size (big-endian).
constexpr std::uint32_t SC_QVX_ENTRY_SIZE = 4;
constexpr std::uint16_t SC_QVX_MASTER_FILE = 0x3F00;
// Access byte of a file in creation state (no access byte set yet).
constexpr std::uint8_t SC_QVX_ACCESS_UNSET = 0xFF;

// One file of a QVX card: its number (0x3F00 for the master file), access
// byte, size and, optionally, a copy of its data followed by a zero byte
// (wiped when released).
struct QvxFile {
    QvxFile() = default;
    QvxFile(std::int32_t fileNumber, std::int32_t accessByte, std::uint32_t fileSize);
    QvxFile(const QvxFile &) = delete;
    QvxFile &operator=(const QvxFile &) = delete;

    // Keeps a copy of `length` bytes (null: no data); the size becomes
    // `length` either way. False without memory (no data is kept then).
    bool SetData(const std::uint8_t *bytes, std::uint32_t length);
    // Number, access, and a copy of the other's data and size.
    bool Assign(const QvxFile &other);
    // Frees the data; size 0.
    void ClearData();
    bool HasData() const { return data.Data() != nullptr; }
    void Encode(std::uint8_t (&wire)[SC_QVX_ENTRY_SIZE]) const;

    std::int32_t number = 0;
    std::int32_t access = SC_QVX_ACCESS_UNSET;
    std::uint32_t size = 0;
    SCSecretBytes data;
};

// The header of a file on a QVX card. The card has no control templates:
// the content is the file's four-byte wire form (opaque), rewritten after
// every change of number, size or access.
class SCFileHeader_QVX : public SCFileHeader {
public:
    // The owning list of file descriptions the QVX driver caches as the
    // card's directory.
    class QvxFileList : public TypedPointerList<QvxFile> {
    public:
        QvxFileList() : TypedPointerList<QvxFile>(1) {}
        QvxFileList(const QvxFileList &) = delete;
        QvxFileList &operator=(const QvxFileList &) = delete;

        // The new entry, or null when memory or the append fails.
        QvxFile *AddFile(std::int32_t number, std::int32_t access, std::uint32_t size, const std::uint8_t *data);
        // An entry from its wire form, without data.
        QvxFile *AddEntry(const std::uint8_t *wire);
        // Copies of the other's entries; one that cannot be appended is skipped.
        void AppendCopies(const QvxFileList &other);
        // Removes every entry with the number; true when one was there.
        bool RemoveFile(std::int32_t number);
        QvxFile *FindFile(std::int32_t number) const;
    };

    SCFileHeader_QVX(std::uint16_t number, std::uint8_t access, std::uint16_t size);
    // File 0 in creation state, size 0.
    static SCFileHeader *Create(bool fcp);

    SCFileHeader *NewHeader(bool fcp) const override;
    std::uint16_t GetFileId() const override;
    bool SetFileId(std::uint16_t id) override;
    std::uint16_t GetFileType() const override;
    bool SetFileType(std::uint16_t type) override;
    std::uint16_t GetFileSize() const override;
    bool SetFileSize(std::uint16_t size) override;
    std::uint8_t GetShortFileId() const override;
    bool SetShortFileId(std::uint8_t sfi) override;
    std::uint16_t GetFileStructure() const override;
    int GetLifeCycle() const override;
    bool SetLifeCycle(int state) override;
    // The access byte, as a value of length 1.
    const std::uint8_t *GetSecurityAttributes(std::uint16_t *length) const override;
    // Null sets the access byte 0; otherwise exactly one byte.
    bool SetSecurityAttributes(const std::uint8_t *attributes, std::uint16_t length) override;
    int GetDirectoryCapacity(std::int16_t *used) const override;
    bool SetTemplateTag(std::uint32_t tag) override;
    std::uint32_t GetTemplateTag() const override;
    int GetEncodedLength() const override;
    int Encode(std::uint8_t *buffer, std::uint32_t length) const override;
    // Reads a wire form of at least four bytes; returns 4.
    ScStatus Decode(const std::uint8_t *bytes, std::uint32_t length) override;

private:
    bool storeEncoding();

    QvxFile m_file;
};
