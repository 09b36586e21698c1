#include "libsmartcard/sc_secretbytes.h"

#include "labasic/lasecure.h"

#include <cstring>
#include <new>
#include <utility>

std::uint8_t *SCSecretBytes::allocate(std::uint64_t length) noexcept
{
    if (length >= SIZE_MAX)
        return nullptr;
    auto *data = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(length) + 1];
    if (data != nullptr)
        data[length] = 0;
    return data;
}

SCSecretBytes::SCSecretBytes(const std::uint8_t *bytes, std::uint64_t length) noexcept
{
    Assign(bytes, length);
}

SCSecretBytes::SCSecretBytes(const SCSecretBytes &other) noexcept
{
    Assign(other.m_data, other.m_length);
}

SCSecretBytes::SCSecretBytes(SCSecretBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_length(std::exchange(other.m_length, 0))
{
}

SCSecretBytes &SCSecretBytes::operator=(const SCSecretBytes &other) noexcept
{
    if (this != &other && !Assign(other.m_data, other.m_length))
        Clear();
    return *this;
}

SCSecretBytes &SCSecretBytes::operator=(SCSecretBytes &&other) noexcept
{
    if (this != &other) {
        Clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_length = std::exchange(other.m_length, 0);
    }
    return *this;
}

SCSecretBytes::~SCSecretBytes()
{
    Clear();
}

void SCSecretBytes::Clear() noexcept
{
    if (m_data != nullptr) {
        laSecureZero(m_data, static_cast<std::size_t>(m_length) + 1);
        delete[] m_data;
    }
    m_data = nullptr;
    m_length = 0;
}

bool SCSecretBytes::Assign(const std::uint8_t *bytes, std::uint64_t length) noexcept
{
    const auto n = static_cast<std::size_t>(length);
    if (m_data != nullptr && m_length == length) {
        if (bytes != nullptr)
            std::memmove(m_data, bytes, n);
        else
            std::memset(m_data, 0, n);
        return true;
    }
    // The bytes may lie in the old storage: copied before it is released.
    std::uint8_t *fresh = allocate(length);
    if (fresh == nullptr) {
        Clear();
        return false;
    }
    if (bytes != nullptr)
        std::memcpy(fresh, bytes, n);
    else
        std::memset(fresh, 0, n);
    Clear();
    m_data = fresh;
    m_length = length;
    return true;
}

std::uint8_t *SCSecretBytes::Resize(std::uint64_t length, bool keep) noexcept
{
    if (m_data != nullptr && m_length == length)
        return m_data;
    std::uint8_t *fresh = allocate(length);
    if (fresh == nullptr)
        return nullptr;
    if (keep) {
        const std::uint64_t kept = length < m_length ? length : m_length;
        if (kept != 0)
            std::memcpy(fresh, m_data, static_cast<std::size_t>(kept));
        std::memset(fresh + kept, 0, static_cast<std::size_t>(length - kept));
    }
    Clear();
    m_data = fresh;
    m_length = length;
    return m_data;
}
