// The path object base: binding, paths, state, access queries, lazy load
// and the fixed defaults of the object-list operations.
#include "libpkcs15/scpkcs15pathobjectinfo.h"

#include <cstring>
#include <new>
#include <vector>

#include "libasn/asnbase.h"
#include "libasn/asnint.h"
#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_filehdr_access.h"
#include "libutils/src/memfile.h"

SCPkcs15PathObjectInfo::SCPkcs15PathObjectInfo(SCCard *card) : m_pCard(card) {}

SCPkcs15PathObjectInfo::~SCPkcs15PathObjectInfo()
{
    ReplaceHeader(m_pFileHeader, nullptr);
    ReplaceHeader(m_pParentHeader, nullptr);
}

void SCPkcs15PathObjectInfo::SetCard(SCCard *card)
{
    m_pCard = card;
}

const SCCardProfile *SCPkcs15PathObjectInfo::SetCreationTemplate(int kind, std::uint64_t accessFlags,
                                                                 const SCCardProfile *secAttrs)
{
    m_createKind = kind;
    m_accessFlags = accessFlags;
    if (secAttrs == nullptr) {
        m_secAttrs = SCCardProfile();
        m_secAttrsSet = false;
        return nullptr;
    }
    if (secAttrs != &m_secAttrs)
        m_secAttrs = *secAttrs;
    m_secAttrsSet = true;
    return &m_secAttrs;
}

void SCPkcs15PathObjectInfo::SetAuthObject(const ASNobject *authObject)
{
    m_pAuthObject = authObject;
}

void SCPkcs15PathObjectInfo::SetPkcs15App(SCPkcs15AppInterface *app)
{
    m_pPkcs15App = app;
}

void SCPkcs15PathObjectInfo::ReplaceHeader(SCFileHeader *&slot, SCFileHeader *header)
{
    if (slot != header)
        ReleaseHeader(slot);
    slot = header == SC_FILEHDR_UNAVAILABLE ? nullptr : header;
}

bool SCPkcs15PathObjectInfo::StatusKnownMissing() const
{
    return (m_state & SC_PKCS15_STATE_STATUS_KNOWN) != 0 && m_lastStatus == SC_E_FILE_NOT_FOUND;
}

ScStatus SCPkcs15PathObjectInfo::GetFileType()
{
    if (m_pFileHeader != nullptr)
        return m_pFileHeader->GetFileType();
    if (m_state & SC_PKCS15_STATE_LOADED)
        return SC_FILE_TYPE_TRANSPARENT;
    if (m_state & SC_PKCS15_STATE_STATUS_KNOWN)
        return m_lastStatus;
    const ScStatus rv = Load(false);
    if (rv < 0)
        return rv;
    return m_pFileHeader != nullptr ? m_pFileHeader->GetFileType() : SC_FILE_TYPE_TRANSPARENT;
}

std::int32_t SCPkcs15PathObjectInfo::GetDataSize()
{
    if (m_pFileHeader == nullptr) {
        if ((m_state & SC_PKCS15_STATE_LOADED) && m_dataLength != 0)
            return static_cast<std::int32_t>(m_dataLength);
        if (StatusKnownMissing())
            return 0;
        if (!(m_state & SC_PKCS15_STATE_STATUS_KNOWN) && Load(false) == SC_E_FILE_NOT_FOUND)
            return 0;
    }
    if (m_pFileHeader != nullptr)
        return m_pFileHeader->GetFileSize();
    return m_dataLength != 0 ? static_cast<std::int32_t>(m_dataLength) : -1;
}

const SCCardProfile *SCPkcs15PathObjectInfo::AccessProfile() const
{
    return m_pPkcs15App != nullptr ? m_pPkcs15App->GetSecurityReferences() : nullptr;
}

bool SCPkcs15PathObjectInfo::QueryAccess(const std::uint16_t *ids, std::uint16_t count, SCAccessCondition *requests,
                                         int requestCount, bool withParent, ScStatus *result)
{
    SCFileHeader *headers[2] = {m_pFileHeader, m_pParentHeader};
    *result = m_pCard->GetAccessConditions(ids, count, requests, requestCount, headers, withParent ? 2 : 1, true,
                                           AccessProfile());
    ReplaceHeader(m_pFileHeader, headers[0]);
    if (withParent)
        ReplaceHeader(m_pParentHeader, headers[1]);
    return *result == SC_OK;
}

