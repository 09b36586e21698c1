#pragma once

// An application stand-in for the path-object tests: its lists hold
// directory-file objects whose records are ASNany holders with a value
// file and an object class each; its PIN cache counts re-logins.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "libasn/asnany.h"
#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libpkcs15/scpkcs15status.h"

namespace pkcs15test {

// A directory file whose records each name a value file.
class FakeDirFile : public SCPkcs15PathObjectInfo {
public:
    FakeDirFile(std::vector<std::uint16_t> path) : SCPkcs15PathObjectInfo(nullptr)
    {
        m_path.Set(path.data(), static_cast<std::uint16_t>(path.size()));
    }

    // A record of `objectClass` whose value file is `valuePath` (empty: no value file).
    ASNobject *add(std::uint32_t objectClass, std::vector<std::uint16_t> valuePath)
    {
        Entry entry;
        entry.record = std::make_unique<ASNany>();
        entry.objectClass = objectClass;
        if (!valuePath.empty()) {
            entry.value = std::make_unique<SCPkcs15PathObjectInfo>(nullptr);
            SCPath path(valuePath.data(), static_cast<std::uint16_t>(valuePath.size()));
            entry.value->SetPath(path, 0, 0);
        }
        ASNobject *record = entry.record.get();
        m_records.AddTail(record);
        m_entries.push_back(std::move(entry));
        return record;
    }

    TypedPointerList<ASNobject> *GetRecordList() override { return &m_records; }
    ScStatus FindObject(ListPosition *position, const SCPkcs15ObjectAttributeList *, ASNobject **record,
                        bool) override
    {
        ListPosition at = m_records.GetHeadPosition();
        if (*position != nullptr) {
            at = *position;
            m_records.GetNext(at);
        }
        *position = at;
        *record = at != nullptr ? m_records.GetAt(at) : nullptr;
        return SC_OK;
    }
    ScStatus GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool) override
    {
        *object = find(record) != nullptr ? find(record)->value.get() : nullptr;
        return SC_OK;
    }
    ScStatus GetObjectType(const ASNobject *record) override
    {
        const Entry *entry = find(record);
        return entry != nullptr ? static_cast<ScStatus>(entry->objectClass) : SC_E_PKCS15_INVALID_HANDLE;
    }

private:
    struct Entry {
        std::unique_ptr<ASNany> record;
        std::unique_ptr<SCPkcs15PathObjectInfo> value;
        std::uint32_t objectClass = 0;
    };
    const Entry *find(const ASNobject *record) const
    {
        for (const Entry &entry : m_entries)
            if (entry.record.get() == record)
                return &entry;
        return nullptr;
    }

    std::vector<Entry> m_entries;
    TypedPointerList<ASNobject> m_records{0};
};

class FakeApp : public SCPkcs15AppInterface {
public:
    explicit FakeApp(SCCard *card = nullptr) : card(card) {}

    SCCard *GetAppCard() const override { return card; }
    bool IsPinVerified(const ASNobject *) override { return pinVerified; }
    ScStatus ReverifyPin(const ASNobject *, SCPath *) override
    {
        ++reverifies;
        if (onReverify)
            onReverify();
        return reverifyResult;
    }
    SCPkcs15PathObjectInfo *GetDirectoryFile(std::uint32_t listBit, std::size_t index) override
    {
        auto it = lists.find(listBit);
        return it != lists.end() && index < it->second.size() ? it->second[index] : nullptr;
    }
    SCPkcs15PathObjectInfo *GetTokenInfoFile() override { return tokenInfo; }
    SCPkcs15PathObjectInfo *GetOdfFile() override { return odf; }
    SCPkcs15PathObjectInfo *FindObjectList(const ASNobject *record) override
    {
        for (auto &list : lists)
            for (SCPkcs15PathObjectInfo *dirFile : list.second)
                if (dirFile->GetRecordList() != nullptr && dirFile->GetRecordList()->Find(record) != nullptr)
                    return dirFile;
        return nullptr;
    }
    ScStatus GetKeyReference(const ASNobject *record) override
    {
        auto it = keyRefs.find(record);
        return it != keyRefs.end() ? it->second : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    SCCardProfile *GetSecurityReferences() override { return nullptr; }
    int GetApplicationIndex() override { return appIndex; }
    bool IsReferenceFreeElsewhere(int ref, const std::uint16_t *, std::uint16_t, const ASNobject *) override
    {
        return freeElsewhere ? freeElsewhere(ref) : true;
    }
    ScStatus FindCertificateForKey(const ASNobject *, ASNobject **out, std::uint32_t methods) override
    {
        certificateMethods = methods;
        *out = certificateForKey;
        return certificateForKey != nullptr ? SC_OK : SC_E_PKCS15_ATTR_NOT_FOUND;
    }
    ScStatus FindPublicKeyForKey(const ASNobject *, ASNobject **out, std::uint32_t methods) override
    {
        publicKeyMethods = methods;
        *out = publicKeyForKey;
        return publicKeyForKey != nullptr ? SC_OK : SC_E_PKCS15_ATTR_NOT_FOUND;
    }

    SCCard *card;
    std::map<std::uint32_t, std::vector<SCPkcs15PathObjectInfo *>> lists;
    SCPkcs15PathObjectInfo *tokenInfo = nullptr;
    SCPkcs15PathObjectInfo *odf = nullptr;
    std::map<const ASNobject *, ScStatus> keyRefs;
    std::function<bool(int)> freeElsewhere;
    std::function<void()> onReverify;
    // The matching certificate and public-key records (null: none).
    ASNobject *certificateForKey = nullptr;
    ASNobject *publicKeyForKey = nullptr;
    std::uint32_t certificateMethods = 0;
    std::uint32_t publicKeyMethods = 0;
    int appIndex = -1;
    bool pinVerified = false;
    ScStatus reverifyResult = SC_OK;
    int reverifies = 0;
};

}  // namespace pkcs15test
