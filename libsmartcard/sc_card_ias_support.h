#pragma once

// What the IAS-ECC driver's SDO and key sources share: SDO tags of a
// reference, the result conventions of read-outs and cryptographic results,
// and work areas for secret bytes.

#include <cstddef>
#include <cstdint>

#include "libsmartcard/sc_secretbytes.h"
#include "libsmartcard/sc_status.h"

class SCCardProfile;
class SCFileHeader_IAS;

#include "labasic/lasecure.h"

// A creation that met an existing object (6A89).
constexpr ScStatus SC_IAS_OBJECT_EXISTS = static_cast<ScStatus>(0xE000000Bu);
constexpr ScStatus SC_IAS_SW_OBJECT_EXISTS = scStatusFromSw(0x6A89);

// The SDO tag of a class for a key or PIN reference: bit 7 cleared, FF kept
// (it addresses every object of the class).
constexpr std::uint32_t scIasSdoTag(std::uint32_t classTag, std::uint8_t reference)
{
    return classTag | (reference == 0xFF ? 0xFFu : reference & 0x7Fu);
}

// A result into the caller's buffer: a null buffer asks for the length only;
// a buffer smaller than the value gives SC_E_INSUFFICIENT_BUFFER, receives
// nothing and gets the needed length.
ScStatus scIasDeliver(const std::uint8_t *value, std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength);
// The same for a read-out value, without its leading zero bytes.
ScStatus scIasDeliverStripped(const std::uint8_t *value, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength);

// The header of a key SDO: its header part with 9E (when `with9E`), 80 the
// key size and the access rules of the template.
ScStatus scIasKeyHeader(std::uint32_t classTag, std::uint8_t reference, bool with9E, std::uint8_t value9E,
                        std::uint16_t size, std::uint64_t accessTemplate, const SCCardProfile *rules,
                        SCFileHeader_IAS &header);

// `size` bytes, zeroed: on the stack up to N, on the heap above (Data() is
// null when that allocation failed); wiped when released.
template <std::size_t N>
class SCIasWorkArea {
public:
    explicit SCIasWorkArea(std::size_t size) : m_size(size)
    {
        if (size > N)
            m_heap.Assign(nullptr, size);
    }
    SCIasWorkArea(const SCIasWorkArea &) = delete;
    SCIasWorkArea &operator=(const SCIasWorkArea &) = delete;
    ~SCIasWorkArea() { laSecureZero(m_local, sizeof m_local); }

    std::uint8_t *Data() { return m_size > N ? m_heap.Data() : m_local; }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_size;
    std::uint8_t m_local[N] = {};
    SCSecretBytes m_heap;
};
