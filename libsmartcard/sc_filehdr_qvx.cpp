// The QVX file description, its owning list and the QVX file header.
#include "libsmartcard/sc_filehdr_qvx.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::int16_t kDirectoryFiles = 256;

}  // namespace

QvxFile::QvxFile(std::int32_t fileNumber, std::int32_t accessByte, std::uint32_t fileSize)
    : number(fileNumber), access(accessByte), size(fileSize)
{
}

bool QvxFile::SetData(const std::uint8_t *bytes, std::uint32_t length)
{
    size = length;
    if (bytes == nullptr) {
        data.Clear();
        return true;
    }
    return data.Assign(bytes, length);
}

bool QvxFile::Assign(const QvxFile &other)
{
    if (&other == this)
        return true;
    number = other.number;
    access = other.access;
    return SetData(other.data.Data(), other.size);
}

void QvxFile::ClearData()
{
    data.Clear();
    size = 0;
}

void QvxFile::Encode(std::uint8_t (&wire)[SC_QVX_ENTRY_SIZE]) const
{
    wire[0] = static_cast<std::uint8_t>(number);
    wire[1] = static_cast<std::uint8_t>(access);
    wire[2] = static_cast<std::uint8_t>(size >> 8);
    wire[3] = static_cast<std::uint8_t>(size);
}

