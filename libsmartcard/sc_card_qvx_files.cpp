// SCCard_QVX: the directory, selection by the driver's own current file,
// whole-file reads, creation with content and deletion.
#include "libsmartcard/sc_card_qvx.h"

#include "libsmartcard/sc_secretbytes.h"

#include <cstring>
#include <new>

namespace {

constexpr std::uint8_t kCla = 0xA0;
constexpr std::uint8_t kInsList = 0x10;
constexpr std::uint8_t kInsCreate = 0x78;
constexpr std::uint8_t kInsRead = 0x7A;
constexpr std::uint8_t kInsDelete = 0x7E;

constexpr std::uint16_t kCurrentFile = 0xFFFF;
constexpr std::uint16_t kFileNumbers = 256;
constexpr std::uint16_t kLastFile = 254;
constexpr std::uint16_t kMasterFileSize = 256;
constexpr std::uint16_t kSwNextEntry = 0x6104;
// The card holds at most 255 files: a listing that goes on past this many
// entries is not the card's directory.
constexpr int kMaxListedEntries = 256;
// Read always, write with the user PIN.
constexpr std::uint32_t kUpdateTemplate = 0x21;

constexpr ScStatus swStatus(std::uint16_t sw)
{
    return scStatusFromSw(sw);
}

void clearHeader(SCFileHeader **header)
{
    if (header != nullptr)
        *header = nullptr;
}

}  // namespace

ScStatus SCCard_QVX::ListFiles(std::uint16_t *ids, int count)
{
    if (GetConnectedReader() == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    SCCardTransaction transaction(*this, true);
    ScStatus rv = ExchangeApdu(kCla, kInsList, 0x00, 0x00, nullptr, 0, nullptr, nullptr);
    if (rv != SC_OK)
        return rv;
    SCFileHeader_QVX::QvxFileList listed;
    std::uint16_t sw = GetLastSw();
    bool overlong = false;
    for (int fetched = 0; sw == kSwNextEntry; ++fetched) {
        if (fetched == kMaxListedEntries)
            return SC_E_INVALID_DATA_FORMAT;
        std::uint8_t entry[SC_QVX_ENTRY_SIZE];
        std::uint16_t got = sizeof entry;
        rv = ExchangeApdu(0x00, 0xC0, 0x00, 0x00, nullptr, 0, entry, &got);
        // An answer longer than an entry ends the listing like a short one.
        overlong = rv == SC_E_INSUFFICIENT_BUFFER;
        if (overlong)
            break;
        if (rv != SC_OK)
            return rv;
        sw = GetLastSw();
        if (got != sizeof entry)
            break;
        if (entry[1] != SC_QVX_ACCESS_UNSET)
            listed.AddEntry(entry);
    }
    if (!overlong) {
        if (sw == 0x6B0E || sw == 0x6B0F)
            return SC_E_ACCESS_DENIED;
        if (sw != 0x9000 && sw != kSwNextEntry)
            return scStatusFromSw(sw);
    }

    m_directory.Clear();
    m_directory.AppendCopies(listed);
    int written = 0;
    for (ListPosition pos = m_directory.GetHeadPosition(); pos != nullptr;) {
        const QvxFile *file = m_directory.GetNext(pos);
        if (ids == nullptr)
            ++written;
        else if (written < count)
            ids[written++] = static_cast<std::uint16_t>(file->number);
    }
    return written;
}

ScStatus SCCard_QVX::DeleteFile(std::uint16_t fileId)
{
    return fileId == SC_QVX_MASTER_FILE ? EraseCard() : SC_E_FILE_NOT_FOUND;
}

ScStatus SCCard_QVX::CreateFile(const std::uint8_t *fcp, std::uint16_t length)
{
    if (fcp == nullptr || length < 2)
        return SC_E_BAD_PARAMS;
    const ScStatus rv = writeChunked(kInsCreate, fcp, length, 0xFF, 0xFF);
    switch (rv) {
    case SC_OK:
        // A file created again replaces its old entry.
        m_directory.RemoveFile(fcp[0]);
        m_directory.AddFile(fcp[0], fcp[1], length - 2u, nullptr);
        return SC_OK;
    case swStatus(0x6985):
        return SC_E_WRITE_PROTECTED;
    case swStatus(0x6B0E):
    case swStatus(0x6B0F):
    case swStatus(0x6B13):
        return SC_E_ACCESS_DENIED;
    case swStatus(0x6B12):
        return SC_E_QVX_CREATE_REFUSED;
    case swStatus(0x6B14):
        return SC_E_NO_SPACE_ON_CARD;
    default:
        return rv;
    }
}

ScStatus SCCard_QVX::CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int, std::uint32_t flags,
                                      const SCCardProfile *, SCFileHeader **header)
{
    clearHeader(header);
    const ScStatus rv = SelectEf(fileId, nullptr);
    if (rv != SC_OK)
        return rv;
    m_currentFile.ClearData();
    m_currentFile.number = fileId;
    m_currentFile.access = qvxAccessByte(flags);
    m_currentFile.size = size;
    return SC_OK;
}