bool SCPkcs15PathObjectInfo::CardQueriesAccess()
{
    SCCardInfo info{};
    return m_pCard->GetCardInfo(&info) == SC_OK && (info.flags & 1u) != 0;
}

bool SCPkcs15PathObjectInfo::CanRead(std::uint16_t pin)
{
    if (m_pCard == nullptr || StatusKnownMissing())
        return false;
    std::uint16_t count = 0;
    const std::uint16_t *ids = GetAbsolutePath(&count);
    if (ids == nullptr)
        return false;
    SCAccessCondition request(SC_AC_OP_READ);
    ScStatus rv = SC_OK;
    return QueryAccess(ids, count, &request, 1, false, &rv) && request.Contains(SC_AC_ALWAYS) &&
           request.Contains(pin);
}

bool SCPkcs15PathObjectInfo::CanUseKey(std::uint16_t pin)
{
    if (m_pCard == nullptr || StatusKnownMissing())
        return false;
    std::uint16_t count = 0;
    const std::uint16_t *ids = GetAbsolutePath(&count);
    if (ids == nullptr)
        return false;
    SCAccessCondition request(SC_AC_OP_SECURITY_OPERATION);
    ScStatus rv = SC_OK;
    return QueryAccess(ids, count, &request, 1, false, &rv) && request.Contains(SC_AC_ALWAYS) &&
           request.Contains(pin);
}

bool SCPkcs15PathObjectInfo::CanDelete(std::uint16_t pin)
{
    if (m_pCard == nullptr)
        return false;
    std::uint16_t count = 0;
    const std::uint16_t *ids = GetAbsolutePath(&count);
    if (ids == nullptr || !CardQueriesAccess())
        return false;
    if (StatusKnownMissing())
        return true;
    SCAccessCondition request(SC_AC_OP_DELETE_SELF);
    ScStatus rv = SC_OK;
    if (QueryAccess(ids, count, &request, 1, true, &rv))
        return request.Contains(SC_AC_ALWAYS) || request.Contains(pin);
    return rv == SC_E_FILE_NOT_FOUND;
}

bool SCPkcs15PathObjectInfo::CanWrite(std::uint16_t pin, bool *exists)
{
    bool ignored = false;
    bool &fileExists = exists != nullptr ? *exists : ignored;
    fileExists = false;
    if (m_pCard == nullptr)
        return false;
    std::uint16_t count = 0;
    const std::uint16_t *found = GetAbsolutePath(&count);
    if (found == nullptr || count < 2 || !CardQueriesAccess())
        return false;
    std::vector<std::uint16_t> ids(found, found + count);
    SCAccessCondition create(SC_AC_OP_CREATE_EF);
    SCFileHeader *parent[1] = {m_pParentHeader};
    ScStatus rv = m_pCard->GetAccessConditions(ids.data(), count - 1, &create, 1, parent, 1, true, AccessProfile());
    ReplaceHeader(m_pParentHeader, parent[0]);
    if (rv != SC_OK || !(create.Contains(SC_AC_ALWAYS) || create.Contains(pin)))
        return false;
    if (StatusKnownMissing())
        return true;
    SCAccessCondition requests[2];
    requests[0].SetOperation(SC_AC_OP_UPDATE);
    requests[1].SetOperation(SC_AC_OP_DELETE_SELF);
    if (!QueryAccess(ids.data(), count, requests, 2, true, &rv))
        return rv == SC_E_FILE_NOT_FOUND;
    fileExists = true;
    for (const SCAccessCondition &request : requests)
        if (!(request.Contains(SC_AC_ALWAYS) || request.Contains(pin)))
            return false;
    return true;
}

bool SCPkcs15PathObjectInfo::Exists()
{
    if (m_pCard == nullptr)
        return false;
    std::uint16_t count = 0;
    const std::uint16_t *ids = GetAbsolutePath(&count);
    return ids != nullptr && m_pCard->SelectFileByPath(ids, count, nullptr) == SC_OK;
}