QvxFile *SCFileHeader_QVX::QvxFileList::AddFile(std::int32_t number, std::int32_t access, std::uint32_t size,
                                                const std::uint8_t *data)
{
    std::unique_ptr<QvxFile> entry(new (std::nothrow) QvxFile(number, access, size));
    if (!entry || !entry->SetData(data, size))
        return nullptr;
    try {
        AddTail(entry.get());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return entry.release();
}

QvxFile *SCFileHeader_QVX::QvxFileList::AddEntry(const std::uint8_t *wire)
{
    return AddFile(wire[0], wire[1], static_cast<std::uint32_t>(wire[2] << 8 | wire[3]), nullptr);
}

void SCFileHeader_QVX::QvxFileList::AppendCopies(const QvxFileList &other)
{
    for (ListPosition pos = other.GetHeadPosition(); pos != nullptr;) {
        const QvxFile *entry = other.GetNext(pos);
        AddFile(entry->number, entry->access, entry->size, entry->data.Data());
    }
}

bool SCFileHeader_QVX::QvxFileList::RemoveFile(std::int32_t number)
{
    bool removed = false;
    for (ListPosition pos = GetHeadPosition(); pos != nullptr;) {
        const ListPosition at = pos;
        if (GetNext(pos)->number == number) {
            DeleteAt(at);
            removed = true;
        }
    }
    return removed;
}

QvxFile *SCFileHeader_QVX::QvxFileList::FindFile(std::int32_t number) const
{
    for (ListPosition pos = GetHeadPosition(); pos != nullptr;) {
        QvxFile *entry = GetNext(pos);
        if (entry->number == number)
            return entry;
    }
    return nullptr;
}

SCFileHeader_QVX::SCFileHeader_QVX(std::uint16_t number, std::uint8_t access, std::uint16_t size)
    : SCFileHeader(false), m_file(number, access, size)
{
    m_templateTag = SC_TEMPLATE_OPAQUE;
    storeEncoding();
}

SCFileHeader *SCFileHeader_QVX::Create(bool)
{
    return new (std::nothrow) SCFileHeader_QVX(0, SC_QVX_ACCESS_UNSET, 0);
}

SCFileHeader *SCFileHeader_QVX::NewHeader(bool fcp) const
{
    return Create(fcp);
}

bool SCFileHeader_QVX::storeEncoding()
{
    std::uint8_t wire[SC_QVX_ENTRY_SIZE];
    m_file.Encode(wire);
    return SetContent(wire, sizeof wire);
}

std::uint16_t SCFileHeader_QVX::GetFileId() const
{
    return static_cast<std::uint16_t>(m_file.number);
}

bool SCFileHeader_QVX::SetFileId(std::uint16_t id)
{
    m_file.number = id;
    return storeEncoding();
}

std::uint16_t SCFileHeader_QVX::GetFileType() const
{
    return m_file.number == SC_QVX_MASTER_FILE ? SC_FILE_TYPE_DIRECTORY : SC_FILE_TYPE_TRANSPARENT;
}

bool SCFileHeader_QVX::SetFileType(std::uint16_t)
{
    return false;
}

std::uint16_t SCFileHeader_QVX::GetFileSize() const
{
    return static_cast<std::uint16_t>(m_file.size);
}

bool SCFileHeader_QVX::SetFileSize(std::uint16_t size)
{
    m_file.size = size;
    return storeEncoding();
}

std::uint8_t SCFileHeader_QVX::GetShortFileId() const
{
    return static_cast<std::uint8_t>(m_file.number);
}

bool SCFileHeader_QVX::SetShortFileId(std::uint8_t)
{
    return false;
}

std::uint16_t SCFileHeader_QVX::GetFileStructure() const
{
    return GetFileType();
}

int SCFileHeader_QVX::GetLifeCycle() const
{
    return m_file.access == SC_QVX_ACCESS_UNSET ? SC_LIFE_CYCLE_CREATION : SC_LIFE_CYCLE_ACTIVATED;
}

bool SCFileHeader_QVX::SetLifeCycle(int)
{
    return false;
}

const std::uint8_t *SCFileHeader_QVX::GetSecurityAttributes(std::uint16_t *length) const
{
    // The content is the wire form: its second byte is the access byte.
    const bool present = m_content != nullptr && m_contentLength == SC_QVX_ENTRY_SIZE;
    if (length != nullptr)
        *length = present ? 1 : 0;
    return present ? m_content + 1 : nullptr;
}

bool SCFileHeader_QVX::SetSecurityAttributes(const std::uint8_t *attributes, std::uint16_t length)
{
    if (attributes == nullptr) {
        m_file.access = 0;
    } else {
        if (length != 1)
            return false;
        m_file.access = attributes[0];
    }
    return storeEncoding();
}

int SCFileHeader_QVX::GetDirectoryCapacity(std::int16_t *used) const
{
    if (used != nullptr)
        *used = -1;
    return kDirectoryFiles;
}

bool SCFileHeader_QVX::SetTemplateTag(std::uint32_t tag)
{
    return tag == SC_TEMPLATE_OPAQUE;
}

std::uint32_t SCFileHeader_QVX::GetTemplateTag() const
{
    return SC_TEMPLATE_OPAQUE;
}

int SCFileHeader_QVX::GetEncodedLength() const
{
    return static_cast<int>(SC_QVX_ENTRY_SIZE);
}

int SCFileHeader_QVX::Encode(std::uint8_t *buffer, std::uint32_t length) const
{
    if (buffer == nullptr)
        return static_cast<int>(SC_QVX_ENTRY_SIZE);
    if (length < SC_QVX_ENTRY_SIZE)
        return SC_E_INSUFFICIENT_BUFFER;
    std::uint8_t wire[SC_QVX_ENTRY_SIZE];
    m_file.Encode(wire);
    std::memcpy(buffer, wire, sizeof wire);
    return static_cast<int>(SC_QVX_ENTRY_SIZE);
}

ScStatus SCFileHeader_QVX::Decode(const std::uint8_t *bytes, std::uint32_t length)
{
    if (bytes == nullptr || length < SC_QVX_ENTRY_SIZE)
        return SC_E_INVALID_DATA_FORMAT;
    m_file.ClearData();
    m_file.number = bytes[0];
    m_file.access = bytes[1];
    m_file.size = static_cast<std::uint32_t>(bytes[2] << 8 | bytes[3]);
    if (!storeEncoding())
        return SC_E_NO_MEMORY;
    return static_cast<ScStatus>(SC_QVX_ENTRY_SIZE);
}
