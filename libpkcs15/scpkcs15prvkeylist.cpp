// The private key list: record kinds and classes, the key objects of the
// records, key files and references of new keys.
#include "libpkcs15/scpkcs15prvkeylist.h"

#include <new>
#include <vector>

#include "libpkcs15/scpkcs15appinterface.h"
#include "libpkcs15/scpkcs15dsakeyobject.h"
#include "libpkcs15/scpkcs15eckeyobject.h"
#include "libpkcs15/scpkcs15listaccess.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

// Creates private key records, attaches a card key object to a record on demand and decides where
// a new key is placed on the card. Methods given a record resolve it through OwnRecord and stop
// with an invalid handle when that yields null; GetRecordPath is the exception. CreateKeyObject
// builds the key objects, and GetValueObject, KeyObjectFor and LoadedKeyObject call it when a
// record has none yet. PrepareNewKey shows the required order: path value, key object, file and
// reference, then the creation template.
constexpr int kRsa = 0;
constexpr int kEc = 1;
constexpr int kDh = 2;
constexpr int kDsa = 3;
constexpr int kKea = 4;
constexpr int kValuePath = 0;
constexpr std::uint8_t kFreeReference = 0;
constexpr std::uint16_t kKeyDirectory = 0x6000;
// Drops the key type in the top byte and the low byte, leaving the category: 0x04010100 becomes
// 0x00010100, which equals kPrivateKeyCategory.
constexpr std::uint32_t kClassKindBits = 0x00FFFF00;
constexpr std::uint32_t kPrivateKeyCategory = 0x00010100;

// Indexed by the record's chosenIndex, so the entries must follow kRsa to kKea. The class numbers
// run in another order: DSA is 0x02010100 but stands at index 3.
const std::uint32_t kClassOfKind[] = {SC_PKCS15_CLASS_RSA_PRIVATE_KEY, SC_PKCS15_CLASS_EC_PRIVATE_KEY,
                                      SC_PKCS15_CLASS_DH_PRIVATE_KEY, SC_PKCS15_CLASS_DSA_PRIVATE_KEY,
                                      SC_PKCS15_CLASS_KEA_PRIVATE_KEY};

// The record's key reference, when it has one, written as the byte `reference`.
bool setRecordReference(ASNPkcs15PrivateKeyType &record, std::uint8_t reference)
{
    ASNPkcs15CommonKeyAttributes *key = record.getCommonKeyAttributesOrNull();
    if (key == nullptr)
        return false;
    key->keyReference.setUint64(reference);
    // The flag marks the optional member as present, so it has to be set together with the value.
    key->wasKeyReference = true;
    return true;
}

// The card's capability record; zeros without a card or when it gives none.
SCCardInfo cardInfoOf(SCCard *card)
{
    SCCardInfo info{};
    // A failed call may have filled part of the record. Zeroing it again makes every later
    // capability test answer no.
    if (card == nullptr || card->GetCardInfo(&info) != SC_OK)
        info = SCCardInfo{};
    return info;
}

// The identifiers of a PKCS#15 path; false when it has none.
bool idsOf(ASNPkcs15Path &path, std::vector<std::uint16_t> &ids)
{
    // The first call, without a buffer, gives only the count; the second fills the vector. A
    // different count the second time is treated as failure. The resize can throw std::bad_alloc,
    // which the caller has to catch.
    const int count = path.getFileIds(nullptr, 0);
    if (count <= 0)
        return false;
    ids.resize(static_cast<std::size_t>(count));
    return path.getFileIds(ids.data(), count) == count;
}

}  // namespace

ScStatus SCPkcs15PrivateKeyList::GetObjectType(const ASNobject *record)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    const int kind = own->chosenIndex();
    // Keeps the table lookup below in range; a choice of 1, for example, gives the EC class
    // 0x04010100.
    if (kind < kRsa || kind > kKea)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    return static_cast<ScStatus>(kClassOfKind[kind]);
}

ScStatus SCPkcs15PrivateKeyList::NewRecord(ASNobject **record, std::uint32_t objectClass)
{
    // Cleared before the first check, so that the early error returns leave no stale pointer with
    // the caller.
    if (record != nullptr)
        *record = nullptr;
    const std::uint32_t category = objectClass & kClassKindBits;
    // Class 0 and the bare category are let through and become RSA below. A class of another
    // category is refused before the list is loaded.
    if (category != 0 && category != kPrivateKeyCategory)
        return SC_E_PKCS15_UNSUPPORTED_TYPE;
    const ScStatus loaded = EnsureLoaded();
    if (loaded < 0)
        return loaded;
    int kind = -1;
    if (objectClass == 0 || objectClass == kPrivateKeyCategory)
        kind = kRsa;
    for (int k = kRsa; k <= kKea; ++k)
        if (objectClass == kClassOfKind[k])
            kind = k;
    // A class can pass the category test and still match no key type: 0x06010100 has the right
    // category but is not in the table.
    if (kind < 0)
        return SC_E_PKCS15_UNSUPPORTED_TYPE;
    auto *created = new (std::nothrow) ASNPkcs15PrivateKeyType();
    if (created == nullptr)
        return SC_E_NO_MEMORY;
    // The key type is chosen before the record is appended, so the list does not receive a new
    // record without one.
    created->selectKeyType(kind);
    return scPkcs15AppendRecord(*this, created, record);
}

