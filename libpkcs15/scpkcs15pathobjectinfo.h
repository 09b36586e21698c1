#pragma once

// The base of every PKCS#15 object that lives in a card file: where the
// file is (a path relative to the application DF, with an optional window
// inside the file), which card, application and PIN object it belongs to,
// how a new file of its kind is created, the cached file headers and the
// outcome of the last read. File contents load lazily.

#include <cstdint>

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_path.h"
#include "libsmartcard/sc_profile.h"
#include "libutils/src/ptrlist.h"

class ASNobject;
class ASNPkcs15Path;
class GenericFile;
class MemFile;
class SCPkcs15AppInterface;
class SCPkcs15ObjectAttribute;
class SCPkcs15ObjectAttributeList;

// Bits of the object state.
constexpr std::uint32_t SC_PKCS15_STATE_MODIFIED = 0x2000;
constexpr std::uint32_t SC_PKCS15_STATE_STATUS_KNOWN = 0x4000;
constexpr std::uint32_t SC_PKCS15_STATE_LOADED = 0x8000;

// Access flags not set.
constexpr std::uint64_t SC_PKCS15_ACCESS_NOT_SET = 0xFFFFFFFFu;

// Files created here are below this size.
constexpr std::uint32_t SC_PKCS15_MAX_NEW_FILE = 0x10000;

class SCPkcs15PathObjectInfo {
public:
    explicit SCPkcs15PathObjectInfo(SCCard *card);
    SCPkcs15PathObjectInfo(const SCPkcs15PathObjectInfo &) = delete;
    SCPkcs15PathObjectInfo &operator=(const SCPkcs15PathObjectInfo &) = delete;

    // Virtual operations, in interface order.
    virtual ~SCPkcs15PathObjectInfo();
    virtual void SetCard(SCCard *card);
    // A null record leaves the template unset.
    virtual const SCCardProfile *SetCreationTemplate(int kind, std::uint64_t accessFlags,
                                                     const SCCardProfile *secAttrs);
    virtual void SetAuthObject(const ASNobject *authObject);
    virtual void SetPkcs15App(SCPkcs15AppInterface *app);
    virtual ScStatus GetFileType();
    virtual std::int32_t GetDataSize();
    virtual bool CanWrite(std::uint16_t pin, bool *exists);
    virtual bool CanRead(std::uint16_t pin);
    virtual bool CanDelete(std::uint16_t pin);
    virtual bool CanUseKey(std::uint16_t pin);
    virtual bool Exists();
    virtual ScStatus Load(bool force);
    virtual ScStatus ReadFile(MemFile &out, bool force);
    // Null data: the object's own encoding. `current` may be null.
    virtual ScStatus WriteFile(const std::uint8_t *data, std::uint32_t length, SCPath *current);
    virtual ScStatus DeleteFile();
    // Object-list operations, answered with fixed defaults here.
    virtual TypedPointerList<ASNobject> *GetRecordList();
    virtual ScStatus FindObject(ListPosition *position, const SCPkcs15ObjectAttributeList *templ,
                                ASNobject **record, bool publicOnly);
    virtual ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute);
    virtual ScStatus GetObjectType(const ASNobject *record);
    virtual ScStatus GetObjectSize(const ASNobject *record);
    virtual ScStatus GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create);
    virtual ScStatus IsPrivate(const ASNobject *record);
    virtual ScStatus IsReadOnly(const ASNobject *record);
    virtual ScStatus SetAttribute(const SCPkcs15ObjectAttribute *attribute, ASNobject *record);
    virtual ScStatus NewRecord(ASNobject **record, std::uint32_t objectClass);
    virtual void RemoveRecord(ASNobject *record);
    virtual ScStatus SaveObject(ASNobject *record);
    virtual ScStatus WriteValues();
    virtual ScStatus DecodeRecord(ASNobject *record, GenericFile &in, std::int32_t length);
    virtual ScStatus EncodeRecord(ASNobject *record, GenericFile &out);
    virtual ScStatus DeleteObject(ASNobject *record, bool deleteValueFile);
    virtual ScStatus SignRsa(ASNobject *record, int mode, int hashAlgorithm, const std::uint8_t *data,
                             std::uint32_t dataLength, std::uint8_t *signature, std::uint32_t *signatureLength);
    virtual ScStatus SignEc(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                            std::uint8_t *signature, std::uint32_t *signatureLength);
    virtual ScStatus DeriveEc(ASNobject *record, const std::uint8_t *peer, std::uint32_t peerLength,
                              std::uint8_t *out, std::uint32_t *outLength);
    virtual ScStatus DecryptRsa(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                                std::uint8_t *out, std::uint32_t *outLength);
    virtual ScStatus Decode(GenericFile &in, std::int32_t length);
    virtual void ClearContents();
    virtual ScStatus Encode(GenericFile &out);
    virtual void Reset(bool full);

    // The absolute path of the file: null with count 0 when none can be
    // formed, null with a non-zero count without memory. The ids live as
    // long as the paths stay unchanged.
    const std::uint16_t *GetAbsolutePath(std::uint16_t *count);
    bool GetAbsolutePath(SCPath &target);

    bool SetPathFromRecord(ASNPkcs15Path &path);
    bool SetPath(const SCPath &path, std::uint16_t index, std::uint16_t length);
    bool SetAppPath(const SCPath &path);
    bool SetAppPath(const std::uint16_t *ids, std::uint16_t count);
    static bool SamePath(ASNPkcs15Path &a, ASNPkcs15Path &b);

    // Card file operations.
    ScStatus SelectPath(const std::uint16_t *ids, std::uint16_t count, SCPath *current, SCFileHeader **header);
    ScStatus SelectLocation(SCPath &location, SCPath *current, SCFileHeader **header);
    ScStatus SelectFile(const std::uint16_t *ids, std::uint16_t count, SCPath *current, SCFileHeader **header);
    // Reads the selected file into `out` (resized to what was read).
    ScStatus ReadData(MemFile &out);
    // A free file id in a directory (count 0: the object's own absolute path) becomes the object's path.
    ScStatus AllocateFileId(std::uint16_t firstId, const std::uint16_t *dirIds, std::uint16_t dirCount);

    const SCPath &GetPath() const { return m_path; }
    const SCPath &GetAppPath() const { return m_appPath; }
    std::uint32_t GetDataOffset() const { return m_dataOffset; }
    std::uint32_t GetDataLength() const { return m_dataLength; }
    std::uint32_t GetState() const { return m_state; }
    void SetStateBits(std::uint32_t bits) { m_state |= bits; }
    void ClearStateBits(std::uint32_t bits) { m_state &= ~bits; }
    // The file is known to be gone from the card.
    void MarkMissing()
    {
        m_lastStatus = SC_E_FILE_NOT_FOUND;
        m_state = (m_state & ~(SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_MODIFIED)) | SC_PKCS15_STATE_STATUS_KNOWN;
    }
    ScStatus GetLastStatus() const { return m_lastStatus; }
    SCCard *GetCard() const { return m_pCard; }
    SCPkcs15AppInterface *GetPkcs15App() const { return m_pPkcs15App; }
    const ASNobject *GetAuthObject() const { return m_pAuthObject; }
    int GetCreateKind() const { return m_createKind; }
    std::uint64_t GetAccessFlags() const { return m_accessFlags; }
    const SCCardProfile *GetCreationTemplate() const { return m_secAttrsSet ? &m_secAttrs : nullptr; }
    SCFileHeader *GetFileHeader() const { return m_pFileHeader; }

