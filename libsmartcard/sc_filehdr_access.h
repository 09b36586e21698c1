#pragma once

#include <cstdint>

// Security references of an access condition.
constexpr std::uint16_t SC_AC_ALWAYS = 0x0000;
constexpr std::uint16_t SC_AC_NEVER = 0xFFFF;
constexpr std::uint16_t SC_AC_PIN = 0xC000;   // plus the PIN reference
constexpr std::uint16_t SC_AC_KEY = 0x8000;   // plus the key reference (external authentication)
constexpr std::uint16_t SC_AC_OTHER = 0x4000; // plus a key reference of the third kind

// Operations whose access condition a header is asked for.
enum SCAccessOperation : std::uint32_t {
    SC_AC_OP_READ = 0,
    SC_AC_OP_UPDATE = 1,
    SC_AC_OP_WRITE = 2,
    SC_AC_OP_APPEND_RECORD = 3,
    SC_AC_OP_CREATE_EF = 4,
    SC_AC_OP_CREATE_FILE = 5,
    SC_AC_OP_CREATE_DF = 6,
    SC_AC_OP_DELETE_SELF = 7,
    SC_AC_OP_DELETE_CHILD = 8,
    SC_AC_OP_WRITE_KEY = 9,
    SC_AC_OP_TERMINATE_CARD = 10,
    SC_AC_OP_UPDATE_SECOND = 11,
    SC_AC_OP_SIGN = 12,
    SC_AC_OP_VERIFY_ENCIPHER = 13,
    SC_AC_OP_SYMMETRIC_KEY = 14,
    SC_AC_OP_DECIPHER = 15,
    SC_AC_OP_SECURITY_OPERATION = 16,
};

// The security references any one of which grants an operation; an empty
// list grants it to nobody. Operations needing memory return false without
// it and leave the list as it was.
class SCAccessCondition {
public:
    explicit SCAccessCondition(std::uint32_t operation = SC_AC_OP_READ) : m_operation(operation) {}
    SCAccessCondition(const SCAccessCondition &) = delete;
    SCAccessCondition &operator=(const SCAccessCondition &) = delete;
    ~SCAccessCondition();

    std::uint32_t GetOperation() const { return m_operation; }
    void SetOperation(std::uint32_t operation) { m_operation = operation; }
    std::uint32_t GetCount() const { return m_count; }
    const std::uint16_t *GetReferences() const { return m_references; }

    bool Add(std::uint16_t reference);
    void Clear() { m_count = 0; }
    bool SetAlways();
    bool SetReferences(const std::uint16_t *references, std::uint32_t count);
    bool Assign(const SCAccessCondition &other);
    bool Contains(std::uint16_t reference) const;
    // Both conditions at once: nobody when either grants nobody (empty or
    // only SC_AC_NEVER), the other one when one is always, else the
    // references of `a` found in `b`, in a's order.
    bool Intersect(const SCAccessCondition &a, const SCAccessCondition &b);
    bool Intersect(const SCAccessCondition &a, const SCAccessCondition &b, const SCAccessCondition &c);

private:
    bool Reserve(std::uint32_t count);
    bool GrantsNobody() const;

    std::uint32_t m_operation;
    std::uint16_t *m_references = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = 0;
};