ScStatus SCPkcs15PrivateKeyList::IsPrivate(const ASNobject *record)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    const ScStatus flag = scPkcs15FlagPrivate(commonObjectAttributesOf(*own));
    // A record without the attribute counts as private.
    return flag == SC_E_PKCS15_ATTR_NOT_FOUND ? 1 : flag;
}

ScStatus SCPkcs15PrivateKeyList::IsReadOnly(const ASNobject *record)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    const ScStatus flag = scPkcs15FlagReadOnly(commonObjectAttributesOf(*own));
    if (flag != SC_E_PKCS15_ATTR_NOT_FOUND)
        return flag;
    return scPkcs15ReadOnlyWithoutFlags(*this, nullptr, false);
}

ASNPkcs15Path *SCPkcs15PrivateKeyList::GetRecordPath(ASNobject *record)
{
    // Also asked for records read from the card that are not in the list yet.
    return record != nullptr ? static_cast<ASNPkcs15PrivateKeyType *>(record)->getValuePath() : nullptr;
}

ScStatus SCPkcs15PrivateKeyList::MapAttributeType(std::uint32_t id)
{
    // Pairs of an alias and the id it stands for: 0xFF000015 becomes 0x01010103, the RSA modulus.
    static constexpr SCPkcs15AttributeAlias aliases[] = {
        {0xFF000001, 0x101},      {0xFF000002, 0x10103},    {0xFF000003, 0x10104},    {0xFF000006, 0x10101},
        {0xFF000007, 0x10105},    {0xFF000008, 0x10106},    {0xFF000015, 0x01010103}, {0xFF000016, 0x01010104},
        {0xFF000029, 0x02010101}, {0xFF00002A, 0x02010102}, {0xFF00002B, 0x02010103}, {0xFF000080, 0x10180},
        {0xFF000081, 0x10196},
    };
    return scPkcs15MapAttributeAlias(id, aliases);
}

ScStatus SCPkcs15PrivateKeyList::CreateKeyObject(ASNobject *record)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    // A record keeps its first key object, so repeated calls neither replace it nor add another
    // one to the list.
    if (own->getKeyObject() != nullptr)
        return SC_OK;
    SCPkcs15KeyObject *object = nullptr;
    switch (own->chosenIndex()) {
    case kRsa: {
        auto *rsa = new (std::nothrow) SCPkcs15PrivateRsaKeyObject(nullptr);
        if (rsa != nullptr)
            rsa->SetRecord(own);
        object = rsa;
        break;
    }
    case kEc: {
        auto *ec = new (std::nothrow) SCPkcs15PrivateEcKeyObject(nullptr);
        if (ec != nullptr)
            ec->SetRecord(own);
        object = ec;
        break;
    }
    case kDh:
        object = new (std::nothrow) SCPkcs15PrivateDsaKeyObject(nullptr, SC_PKCS15_DSA_KIND_DH, nullptr);
        break;
    case kDsa:
        object = new (std::nothrow) SCPkcs15PrivateDsaKeyObject(nullptr, SC_PKCS15_DSA_KIND_DSA, nullptr);
        break;
    case kKea:
        object = new (std::nothrow) SCPkcs15PrivateDsaKeyObject(nullptr, SC_PKCS15_DSA_KIND_KEA, nullptr);
        break;
    // Returns before the list is touched, as there is no object to hand over.
    default:
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    }
    // Growth of the list, not the returned status, decides whether the record may point to the
    // object. Linking it on any other ground could leave the record with a pointer to a destroyed
    // object.
    const int before = m_valueObjects.GetCount();
    const ScStatus rv = AddKeyObject(*own, object, own->getValuePath(), true);
    // An object the list could not take was destroyed; one it took stays the record's.
    if (m_valueObjects.GetCount() > before)
        own->setKeyObject(object);
    return rv;
}