protected:
    // Decodes `object` from `in`: the bytes consumed, SC_E_INVALID_DATA_FORMAT
    // when it does not match, SC_E_NO_MEMORY on failure.
    static ScStatus DecodeAsn(ASNobject &object, GenericFile &in, std::int32_t length);
    static ScStatus EncodeAsn(ASNobject &object, GenericFile &out);

    bool StatusKnownMissing() const;
    // The absolute path as a status: SC_OK, SC_E_BAD_USAGE or SC_E_NO_MEMORY.
    ScStatus AbsolutePathStatus(const std::uint16_t *&ids, std::uint16_t &count);
    void ReplaceHeader(SCFileHeader *&slot, SCFileHeader *header);
    const SCCardProfile *AccessProfile() const;

    SCPath m_path;
    std::uint32_t m_dataOffset = 0;
    std::uint32_t m_dataLength = 0;
    int m_createKind = 0;
    std::uint64_t m_accessFlags = SC_PKCS15_ACCESS_NOT_SET;
    SCCardProfile m_secAttrs;
    bool m_secAttrsSet = false;
    std::uint32_t m_state = 0;
    ScStatus m_lastStatus = -1;
    SCPath m_appPath;
    SCFileHeader *m_pFileHeader = nullptr;
    SCFileHeader *m_pParentHeader = nullptr;
    SCCard *m_pCard;
    SCPkcs15AppInterface *m_pPkcs15App = nullptr;
    const ASNobject *m_pAuthObject = nullptr;

private:
    bool QueryAccess(const std::uint16_t *ids, std::uint16_t count, SCAccessCondition *requests, int requestCount,
                     bool withParent, ScStatus *result);
    bool CardQueriesAccess();
};