ScStatus SCPkcs15PathObjectInfo::Load(bool force)
{
    MemFile file;
    const ScStatus count = ReadFile(file, force);
    if (count < 0)
        return count;
    ClearContents();
    file.Seek(0);
    const ScStatus rv = Decode(file, count);
    return rv < 0 ? rv : SC_OK;
}

TypedPointerList<ASNobject> *SCPkcs15PathObjectInfo::GetRecordList()
{
    return nullptr;
}

ScStatus SCPkcs15PathObjectInfo::FindObject(ListPosition *position, const SCPkcs15ObjectAttributeList *,
                                            ASNobject **record, bool)
{
    if (record != nullptr)
        *record = nullptr;
    if (position != nullptr)
        *position = nullptr;
    return SC_OK;
}

ScStatus SCPkcs15PathObjectInfo::GetAttribute(const ASNobject *, SCPkcs15ObjectAttribute *)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::GetObjectType(const ASNobject *)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::GetObjectSize(const ASNobject *)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::GetValueObject(const ASNobject *, SCPkcs15PathObjectInfo **object, bool)
{
    if (object != nullptr)
        *object = nullptr;
    return SC_OK;
}

ScStatus SCPkcs15PathObjectInfo::IsPrivate(const ASNobject *)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::IsReadOnly(const ASNobject *)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::SetAttribute(const SCPkcs15ObjectAttribute *, ASNobject *)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::NewRecord(ASNobject **, std::uint32_t)
{
    return SC_E_UNSUPPORTED_FEATURE;
}

void SCPkcs15PathObjectInfo::RemoveRecord(ASNobject *) {}

ScStatus SCPkcs15PathObjectInfo::SaveObject(ASNobject *)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::WriteValues()
{
    return SC_OK;
}

ScStatus SCPkcs15PathObjectInfo::DecodeRecord(ASNobject *, GenericFile &, std::int32_t)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::EncodeRecord(ASNobject *, GenericFile &)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::DeleteObject(ASNobject *, bool)
{
    return SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15PathObjectInfo::SignRsa(ASNobject *, int, int, const std::uint8_t *, std::uint32_t, std::uint8_t *,
                                         std::uint32_t *)
{
    return SC_E_PKCS15_WRONG_HANDLE_TYPE;
}

ScStatus SCPkcs15PathObjectInfo::SignEc(ASNobject *, int, const std::uint8_t *, std::uint32_t, std::uint8_t *,
                                        std::uint32_t *)
{
    return SC_E_PKCS15_WRONG_HANDLE_TYPE;
}

ScStatus SCPkcs15PathObjectInfo::DeriveEc(ASNobject *, const std::uint8_t *, std::uint32_t, std::uint8_t *,
                                          std::uint32_t *)
{
    return SC_E_PKCS15_WRONG_HANDLE_TYPE;
}

ScStatus SCPkcs15PathObjectInfo::DecryptRsa(ASNobject *, int, const std::uint8_t *, std::uint32_t, std::uint8_t *,
                                            std::uint32_t *)
{
    return SC_E_PKCS15_WRONG_HANDLE_TYPE;
}

ScStatus SCPkcs15PathObjectInfo::Decode(GenericFile &, std::int32_t)
{
    return SC_OK;
}

void SCPkcs15PathObjectInfo::ClearContents() {}

ScStatus SCPkcs15PathObjectInfo::Encode(GenericFile &)
{
    return SC_OK;
}

void SCPkcs15PathObjectInfo::Reset(bool full)
{
    ClearContents();
    m_state = 0;
    ReplaceHeader(m_pFileHeader, nullptr);
    ReplaceHeader(m_pParentHeader, nullptr);
    m_lastStatus = -1;
    m_dataOffset = 0;
    m_dataLength = 0;
    m_pAuthObject = nullptr;
    if (!full)
        return;
    m_path.Set(nullptr, 0);
    m_appPath.Set(nullptr, 0);
    SetPkcs15App(nullptr);
    m_createKind = 0;
    m_accessFlags = SC_PKCS15_ACCESS_NOT_SET;
    m_secAttrs = SCCardProfile();
    m_secAttrsSet = false;
}

const std::uint16_t *SCPkcs15PathObjectInfo::GetAbsolutePath(std::uint16_t *count)
{
    return m_path.GetAbsolute(m_appPath.GetIds(), m_appPath.GetCount(), count);
}

bool SCPkcs15PathObjectInfo::GetAbsolutePath(SCPath &target)
{
    std::uint16_t count = 0;
    const std::uint16_t *ids = GetAbsolutePath(&count);
    return ids != nullptr && target.Set(ids, count);
}

ScStatus SCPkcs15PathObjectInfo::AbsolutePathStatus(const std::uint16_t *&ids, std::uint16_t &count)
{
    count = 0;
    ids = GetAbsolutePath(&count);
    if (ids != nullptr && count != 0)
        return SC_OK;
    return count == 0 ? SC_E_BAD_USAGE : SC_E_NO_MEMORY;
}

namespace {

// A 32-bit window value; larger values are capped.
std::uint32_t windowValue(bool present, ASNinteger &value)
{
    if (!present)
        return 0;
    if (value.significantLength() > 4)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value.toUint64());
}

bool sameInteger(ASNinteger &a, ASNinteger &b)
{
    return a.significantLength() <= 8 && b.significantLength() <= 8 && a.toUint64() == b.toUint64();
}

}  // namespace

