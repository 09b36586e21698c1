#pragma once

#include <cstdint>

#include "libsmartcard/sc_filehdr_access.h"
#include "libsmartcard/sc_status.h"
#include "libutils/src/ptrlist.h"

class SCCardProfile;

// Template tags: the tag of the object that wraps a header's content.
constexpr std::uint32_t SC_TEMPLATE_NONE = 0;             // a bare sequence of TLV objects
constexpr std::uint32_t SC_TEMPLATE_OPAQUE = 0x80000000u; // not TLV at all
constexpr std::uint32_t SC_TEMPLATE_FCP = 0x62;
constexpr std::uint32_t SC_TEMPLATE_FCI = 0x6F;

// File type codes shared by every header kind.
constexpr std::uint16_t SC_FILE_TYPE_UNKNOWN = 0;
constexpr std::uint16_t SC_FILE_TYPE_DIRECTORY = 1;
constexpr std::uint16_t SC_FILE_TYPE_TRANSPARENT = 2;
constexpr std::uint16_t SC_FILE_TYPE_LINEAR_FIXED = 3;
constexpr std::uint16_t SC_FILE_TYPE_LINEAR_VARIABLE = 4;
constexpr std::uint16_t SC_FILE_TYPE_CYCLIC = 5;
constexpr std::uint16_t SC_FILE_TYPE_BER_TLV = 6;
constexpr std::uint16_t SC_FILE_TYPE_SIMPLE_TLV = 7;
constexpr std::uint16_t SC_FILE_TYPE_SETCOS43_KEY = 110;
constexpr std::uint16_t SC_FILE_TYPE_RSA_PRIVATE = 111;
constexpr std::uint16_t SC_FILE_TYPE_RSA_PUBLIC = 112;
constexpr std::uint16_t SC_FILE_TYPE_RSA_OTHER = 113;
// Further asymmetric key files of the CosmopolIC card.
constexpr std::uint16_t SC_FILE_TYPE_COSMOPOLIC_KEY121 = 121;
constexpr std::uint16_t SC_FILE_TYPE_COSMOPOLIC_KEY122 = 122;
constexpr std::uint16_t SC_FILE_TYPE_EC_PRIVATE = 131;
constexpr std::uint16_t SC_FILE_TYPE_EC_PUBLIC = 132;
constexpr std::uint16_t SC_FILE_TYPE_SDO_PUBLIC = 145;
constexpr std::uint16_t SC_FILE_TYPE_SYMMETRIC = 201;
constexpr std::uint16_t SC_FILE_TYPE_SYMMETRIC2 = 202;
constexpr std::uint16_t SC_FILE_TYPE_PIN = 300;
constexpr std::uint16_t SC_FILE_TYPE_SECURITY_ENV = 700;
constexpr std::uint16_t SC_FILE_TYPE_SETCOS441_INTERNAL = 800;
constexpr std::uint16_t SC_FILE_TYPE_INTERNAL = 900;

// Life-cycle states.
constexpr int SC_LIFE_CYCLE_UNKNOWN = -1;
constexpr int SC_LIFE_CYCLE_CREATION = 1;
constexpr int SC_LIFE_CYCLE_INITIALISATION = 2;
constexpr int SC_LIFE_CYCLE_ACTIVATED = 3;
constexpr int SC_LIFE_CYCLE_DEACTIVATED = 4;
constexpr int SC_LIFE_CYCLE_TERMINATION = 5;

// The control information of one card file or object: the content of its
// FCP/FCI template (or of a card's own format) and the template tag that
// wraps it. The base kind reads the ISO/IEC 7816-4 template; card kinds
// override what their cards do differently. The content comes from the card
// and is read as untrusted: every search is bounded by the content length.
class SCFileHeader {
public:
    // Template tag FCP for a file to be created, else FCI.
    explicit SCFileHeader(bool fcp);
    SCFileHeader(const SCFileHeader &) = delete;
    SCFileHeader &operator=(const SCFileHeader &) = delete;
    static SCFileHeader *Create(bool fcp);