ScStatus SCPkcs15PrivateKeyList::GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create)
{
    if (object != nullptr)
        *object = nullptr;
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    // A value that is not a path has no card key object. The answer is then SC_OK with a null
    // object, so callers must test the object as well as the status.
    if (own->getValueChoice() != kValuePath)
        return SC_OK;
    // Without `create` a missing object is not an error either: the caller gets SC_OK and null.
    if (own->getKeyObject() == nullptr && create) {
        const ScStatus rv = CreateKeyObject(own);
        if (rv != SC_OK)
            return rv;
    }
    if (object != nullptr)
        *object = own->getKeyObject();
    return SC_OK;
}

ScStatus SCPkcs15PrivateKeyList::AssignKeyFile(ASNobject *record, const ASNPkcs15Path *path, std::uint8_t keyReference)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    SCPkcs15KeyObject *key = own->getKeyObject();
    // The key object must exist already, so CreateKeyObject has to run before this method.
    if (own->getValueChoice() != kValuePath || key == nullptr)
        return SC_E_BAD_USAGE;
    ASNPkcs15Path *recordPath = own->getValuePath();
    if (recordPath == nullptr)
        return SC_E_BAD_USAGE;
    SCPkcs15AppInterface *app = GetPkcs15App();

    if (path != nullptr) {
        // Working on a copy leaves the caller's path alone and also covers a caller that passes
        // the record's own path, which is overwritten further down.
        ASNPkcs15Path given;
        try {
            if (given.assign(*const_cast<ASNPkcs15Path *>(path), 0) != 1)
                return SC_E_NO_MEMORY;
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        if (keyReference == kFreeReference && app != nullptr) {
            std::vector<std::uint16_t> ids;
            try {
                if (!idsOf(given, ids))
                    return SC_E_BAD_USAGE;
            } catch (const std::bad_alloc &) {
                return SC_E_NO_MEMORY;
            }
            // The search runs before the record is changed, so a search that fails leaves its path
            // and reference as they were.
            const ScStatus found = app->FindFreeReference(ids.data(), static_cast<std::uint16_t>(ids.size()), true,
                                                          0, own);
            if (found < 0)
                return found;
            if (!setRecordReference(*own, static_cast<std::uint8_t>(found)))
                return SC_E_BAD_USAGE;
            key->SetKeyReference(static_cast<std::uint8_t>(found));
        }
        try {
            if (recordPath->assign(given, 0) != 1)
                return SC_E_NO_MEMORY;
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        // The key object takes its path from the updated record, so that both name the same place.
        return key->SetPathFromRecord(*recordPath) ? SC_OK : SC_E_NO_MEMORY;
    }

    const SCPath &listPath = GetPath();
    std::vector<std::uint16_t> directory;
    try {
        // The list's path without its last identifier is the directory that holds the list file:
        // 3F00 5015 4402 gives 3F00 5015. An empty path gives an empty directory.
        directory.assign(listPath.GetIds(), listPath.GetIds() + (listPath.GetCount() > 0 ? listPath.GetCount() - 1 : 0));
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // Any reference but 0 gives the key a newly allocated file id below the directory. With 0xFF
    // the record's reference stays untouched and only the key object is told.
    if (keyReference != kFreeReference) {
        const ScStatus allocated = key->AllocateFileId(SC_PKCS15_FIRST_PRIVATE_KEY_FILE, directory.data(),
                                                       static_cast<std::uint16_t>(directory.size()));
        if (allocated < 0)
            return allocated;
        if (keyReference != SC_PKCS15_NO_KEY_REFERENCE && !setRecordReference(*own, keyReference))
            return SC_E_BAD_USAGE;
        key->SetKeyReference(keyReference);
    } else if (app != nullptr) {
        bool appended = false;
        try {
            // On this card type the search starts in key directory 0x6000 below the list's
            // directory. On others it starts in the list's directory itself and turns to 0x6000
            // only when that one does not serve.
            if (cardInfoOf(m_pCard).cardType == SC_CARD_TYPE_CLASSIC) {
                directory.push_back(kKeyDirectory);
                appended = true;
            }
            for (;;) {
                const ScStatus found = app->FindFreeReference(directory.data(),
                                                              static_cast<std::uint16_t>(directory.size()), true, 0, own);
                // These two statuses move the search on to the next directory, 0x6000, then 0x6001
                // and so on; any other error ends it.
                if (found == SC_E_NO_REFERENCED_DATA || found == SC_E_INVALID_FILE_TYPE) {
                    if (appended) {
                        // Stopping at 0xFFFF keeps the 16-bit identifier from wrapping to 0, which
                        // would let the loop run forever.
                        if (directory.back() == 0xFFFF)
                            return found;
                        ++directory.back();
                    } else {
                        directory.push_back(kKeyDirectory);
                        appended = true;
                    }
                    continue;
                }
                if (found < 0)
                    return found;
                if (!setRecordReference(*own, static_cast<std::uint8_t>(found)))
                    return SC_E_BAD_USAGE;
                // The key's path is the directory that was searched, with no file id added; the
                // reference found there tells the key apart.
                SCPath keyPath(directory.data(), static_cast<std::uint16_t>(directory.size()));
                if (!key->SetPath(keyPath, 0, 0))
                    return SC_E_NO_MEMORY;
                key->SetKeyReference(static_cast<std::uint8_t>(found));
                break;
            }
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
    }
    const SCPath &keyPath = key->GetPath();
    // The record gets the path now held by the key object, so the two agree after allocation.
    return own->setValuePath(keyPath.GetIds(), keyPath.GetCount()) ? SC_OK : SC_E_BAD_USAGE;
}

ScStatus SCPkcs15PrivateKeyList::PrepareNewKey(ASNobject *record, int kind, std::uint64_t accessFlags,
                                               const SCCardProfile *secAttrs)
{
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    // Has to come first, because AssignKeyFile refuses a record whose value is not a path.
    own->setValueChoice(kValuePath);
    ScStatus rv = CreateKeyObject(own);
    if (rv != SC_OK)
        return rv;
    bool needsReference = false;
    ASNPkcs15CommonKeyAttributes *common = own->getCommonKeyAttributesOrNull();
    // For native keys the card's capability word for the key type decides: with the bit set the
    // key gets a free reference in a directory, otherwise a file of its own and no reference. RSA
    // and EC are looked up in different words; DH, DSA and KEA keys stay without a reference.
    if (common != nullptr && common->isNative()) {
        const SCCardInfo info = cardInfoOf(m_pCard);
        if (own->chosenIndex() == kRsa)
            needsReference = (info.algorithms & SC_PKCS15_CAP_KEY_AS_FILE) != 0;
        else if (own->chosenIndex() == kEc)
            needsReference = (info.curveAlgorithms & SC_PKCS15_CAP_KEY_AS_FILE) != 0;
    }
    rv = AssignKeyFile(own, nullptr, needsReference ? kFreeReference : SC_PKCS15_NO_KEY_REFERENCE);
    if (rv != SC_OK)
        return rv;
    SCPkcs15KeyObject *key = own->getKeyObject();
    key->SetCreationTemplate(kind, accessFlags, secAttrs);
    // The new key is marked as loaded although nothing was read from the card, and as modified.
    key->SetStateBits(SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
    return SC_OK;
}

ScStatus SCPkcs15PrivateKeyList::LoadedKeyObject(ASNPkcs15PrivateKeyType &record, SCPkcs15KeyObject *&object,
                                                 bool force)
{
    object = record.getKeyObject();
    if (object == nullptr) {
        const ScStatus rv = CreateKeyObject(&record);
        if (rv != SC_OK)
            return rv;
        object = record.getKeyObject();
        if (object == nullptr)
            return SC_E_PKCS15_KEY_UNSUPPORTED;
    }
    // A known status is reused without asking the card again. Access denied is the exception,
    // because the same read can succeed once a PIN has been verified.
    if ((object->GetState() & SC_PKCS15_STATE_STATUS_KNOWN) != 0 && object->GetLastStatus() != SC_E_ACCESS_DENIED)
        return object->GetLastStatus();
    return object->Load(force);
}

ScStatus SCPkcs15PrivateKeyList::GetLoadedRsaKeyObject(ASNobject *record, SCPkcs15PrivateRsaKeyObject **out)
{
    if (out != nullptr)
        *out = nullptr;
    ASNPkcs15PrivateKeyType *own = OwnRecord(record);
    if (own == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    if (own->chosenIndex() != kRsa)
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    SCPkcs15KeyObject *object = nullptr;
    const ScStatus rv = LoadedKeyObject(*own, object, false);
    // The object is handed out even when loading failed, so callers must check the status before
    // they use its value.
    if (out != nullptr)
        *out = dynamic_cast<SCPkcs15PrivateRsaKeyObject *>(object);
    return rv;
}

ScStatus SCPkcs15PrivateKeyList::KeyObjectFor(ASNPkcs15PrivateKeyType &record, SCPkcs15KeyObject *&object)
{
    // Unlike LoadedKeyObject this does not load the key, so SC_OK says nothing about whether its
    // value can be read.
    object = record.getKeyObject();
    if (object != nullptr)
        return SC_OK;
    const ScStatus rv = CreateKeyObject(&record);
    if (rv != SC_OK)
        return rv;
    object = record.getKeyObject();
    return object != nullptr ? SC_OK : SC_E_PKCS15_KEY_UNSUPPORTED;
}