bool SCPkcs15PathObjectInfo::SetPathFromRecord(ASNPkcs15Path &path)
{
    const int n = path.getFileIds(nullptr, 0);
    std::vector<std::uint16_t> ids;
    try {
        ids.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (n > 0 && path.getFileIds(ids.data(), n) != n)
        ids.clear();
    if (ids.size() > 0xFFFF ||
        !m_path.Set(ids.empty() ? nullptr : ids.data(), static_cast<std::uint16_t>(ids.size())))
        return false;
    m_dataOffset = windowValue(path.wasIndex, path.index);
    m_dataLength = windowValue(path.wasLength, path.length);
    return true;
}

bool SCPkcs15PathObjectInfo::SetPath(const SCPath &path, std::uint16_t index, std::uint16_t length)
{
    if (&path != &m_path && !m_path.Set(path.GetIds(), path.GetCount()))
        return false;
    m_dataOffset = index;
    m_dataLength = length;
    return true;
}

bool SCPkcs15PathObjectInfo::SetAppPath(const SCPath &path)
{
    if (!path.IsAbsolute())
        return false;
    return &path == &m_appPath || m_appPath.Set(path.GetIds(), path.GetCount());
}

bool SCPkcs15PathObjectInfo::SetAppPath(const std::uint16_t *ids, std::uint16_t count)
{
    if (ids == nullptr)
        count = 0;
    if (count != 0 && ids[0] != SC_FILE_ID_MASTER_FILE)
        return false;
    return m_appPath.Set(count != 0 ? ids : nullptr, count);
}

bool SCPkcs15PathObjectInfo::SamePath(ASNPkcs15Path &a, ASNPkcs15Path &b)
{
    if (a.wasIndex != b.wasIndex || a.wasLength != b.wasLength)
        return false;
    if ((a.wasIndex && !sameInteger(a.index, b.index)) || (a.wasLength && !sameInteger(a.length, b.length)))
        return false;
    if (a.path.length != b.path.length)
        return false;
    return a.path.length == 0 || std::memcmp(a.path.valueData(), b.path.valueData(), a.path.length) == 0;
}

ScStatus SCPkcs15PathObjectInfo::DecodeAsn(ASNobject &object, GenericFile &in, std::int32_t length)
{
    const int rv = object.read(in, length);
    if (rv > 0)
        return rv;
    return rv == 0 ? SC_E_INVALID_DATA_FORMAT : SC_E_NO_MEMORY;
}

ScStatus SCPkcs15PathObjectInfo::EncodeAsn(ASNobject &object, GenericFile &out)
{
    const int rv = object.write(out);
    return rv > 0 ? rv : SC_E_NO_MEMORY;
}