ScStatus SCCard_QVX::CreateBinaryFileWithData(const std::uint8_t *data, std::uint32_t size, std::uint16_t fileId,
                                              int, std::uint32_t flags, const SCCardProfile *,
                                              SCFileHeader **header)
{
    clearHeader(header);
    if (fileId >= kFileNumbers)
        return swStatus(0x6A80);
    if (size > 0xFFFFu - 2)
        return SC_E_TOO_MUCH_DATA;
    if (data == nullptr && size != 0)
        return SC_E_BAD_PARAMS;
    SCSecretBytes work(nullptr, size + 2);
    if (work.Data() == nullptr)
        return SC_E_NO_MEMORY;
    work.Data()[0] = static_cast<std::uint8_t>(fileId);
    work.Data()[1] = qvxAccessByte(flags);
    if (size != 0)
        std::memcpy(work.Data() + 2, data, size);
    return CreateFile(work.Data(), static_cast<std::uint16_t>(size + 2));
}

ScStatus SCCard_QVX::DeleteChildFile(std::uint16_t fileId)
{
    if (fileId == kCurrentFile)
        fileId = m_currentNumber;
    if (fileId >= kFileNumbers)
        return SC_E_FILE_NOT_FOUND;
    const ScStatus rv = SendCommand(kCla, kInsDelete, static_cast<std::uint8_t>(fileId), 0x00, nullptr, 0);
    switch (rv) {
    case SC_OK:
        m_currentNumber = SC_QVX_MASTER_FILE;
        m_directory.RemoveFile(fileId);
        return SC_OK;
    case swStatus(0x6B0E):
        return SC_E_ACCESS_DENIED;
    case swStatus(0x6B15):
        return SC_E_FILE_NOT_FOUND;
    default:
        return rv;
    }
}

ScStatus SCCard_QVX::SelectFile(std::uint8_t, const std::uint16_t *, int, SCFileHeader **header)
{
    clearHeader(header);
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::SelectFileById(std::uint16_t fileId, SCFileHeader **header)
{
    clearHeader(header);
    if (fileId > kLastFile)
        return SC_E_FILE_NOT_FOUND;
    m_currentNumber = fileId;
    const QvxFile *entry = m_directory.FindFile(fileId);
    if (entry != nullptr)
        m_currentFile.Assign(*entry);
    if (header != nullptr) {
        auto *selected = new (std::nothrow) SCFileHeader_QVX(fileId, SC_QVX_ACCESS_UNSET, 0);
        if (selected == nullptr)
            return SC_E_NO_MEMORY;
        if (entry != nullptr)
            selected->SetFileSize(static_cast<std::uint16_t>(entry->size));
        *header = selected;
    }
    return SC_OK;
}

ScStatus SCCard_QVX::SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    if (ids == nullptr || count <= 0)
        return SelectMasterFile(header);
    if (count == 1)
        return ids[0] == SC_QVX_MASTER_FILE ? SelectMasterFile(header) : SelectFileById(ids[0], header);
    if (count == 2 && ids[0] == SC_QVX_MASTER_FILE)
        return SelectFileById(ids[1], header);
    clearHeader(header);
    return SC_E_FILE_NOT_FOUND;
}

ScStatus SCCard_QVX::SelectDirectoryById(std::uint16_t fileId, SCFileHeader **header)
{
    if (fileId == SC_QVX_MASTER_FILE)
        return SelectMasterFile(header);
    clearHeader(header);
    return SC_E_FILE_NOT_FOUND;
}

ScStatus SCCard_QVX::SelectDirectoryByPath(const std::uint16_t *ids, int count, SCFileHeader **header)
{
    if (ids == nullptr || count <= 0 || (count == 1 && ids[0] == SC_QVX_MASTER_FILE))
        return SelectMasterFile(header);
    clearHeader(header);
    return SC_E_FILE_NOT_FOUND;
}