    virtual ~SCFileHeader();
    // A new empty header of the same kind, or null without memory.
    virtual SCFileHeader *NewHeader(bool fcp) const;
    virtual void Release();
    virtual std::uint16_t GetFileId() const;
    virtual bool SetFileId(std::uint16_t id);
    virtual std::uint16_t GetFileType() const;
    virtual bool SetFileType(std::uint16_t type);
    virtual std::uint16_t GetFileSize() const;
    virtual bool SetFileSize(std::uint16_t size);
    virtual std::uint8_t GetShortFileId() const;
    virtual bool SetShortFileId(std::uint8_t sfi);
    virtual std::uint16_t GetFileStructure() const;
    virtual bool GetRecordInfo(std::uint16_t *recordSize, std::uint16_t *recordCount) const;
    virtual bool SetRecordInfo(std::uint16_t recordSize, std::uint16_t recordCount);
    virtual int GetLifeCycle() const;
    virtual bool SetLifeCycle(int state);
    virtual const std::uint8_t *GetDfName(std::uint16_t *length) const;
    virtual bool SetDfName(const std::uint8_t *name, std::uint16_t length);
    virtual ScStatus OptionalCheck();
    virtual const std::uint8_t *GetSecurityAttributes(std::uint16_t *length) const;
    // Builds the access rules of a template value for the profile's references.
    virtual ScStatus ApplyAccessTemplate(std::uint64_t accessTemplate, const SCCardProfile *profile);
    virtual bool SetSecurityAttributes(const std::uint8_t *attributes, std::uint16_t length);
    virtual int GetDirectoryCapacity(std::int16_t *used) const;
    virtual bool SetDirectoryCapacity(std::uint16_t count);
    virtual int GetKeyBits() const;
    virtual bool SetKeyLength(std::uint16_t modulusBytes);
    // The value of a top-level object with the tag's class and number.
    virtual const std::uint8_t *FindTag(std::uint32_t tag, std::uint16_t *length) const;
    virtual bool SetTag(std::uint32_t tag, const std::uint8_t *value, std::uint16_t length);
    virtual bool RemoveTag(std::uint32_t tag);
    virtual bool SetTemplateTag(std::uint32_t tag);
    virtual std::uint32_t GetTemplateTag() const;
    virtual int GetEncodedLength() const;
    virtual bool IsTlv() const;
    virtual const std::uint8_t *GetContent(std::uint32_t *length) const;
    virtual bool SetContent(const std::uint8_t *content, std::uint32_t length);
    virtual bool IsKeyFile() const;
    virtual bool IsDirectory() const;
    virtual bool IsTransparent() const;
    virtual bool IsRecordStructured() const;
    // Fills `list` with the references granting its operation.
    virtual ScStatus GetAccessCondition(SCAccessCondition *list, const SCCardProfile *profile) const;
    virtual bool HasPinReference(std::uint16_t reference) const;
    virtual bool HasKeyReference(std::uint16_t reference) const;
    // The bytes written (needed, for a null buffer) or SC_E_INSUFFICIENT_BUFFER.
    virtual int Encode(std::uint8_t *buffer, std::uint32_t length) const;
    // Takes a template, a chain of TLV objects or, failing both, opaque bytes.
    virtual ScStatus Decode(const std::uint8_t *bytes, std::uint32_t length);
    virtual bool EqualsEncoding(const std::uint8_t *bytes, std::uint32_t length) const;
    virtual bool Equals(const SCFileHeader *other) const;
    virtual int Clear();

    // A copy of the same kind; null without memory or for an encoding
    // longer than SC_FILEHDR_CLONE_LIMIT bytes.
    SCFileHeader *Clone() const;
    ScStatus Assign(const SCFileHeader &other);
    // The whole object (tag included) found at most `depth` levels deep.
    const std::uint8_t *FindTlv(std::uint32_t tag, std::uint32_t *headerLength,
                                std::uint32_t *valueLength, int depth) const;

protected:
    // Whether the content can be walked as TLV objects.
    bool HasSearchableContent() const;
    // Takes the encoding of a header whose template tag is `sourceTag`.
    ScStatus TakeEncoding(const std::uint8_t *bytes, std::uint32_t length, std::uint32_t sourceTag);

    std::uint8_t *m_content = nullptr;
    std::uint32_t m_contentLength = 0;
    std::uint32_t m_templateTag;
};

constexpr std::uint32_t SC_FILEHDR_CLONE_LIMIT = 256;

// The marker of a header known to be unavailable.
inline SCFileHeader *const SC_FILEHDR_UNAVAILABLE = reinterpret_cast<SCFileHeader *>(~std::uintptr_t{0});

// Releases a header unless it is null or the unavailable marker.
void ReleaseHeader(SCFileHeader *header);

// A list of headers; an owning list deletes them when cleared or destroyed.
class SCFileHeaderList : public TypedPointerList<SCFileHeader> {
public:
    explicit SCFileHeaderList(bool owning = true) : TypedPointerList<SCFileHeader>(owning ? 1 : 0) {}
    // An owning list of clones (headers that cannot be cloned are left out).
    SCFileHeaderList(const SCFileHeaderList &other);
    // Empties this list, then takes clones (owning) or the other's headers.
    SCFileHeaderList &operator=(const SCFileHeaderList &other);

    bool IsOwning() const { return m_nOwning != 0; }
};
