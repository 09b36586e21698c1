// Wiping byte buffer.
#include "libsmartcard/sc_bytebuffer.h"

#include "labasic/lasecure.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// Backs Data() for an empty buffer, so callers can read one byte without a null check.
const std::uint8_t kZeroByte = 0;

}  // namespace

SCByteBuffer::SCByteBuffer(const SCByteBuffer &other)
{
    Assign(other.m_data, other.m_size);
}

SCByteBuffer::SCByteBuffer(const SCByteBuffer &other, bool stripLeadingZeros)
{
    if (stripLeadingZeros)
        AssignStripped(other.m_data, other.m_size);
    else
        Assign(other.m_data, other.m_size);
}

// The source is left empty, so its destructor does not free the storage that moved here.
SCByteBuffer::SCByteBuffer(SCByteBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

SCByteBuffer &SCByteBuffer::operator=(const SCByteBuffer &other)
{
    if (this != &other)
        Assign(other.m_data, other.m_size);
    return *this;
}

SCByteBuffer &SCByteBuffer::operator=(SCByteBuffer &&other) noexcept
{
    // Without this test a self-move would free the value before taking it over.
    if (this != &other) {
        Clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

SCByteBuffer::~SCByteBuffer()
{
    Clear();
}

bool SCByteBuffer::Assign(const std::uint8_t *bytes, std::uint32_t n)
{
    // Empty input wipes the value but keeps the storage for later use.
    if (n == 0 || bytes == nullptr) {
        if (m_data != nullptr)
            laSecureZero(m_data, m_capacity);
        m_size = 0;
        return true;
    }
    if (n <= m_capacity) {
        // memmove, because `bytes` may overlap this storage. The rest of a longer old value is
        // wiped: 3 bytes over 8 clear the last 5.
        std::memmove(m_data, bytes, n);
        if (n < m_size)
            laSecureZero(m_data + n, m_size - n);
        m_size = n;
        return true;
    }
    // The source may lie in the old storage: copy before releasing it.
    std::uint8_t *storage = new (std::nothrow) std::uint8_t[n];
    if (storage == nullptr)
        return false;
    std::memcpy(storage, bytes, n);
    Clear();
    m_data = storage;
    m_size = n;
    m_capacity = n;
    return true;
}

bool SCByteBuffer::AssignStripped(const std::uint8_t *bytes, std::uint32_t n)
{
    while (n > 0 && bytes != nullptr && *bytes == 0) {
        ++bytes;
        --n;
    }
    return Assign(bytes, n);
}

bool SCByteBuffer::Resize(std::uint32_t n, bool keep)
{
    if (n <= m_capacity) {
        // Bytes beyond the size stay zero.
        if (n < m_size)
            laSecureZero(m_data + n, m_size - n);
        m_size = n;
        return true;
    }
    std::uint8_t *storage = new (std::nothrow) std::uint8_t[n]();
    if (storage == nullptr)
        return false;
    // Here n exceeds the capacity and so the size, which keeps the offset positive. Growing 12 34
    // to 4 bytes gives 00 00 12 34, the same big-endian number.
    if (keep && m_size > 0)
        std::memcpy(storage + (n - m_size), m_data, m_size);
    Clear();
    m_data = storage;
    m_size = n;
    m_capacity = n;
    return true;
}

std::uint8_t *SCByteBuffer::ResizeData(std::uint32_t n, bool keep)
{
    return Resize(n, keep) && n > 0 ? m_data : nullptr;
}

const std::uint8_t *SCByteBuffer::Data() const
{
    return m_size == 0 ? &kZeroByte : m_data;
}

std::uint32_t SCByteBuffer::Size() const
{
    return m_size == 0 ? 1 : m_size;
}

// Size() - StrippedSize() is the number of skipped zeros, and both count an empty buffer as one
// byte, so the offset is then 0.
const std::uint8_t *SCByteBuffer::StrippedData() const
{
    const std::uint8_t *data = Data();
    return data + (Size() - StrippedSize());
}

std::uint32_t SCByteBuffer::StrippedSize() const
{
    std::uint32_t skipped = 0;
    // The `+ 1` keeps the last byte: 00 00 05 skips two, 00 00 skips one, and an empty buffer
    // skips none.
    while (skipped + 1 < m_size && m_data[skipped] == 0)
        ++skipped;
    return Size() - skipped;
}

// An empty buffer counts as zero, in line with Data().
bool SCByteBuffer::IsZero() const
{
    for (std::uint32_t i = 0; i < m_size; ++i)
        if (m_data[i] != 0)
            return false;
    return true;
}

// Wipes the capacity, not just the size, and resets the fields so that a second call does nothing.
void SCByteBuffer::Clear()
{
    if (m_data != nullptr) {
        laSecureZero(m_data, m_capacity);
        delete[] m_data;
    }
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}
