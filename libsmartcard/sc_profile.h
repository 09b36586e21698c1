#pragma once

#include <cstddef>
#include <cstdint>

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_secretbytes.h"

// A reference position that is not used.
constexpr std::uint8_t SC_PD_UNUSED = 0xFF;

// Positions of the profile's references.
enum SCProfileRef : int {
    SC_PD_SO_PIN = 0,
    SC_PD_USER_PIN = 1,
    SC_PD_OT_PIN = 2,
    SC_PD_PIN3 = 3,
    SC_PD_PIN4 = 4,
    SC_PD_PIN5 = 5,
    SC_PD_SYS_KEY = 7,
    SC_PD_KEY9 = 9,
    SC_PD_REF10 = 10,
    SC_PD_SO_OR_SYS_KEY = 13,
    SC_PD_SO_SYS_KEY_OR_USER = 14,
    SC_PD_SO_OR_USER = 15,
    SC_PD_SYS_KEY_OR_USER = 16,
    SC_PD_SO_OR_PIN4 = 17,
    SC_PD_OT_ALTERNATIVE = 18,
    SC_PD_PIN4_OR_USER = 19,
    SC_PD_PIN3_OR_SO = 20,
    SC_PD_FLAG21 = 21,
    SC_PD_FLAG22 = 22,
};
constexpr int SC_PD_REF_COUNT = 23;

// The security references of one card layout (which PIN or key plays which
// role), the security-environment headers that resolve access rules, and
// opaque data of the profile's owner (wiped on release).
class SCCardProfile {
public:
    SCCardProfile();
    SCCardProfile(std::uint8_t userPinRef, std::uint8_t soPinRef, std::uint8_t otPinRef);
    SCCardProfile(const SCCardProfile &other);
    SCCardProfile &operator=(const SCCardProfile &other);
    ~SCCardProfile();

    // Empties the security environments, the references, the mode value
    // and the byte strings; the further headers and the flags stay.
    void Reset();
    // Replaces each string given (non-null); false when any string is empty afterwards.
    bool SetByteStrings(const std::uint8_t *data1, std::size_t len1, const std::uint8_t *data2,
                        std::size_t len2, const std::uint8_t *data3, std::size_t len3);
    // String 0, 1 or 2.
    const SCSecretBytes &GetByteString(int index) const;

    SCFileHeaderList &SecurityEnvironments() { return m_securityEnvironments; }
    const SCFileHeaderList &SecurityEnvironments() const { return m_securityEnvironments; }
    SCFileHeaderList &FurtherHeaders() { return m_furtherHeaders; }
    const SCFileHeaderList &FurtherHeaders() const { return m_furtherHeaders; }

    // The reference at a position (SC_PD_UNUSED outside 0 to 22).
    std::uint8_t GetRef(int position) const;
    void SetRef(int position, std::uint8_t reference);

    std::uint8_t GetSoPinRef() const { return m_refs[SC_PD_SO_PIN]; }
    std::uint8_t GetUserPinRef() const { return m_refs[SC_PD_USER_PIN]; }
    std::uint8_t GetOtPinRef() const { return m_refs[SC_PD_OT_PIN]; }
    std::uint8_t GetSysKeyRef() const { return m_refs[SC_PD_SYS_KEY]; }
    std::uint8_t GetPin3Ref() const { return m_refs[SC_PD_PIN3]; }
    std::uint8_t GetPin4Ref() const { return m_refs[SC_PD_PIN4]; }
    std::uint8_t GetPin5Ref() const { return m_refs[SC_PD_PIN5]; }
    std::uint8_t GetKey9Ref() const { return m_refs[SC_PD_KEY9]; }
    std::uint8_t GetRef10() const { return m_refs[SC_PD_REF10]; }
    std::uint8_t GetFlag21() const { return m_refs[SC_PD_FLAG21]; }
    std::uint8_t GetFlag22() const { return m_refs[SC_PD_FLAG22]; }
    void SetFlag21(std::uint8_t value) { m_refs[SC_PD_FLAG21] = value; }
    void SetFlag22(std::uint8_t value) { m_refs[SC_PD_FLAG22] = value; }
    bool HasUserPin() const { return GetUserPinRef() != SC_PD_UNUSED; }

    std::uint32_t GetModeValue() const { return m_modeValue; }
    void SetModeValue(std::uint32_t value) { m_modeValue = value; }
    std::uint8_t GetFirstFlag() const { return m_firstFlag; }
    void SetFirstFlag(std::uint8_t value) { m_firstFlag = value; }
    std::uint8_t GetSecondFlag() const { return m_secondFlag; }
    void SetSecondFlag(std::uint8_t value) { m_secondFlag = value; }

    // Combined references, each falling back to its parts when not all are used.
    std::uint8_t GetSoOrSysKeyRef() const;
    std::uint8_t GetSoOrUserRef() const;
    std::uint8_t GetSysKeyOrUserRef() const;
    std::uint8_t GetSoOrPin4Ref() const;
    std::uint8_t GetPin3OrSoRef() const;
    std::uint8_t GetPin4OrUserRef() const;
    std::uint8_t GetOtAlternativeRef() const;
    std::uint8_t GetSoSysKeyOrUserRef() const;
    // The reference of a new application's key PINs from the SO PIN, user
    // PIN and system-key references and the references 13 to 16 (SC_PD_UNUSED: none).
    std::uint8_t GetDerivedReference() const;

private:
    bool Used(int position) const { return m_refs[position] != SC_PD_UNUSED; }
    // r[combined] when it and both parts are used; else the first part when used; else the second.
    std::uint8_t Combined(int combined, int first, int second) const;

    SCFileHeaderList m_securityEnvironments;
    SCFileHeaderList m_furtherHeaders;
    std::uint8_t m_refs[SC_PD_REF_COUNT];
    SCSecretBytes m_byteStrings[3];
    std::uint32_t m_modeValue = 0;
    std::uint8_t m_firstFlag = 1;
    std::uint8_t m_secondFlag = 0;
};