ScStatus SCCard_QVX::SelectApplication(const std::uint8_t *, std::uint8_t, std::uint8_t, SCFileHeader **header)
{
    clearHeader(header);
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::SelectParent(SCFileHeader **header)
{
    return SelectMasterFile(header);
}

ScStatus SCCard_QVX::SelectMasterFile(SCFileHeader **header)
{
    m_currentNumber = SC_QVX_MASTER_FILE;
    if (header == nullptr)
        return SC_OK;
    *header = new (std::nothrow) SCFileHeader_QVX(SC_QVX_MASTER_FILE, SC_QVX_ACCESS_UNSET, kMasterFileSize);
    if (*header == nullptr)
        return SC_E_NO_MEMORY;
    SetCachedMfHeader(*header);
    // The copy goes through the wire form, which keeps only the number's low byte.
    if (SCFileHeader *cached = GetCachedMfHeader())
        cached->SetFileId(SC_QVX_MASTER_FILE);
    return SC_OK;
}

ScStatus SCCard_QVX::SelectEf(std::uint16_t fileId, SCFileHeader **header)
{
    return SelectFileById(fileId, header);
}

ScStatus SCCard_QVX::SelectFileInDirectory(const std::uint16_t *dirIds, int count, std::uint16_t fileId,
                                           SCFileHeader **header)
{
    if (dirIds != nullptr && count > 0) {
        const ScStatus rv = SelectDirectoryByPath(dirIds, count, nullptr);
        if (rv != SC_OK) {
            clearHeader(header);
            return rv;
        }
    }
    return SelectEf(fileId, header);
}

ScStatus SCCard_QVX::SelectEfQuiet(std::uint16_t fileId)
{
    if (fileId >= kFileNumbers)
        return SC_E_FILE_NOT_FOUND;
    const ScStatus rv = ReadFileById(fileId, nullptr, 0, nullptr);
    return rv < 0 ? rv : SC_OK;
}

ScStatus SCCard_QVX::ActivateFile()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::DeactivateFile()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::ReadFileById(std::uint16_t fileId, std::uint8_t *buffer, std::uint32_t length,
                                  SCFileHeader **header)
{
    clearHeader(header);
    if (fileId >= kFileNumbers)
        return SC_E_FILE_NOT_FOUND;
    ScStatus rv = readWithContinuation(kInsRead, buffer, buffer != nullptr ? length : 0,
                                       static_cast<std::uint8_t>(fileId), 0x00);
    // A buffer that is too short holds the file's first bytes.
    if (rv == SC_E_INSUFFICIENT_BUFFER)
        rv = static_cast<ScStatus>(length);
    else if (rv == swStatus(0x6B0E) || rv == swStatus(0x6B0F))
        return SC_E_ACCESS_DENIED;
    else if (rv == swStatus(0x6B15))
        return SC_E_FILE_NOT_FOUND;
    if (rv >= 0)
        m_currentNumber = fileId;
    return rv;
}

ScStatus SCCard_QVX::ReadWholeFile(std::uint8_t *buffer, std::uint32_t length)
{
    return ReadFileById(m_currentNumber, buffer, length, nullptr);
}

ScStatus SCCard_QVX::ReadBinaryById(std::uint16_t fileId, std::uint32_t offset, std::uint8_t *buffer,
                                    std::uint32_t length, SCFileHeader **header)
{
    clearHeader(header);
    const std::uint32_t wanted = (offset + length) & 0xFFFF;
    SCSecretBytes work(nullptr, wanted);
    if (work.Data() == nullptr)
        return SC_E_NO_MEMORY;
    const ScStatus rv = ReadFileById(fileId, work.Data(), wanted, nullptr);
    if (rv < 0)
        return rv;
    const auto read = static_cast<std::uint32_t>(rv);
    if (read < offset)
        return SC_E_INVALID_FILE_OFFSET;
    const std::uint32_t count = read - offset;
    if (buffer != nullptr && count != 0)
        std::memcpy(buffer, work.Data() + offset, count);
    return static_cast<ScStatus>(count);
}

ScStatus SCCard_QVX::ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length)
{
    return ReadBinaryById(m_currentNumber, offset, buffer, length, nullptr);
}

ScStatus SCCard_QVX::UpdateWholeFile(const std::uint8_t *data, std::uint32_t length)
{
    if (m_currentNumber >= kFileNumbers)
        return SC_E_FILE_NOT_FOUND;
    return CreateBinaryFileWithData(data, length, m_currentNumber, 0, kUpdateTemplate, nullptr, nullptr);
}

ScStatus SCCard_QVX::UpdateBinary(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length)
{
    if (offset != 0)
        return SC_E_UNSUPPORTED_FEATURE;
    return UpdateWholeFile(data, length);
}

ScStatus SCCard_QVX::EraseWholeFile()
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::EraseBinary(std::uint32_t, std::uint32_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::ReadRecord(std::uint8_t, std::uint8_t *, std::uint32_t *)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::UpdateRecord(std::uint8_t, const std::uint8_t *, std::uint16_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::AppendRecord(const std::uint8_t *, std::uint16_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

ScStatus SCCard_QVX::GetAccessConditions(const std::uint16_t *, int, SCAccessCondition *, int, SCFileHeader **,
                                         int, bool, const SCCardProfile *)
{
    return SC_E_UNSUPPORTED_FEATURE;
}
