// The application object: its members and state, the verified PINs, the
// small accessors and the directory-file lists built from EF(ODF).
#include "libpkcs15/scpkcs15app.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_trace.h"
#include "libutils/src/memfile.h"

namespace {

// PKCS15_ASSERT puts this name into the exception text, so a failed lookup by tag in this unit
// reads "Assertion 0 failed in scpkcs15app.cpp" plus the line number.
constexpr const char *kUnit = "scpkcs15app.cpp";

// The usual order of a visit of all nine lists.
constexpr std::uint32_t kVisitOrder[] = {
    SC_PKCS15_LIST_PRIVATE_KEYS,         SC_PKCS15_LIST_PUBLIC_KEYS,         SC_PKCS15_LIST_TRUSTED_PUBLIC_KEYS,
    SC_PKCS15_LIST_CERTIFICATES,         SC_PKCS15_LIST_TRUSTED_CERTIFICATES, SC_PKCS15_LIST_USEFUL_CERTIFICATES,
    SC_PKCS15_LIST_DATA_OBJECTS,         SC_PKCS15_LIST_AUTH_OBJECTS,        SC_PKCS15_LIST_SECRET_KEYS,
};

// Translates an ODF choice tag into the list bit that ListOfBit understands. An unknown tag gives
// 0, for which ListOfBit has no list, so the callers catch a bad tag with one null check.
std::uint32_t listBitOfTag(std::uint8_t tag)
{
    switch (tag) {
    case SC_PKCS15_ODF_PRIVATE_KEYS: return SC_PKCS15_LIST_PRIVATE_KEYS;
    case SC_PKCS15_ODF_PUBLIC_KEYS: return SC_PKCS15_LIST_PUBLIC_KEYS;
    case SC_PKCS15_ODF_TRUSTED_PUBLIC_KEYS: return SC_PKCS15_LIST_TRUSTED_PUBLIC_KEYS;
    case SC_PKCS15_ODF_SECRET_KEYS: return SC_PKCS15_LIST_SECRET_KEYS;
    case SC_PKCS15_ODF_CERTIFICATES: return SC_PKCS15_LIST_CERTIFICATES;
    case SC_PKCS15_ODF_TRUSTED_CERTIFICATES: return SC_PKCS15_LIST_TRUSTED_CERTIFICATES;
    case SC_PKCS15_ODF_USEFUL_CERTIFICATES: return SC_PKCS15_LIST_USEFUL_CERTIFICATES;
    case SC_PKCS15_ODF_DATA_OBJECTS: return SC_PKCS15_LIST_DATA_OBJECTS;
    case SC_PKCS15_ODF_AUTH_OBJECTS: return SC_PKCS15_LIST_AUTH_OBJECTS;
    default: return 0;
    }
}

// A new directory-file object of the tag's class; null without memory.
SCPkcs15PathObjectInfo *newListOfTag(std::uint8_t tag, SCCard *card)
{
    switch (tag) {
    case SC_PKCS15_ODF_PRIVATE_KEYS:
        return new (std::nothrow) SCPkcs15PrivateKeyList(card, SC_PKCS15_CLASS_BASE_PRIVATE_KEY);
    case SC_PKCS15_ODF_PUBLIC_KEYS:
    case SC_PKCS15_ODF_TRUSTED_PUBLIC_KEYS: {
        auto *list = new (std::nothrow) SCPkcs15PublicKeyList(card);
        // Trusted and ordinary public keys share one class, and only this flag tells their
        // directory files apart. The tag itself is not stored here, so the flag has to be set at
        // creation.
        if (list != nullptr)
            list->SetTrusted(tag == SC_PKCS15_ODF_TRUSTED_PUBLIC_KEYS);
        return list;
    }
    case SC_PKCS15_ODF_SECRET_KEYS:
        return new (std::nothrow) SCPkcs15SecretKeyList(card);
    case SC_PKCS15_ODF_CERTIFICATES:
    case SC_PKCS15_ODF_TRUSTED_CERTIFICATES:
    case SC_PKCS15_ODF_USEFUL_CERTIFICATES: {
        auto *list = new (std::nothrow) SCPkcs15CertificateList(card);
        // Of the three certificate tags only the trusted one sets the flag. Useful certificates
        // get false, like ordinary ones, and are told apart only by the list that holds them.
        if (list != nullptr)
            list->SetTrusted(tag == SC_PKCS15_ODF_TRUSTED_CERTIFICATES);
        return list;
    }
    case SC_PKCS15_ODF_DATA_OBJECTS:
        return new (std::nothrow) SCPkcs15DataObjectList(card);
    // NewDirectoryFile has already refused tags without a list before it calls this, so the tag
    // that arrives here is the one for authentication objects. A new tag needs its own case here
    // as well as in listBitOfTag and ListOfBit.
    default:
        return new (std::nothrow) SCPkcs15AuthObjectList(card);
    }
}

// Access-rule flags of a directory file made for the administrator, not yet on the card.
bool adminFileFlags(std::uint64_t flags)
{
    // Bit 31 and bit 0x20 must both be clear, and at least one of 0x2000 and 0x0200 set. So 0x0200
    // and 0x2200 pass, while 0x2220, 0x80002200 and 0 do not. Bits above 31 play no part.
    return (flags & 0x80000000u) == 0 && (flags & 0x2200u) != 0 && (flags & 0x20u) == 0;
}

// An INTEGER below 256, else -1.
int smallInteger(ASNinteger &value)
{
    try {
        // The conversion throws std::overflow_error for a value too large for 64 bits, and the
        // handler turns that into the same -1 as a value that is merely out of range: 255 gives
        // 255, 256 gives -1.
        const std::uint64_t v = value.toUint64();
        return v < 256 ? static_cast<int>(v) : -1;
    } catch (const std::overflow_error &) {
        return -1;
    }
}

// The reference of a PIN record, or 0 without one.
std::uint16_t pinReferenceOf(ASNobject *pin)
{
    if (pin == nullptr)
        return 0;
    // The cast is unchecked, so the caller must pass a record that is known to be a PIN object,
    // for instance one found in an authentication-object list.
    auto *record = static_cast<SCPkcs15PinObject *>(pin);
    if (!record->typeAttributes.wasPinReference)
        return 0;
    const int reference = smallInteger(record->typeAttributes.pinReference);
    // The result 0 stands for a missing reference, one above 255 and a real reference of 0 alike;
    // callers cannot tell these apart.
    return reference > 0 ? static_cast<std::uint16_t>(reference) : 0;
}

// The PinFlags bits of a PIN record through its list.
std::uint32_t pinFlagsOf(SCPkcs15PathObjectInfo &list, ASNobject *pin)
{
    SCPkcs15ObjectAttribute flags(SC_PKCS15_ATTR_PIN_FLAGS);
    std::uint32_t value = 0;
    // A failed read counts as no flags set, so a caller testing for bit 0x80 or 0x40 treats such a
    // record as not being the wanted kind of PIN.
    if (list.GetAttribute(pin, &flags) != SC_OK || !flags.GetFlags(&value, nullptr))
        return 0;
    return value;
}

}  // namespace

// ---------------------------------------------------------------- verified PINs

SCPkcs15App::VerifiedPin::~VerifiedPin()
{
    Release();
}

void SCPkcs15App::VerifiedPin::Release()
{
    // The whole allocation including the terminator is wiped before it is freed. m_capacity is
    // needed for this because m_length may still be negative, meaning not yet measured.
    if (m_copy != nullptr) {
        wipeMemory(m_copy, static_cast<std::int64_t>(m_capacity));
        delete[] m_copy;
    }
    m_copy = nullptr;
    m_capacity = 0;
    m_length = 0;
}

bool SCPkcs15App::VerifiedPin::Assign(const ASNobject *pinObject, const char *pin, std::int32_t length)
{
    m_pinObject = pinObject;
    if (pin == nullptr) {
        Release();
        return true;
    }
    // With an explicit length the PIN may contain zero bytes and need not be terminated; only a
    // negative length relies on a terminator in the input.
    const std::size_t n = length < 0 ? std::strlen(pin) : static_cast<std::size_t>(length);
    // The new copy is complete before the old one is released. That keeps the old copy when memory
    // runs out, and it lets the caller pass a pointer into this entry's own copy, such as the
    // result of GetPin.
    char *copy = new (std::nothrow) char[n + 1];
    if (copy == nullptr)
        return false;
    std::memcpy(copy, pin, n);
    copy[n] = '\0';
    Release();
    m_copy = copy;
    m_capacity = n + 1;
    // A negative length is stored as it came and resolved by the first GetLength call. The
    // capacity is already exact at this point: a PIN of 4 characters gives a capacity of 5.
    m_length = length;
    return true;
}

std::int32_t SCPkcs15App::VerifiedPin::GetLength()
{
    // Measures once and stores the result, so later calls return directly. An entry without a copy
    // has length 0.
    if (m_length < 0)
        m_length = m_copy != nullptr ? static_cast<std::int32_t>(std::strlen(m_copy)) : 0;
    return m_length;
}

SCPkcs15App::VerifiedPin *SCPkcs15App::VerifiedPinList::FindPin(const ASNobject *pinObject) const
{
    // Entries are matched by the address of the PIN record, not by its reference or contents. The
    // key therefore means something only while that record exists.
    for (ListPosition position = GetHeadPosition(); position != nullptr;) {
        VerifiedPin *entry = GetNext(position);
        if (entry->GetPinObject() == pinObject)
            return entry;
    }
    return nullptr;
}

SCPkcs15App::VerifiedPin *SCPkcs15App::VerifiedPinList::Set(const ASNobject *pinObject, const char *pin,
                                                            std::int32_t length)
{
    VerifiedPin *entry = FindPin(pinObject);
    if (entry == nullptr) {
        entry = AddNew();
        if (entry == nullptr)
            return nullptr;
    }
    // An entry whose PIN could not be copied is taken out entirely, so no entry is left pairing
    // the record with an older PIN. Pointers to the entry obtained earlier are invalid after this.
    if (!entry->Assign(pinObject, pin, length)) {
        Remove(entry);
        return nullptr;
    }
    return entry;
}

void SCPkcs15App::VerifiedPinList::Remove(VerifiedPin *entry)
{
    // An entry that is not in this list is ignored and not deleted. Otherwise it leaves the list
    // before deletion, so the list never holds a dangling pointer.
    const ListPosition position = Find(entry);
    if (position == nullptr)
        return;
    RemoveAt(position);
    if (m_nOwning)
        delete entry;
}

void SCPkcs15App::VerifiedPinList::Clear()
{
    while (!IsEmpty()) {
        VerifiedPin *entry = RemoveHead();
        if (m_nOwning)
            delete entry;
    }
}

// ---------------------------------------------------------------- construction and state

SCPkcs15App::SCPkcs15App(SCCard *card, ASNPkcs15DIRRecord *dirRecord)
    : m_odf(card), m_tokenInfo(card), m_pCard(card), m_pDirRecord(dirRecord)
{
    // Both files get a pointer back to this object, which is why the pointers are set in the
    // constructor body and must stay valid for as long as the two members live.
    m_odf.SetPkcs15App(this);
    m_tokenInfo.SetPkcs15App(this);
}

SCPkcs15App::~SCPkcs15App()
{
    ClearVerifiedPins();
    m_securityRefs.Reset();
    // The directory files go in the reverse order of their members' declaration. Doing it here
    // rather than leaving it to the member destructors matters because m_securityRefs, whose
    // address each file received in NewDirectoryFile, is declared after the lists and would be
    // destroyed before them.
    for (DirectoryFileList *list : {&m_authObjects, &m_dataObjects, &m_secretKeys, &m_usefulCertificates,
                                    &m_trustedCertificates, &m_certificates, &m_trustedPublicKeys, &m_publicKeys,
                                    &m_privateKeys})
        list->Clear();
}

void SCPkcs15App::ClearVerifiedPins()
{
    // The last-verified pointer refers to an entry of this list, so the two must be cleared
    // together.
    m_verifiedPins.Clear();
    m_pLastVerified = nullptr;
}

void SCPkcs15App::ClearDirectoryLists()
{
    for (std::uint32_t bit : kVisitOrder)
        ListOfBit(bit)->Clear();
}

void SCPkcs15App::Reset(bool full)
{
    // PIN entries are keyed by record address, so they go before the lists that hold those records
    // are emptied.
    ClearVerifiedPins();
    // The bits cleared add up to 0x0133. The SC_PKCS15_APP_SKIP_OTHERS bits survive even a full
    // reset: a state of 0xC133 becomes 0xC000.
    m_state &= ~(SC_PKCS15_APP_MODIFIABLE | SC_PKCS15_APP_OWN_PROFILE | SC_PKCS15_APP_LOADED |
                 SC_PKCS15_APP_PATHS_SET | SC_PKCS15_APP_TOKEN_FLAG);
    if (full) {
        // The DIR record and the owner are only referred to, so a full reset drops the pointers
        // without deleting anything. Until a record is set again, GetApplicationPath answers
        // SC_E_BAD_USAGE.
        m_pDirRecord = nullptr;
        m_pOwner = nullptr;
    }
    ClearDirectoryLists();
    m_odf.Reset(full);
    m_tokenInfo.Reset(full);
    if (full) {
        m_tokenInfo.Record().clear();
        m_pDirRecord = nullptr;
        m_pOwner = nullptr;
    }
}

ScStatus SCPkcs15App::Logout(bool resetCard)
{
    ScStatus result = SC_OK;
    // Without resetCard the card is not contacted, and only the PIN copies held here are dropped.
    if (resetCard)
        result = m_pCard != nullptr ? m_pCard->ResetCard() : SC_E_CARD_NOT_CONNECTED;
    // The PINs are forgotten even when the card reset failed or no card is connected; the failure
    // is still returned.
    ClearVerifiedPins();
    return result;
}

void SCPkcs15App::ForgetVerifiedPin(const ASNobject *pinObject)
{
    // A null record means the PIN verified last. With none remembered the call does nothing.
    if (pinObject == nullptr) {
        if (m_pLastVerified != nullptr)
            m_verifiedPins.Remove(m_pLastVerified);
        m_pLastVerified = nullptr;
        return;
    }
    VerifiedPin *entry = m_verifiedPins.FindPin(pinObject);
    if (entry == nullptr)
        return;
    // This test reads the entry behind m_pLastVerified, so it has to run before Remove deletes
    // that entry.
    if (m_pLastVerified != nullptr && m_pLastVerified->GetPinObject() == pinObject)
        m_pLastVerified = nullptr;
    m_verifiedPins.Remove(entry);
}

// ---------------------------------------------------------------- lists

SCPkcs15App::DirectoryFileList *SCPkcs15App::ListOfBit(std::uint32_t listBit)
{
    // Takes exactly one list bit; a combination of bits matches no case and gives null. The loops
    // over kVisitOrder dereference the result unchecked, so a bit added there needs a case here.
    switch (listBit) {
    case SC_PKCS15_LIST_PRIVATE_KEYS: return &m_privateKeys;
    case SC_PKCS15_LIST_PUBLIC_KEYS: return &m_publicKeys;
    case SC_PKCS15_LIST_TRUSTED_PUBLIC_KEYS: return &m_trustedPublicKeys;
    case SC_PKCS15_LIST_SECRET_KEYS: return &m_secretKeys;
    case SC_PKCS15_LIST_CERTIFICATES: return &m_certificates;
    case SC_PKCS15_LIST_TRUSTED_CERTIFICATES: return &m_trustedCertificates;
    case SC_PKCS15_LIST_USEFUL_CERTIFICATES: return &m_usefulCertificates;
    case SC_PKCS15_LIST_DATA_OBJECTS: return &m_dataObjects;
    case SC_PKCS15_LIST_AUTH_OBJECTS: return &m_authObjects;
    default: return nullptr;
    }
}

TypedPointerList<SCPkcs15PathObjectInfo> &SCPkcs15App::DirectoryFiles(std::uint8_t tag)
{
    DirectoryFileList *list = ListOfBit(listBitOfTag(tag));
    PKCS15_ASSERT(list != nullptr, "0", kUnit);
    return *list;
}

SCPkcs15PathObjectInfo *SCPkcs15App::GetDirectoryFile(std::uint32_t listBit, std::size_t index)
{
    DirectoryFileList *list = ListOfBit(listBit);
    // Indexes count from 0. One at or past the end gives null, so a caller can step upwards until
    // null ends the walk.
    if (list == nullptr || index >= static_cast<std::size_t>(list->GetCount()))
        return nullptr;
    return list->GetAt(list->FindIndex(static_cast<std::int32_t>(index)));
}

SCPkcs15PathObjectInfo *SCPkcs15App::FindObjectList(const ASNobject *record)
{
    if (record == nullptr)
        return nullptr;
    // A record does not know its directory file, so this searches the lists one after another. The
    // cost grows with the number of records, and files without a record list are skipped.
    for (std::uint32_t bit : kVisitOrder) {
        DirectoryFileList &list = *ListOfBit(bit);
        for (ListPosition position = list.GetHeadPosition(); position != nullptr;) {
            SCPkcs15PathObjectInfo *dirFile = list.GetNext(position);
            TypedPointerList<ASNobject> *records = dirFile->GetRecordList();
            if (records != nullptr && records->Find(record) != nullptr)
                return dirFile;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- accessors

int SCPkcs15App::GetLabel(std::uint8_t *buffer, int size)
{
    const std::uint8_t *text = nullptr;
    int length = 0;
    ASNPkcs15TokenInfo &tokenInfo = m_tokenInfo.Record();
    // A label present in EF(TokenInfo) wins even when it is empty: the result is then 0, and the
    // label of the DIR record is not tried.
    if (tokenInfo.wasLabel) {
        text = tokenInfo.label.valueData();
        length = static_cast<int>(tokenInfo.label.length);
    } else if (m_pDirRecord != nullptr && m_pDirRecord->wasLabel) {
        text = m_pDirRecord->label.valueData();
        length = static_cast<int>(m_pDirRecord->label.length);
    }
    if (length <= 0 || text == nullptr)
        return 0;
    // A null buffer asks for the length only, and size is then ignored.
    if (buffer == nullptr)
        return length;
    // For a label of 10 bytes, size 4 copies 4 bytes and returns -10, while size 10 copies all and
    // returns 10. A negative size copies nothing. No terminator is added.
    const int copied = size < length ? (size > 0 ? size : 0) : length;
    if (copied > 0)
        std::memcpy(buffer, text, static_cast<std::size_t>(copied));
    return size < length ? -length : length;
}

ScStatus SCPkcs15App::GetApplicationPath(SCPath &out)
{
    if (m_pDirRecord == nullptr)
        return SC_E_BAD_USAGE;
    if (!m_pDirRecord->wasPath) {
        // A DIR record without a path is accepted only on IAS-ECC cards, where the fixed path
        // 3F00/ADF1 stands in for it.
        if (m_pCard == nullptr || m_pCard->GetCardType(nullptr) != static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC))
            return SC_E_PKCS15_UNSUPPORTED_PROFILE;
        static const std::uint16_t kIasEccApp[] = {0x3F00, 0xADF1};
        return out.Set(kIasEccApp, 2) ? SC_OK : SC_E_NO_MEMORY;
    }
    const int count = m_pDirRecord->getPathFileIds(nullptr, 0);
    // The upper limit leaves room for one more id in front: 0xFFFE ids plus the prefix make
    // 0xFFFF, the largest count that n can hold.
    if (count <= 0 || count > 0xFFFE)
        return SC_E_BAD_USAGE;
    std::vector<std::uint16_t> ids;
    try {
        ids.assign(static_cast<std::size_t>(count) + 1, 0);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    // Element 0 is kept free so that 3F00 can be put in front without moving the ids.
    unsigned short *first = ids.data() + 1;
    if (m_pDirRecord->getPathFileIds(first, count) != count)
        return SC_E_BAD_USAGE;
    std::uint16_t *start = first;
    std::uint16_t n = static_cast<std::uint16_t>(count);
    // A path {5015} becomes {3F00, 5015} with n = 2, and {3F00, 5015} is used as it is. A lone
    // {3F00} stays at n = 1 and is refused below, since it names no application directory.
    if (first[0] != 0x3F00) {
        ids[0] = 0x3F00;
        start = ids.data();
        ++n;
    }
    if (n < 2)
        return SC_E_BAD_USAGE;
    return out.Set(start, n) ? SC_OK : SC_E_NO_MEMORY;
}

std::uint8_t SCPkcs15App::GetPinReference(const ASNobject *pinObject)
{
    SCPkcs15PathObjectInfo *list = FindObjectList(pinObject);
    // Only a record held by an authentication-object list may go on to pinReferenceOf, which casts
    // it without checking. Other records give 0, the same answer as a PIN without a reference.
    if (list == nullptr || m_authObjects.Find(list) == nullptr)
        return 0;
    return static_cast<std::uint8_t>(pinReferenceOf(const_cast<ASNobject *>(pinObject)));
}

ScStatus SCPkcs15App::GetKeyReference(const ASNobject *record)
{
    SCPkcs15PathObjectInfo *list = FindObjectList(record);
    // This check is what makes the downcast to the private-key list below valid.
    if (list == nullptr || m_privateKeys.Find(list) == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    ASNPkcs15PrivateKeyType *key = static_cast<SCPkcs15PrivateKeyList *>(list)->OwnRecord(record);
    ASNPkcs15CommonKeyAttributes *common = key->getCommonKeyAttributesOrNull();
    if (common == nullptr || !common->wasKeyReference)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    const int reference = smallInteger(common->keyReference);
    // The status type also carries the value: 0 to 255 is the reference, and negative results are
    // errors. A reference of 256 or more ends as SC_E_PKCS15_INVALID_ATTR_VALUE.
    return reference < 0 ? SC_E_PKCS15_INVALID_ATTR_VALUE : reference;
}

int SCPkcs15App::GetApplicationIndex()
{
    if (m_pDirRecord == nullptr)
        return -1;
    // An application with this OID has no index, however many others the card holds, so the test
    // comes before the owner is asked.
    if (m_pDirRecord->wasDdo && m_pDirRecord->ddo.wasOid && m_pDirRecord->ddo.oid == "1.3.6.1.4.1.32473.2.7.3")
        return -1;
    // The position matters only among several applications; a single one, or one without an owner,
    // has index 0.
    if (m_pOwner != nullptr && m_pOwner->GetApplicationCount() > 1)
        return m_pOwner->IndexOf(this);
    return 0;
}

bool SCPkcs15App::IsReferenceFreeElsewhere(int ref, const std::uint16_t *path, std::uint16_t count,
                                           const ASNobject *object)
{
    // One of the two SKIP_OTHERS bits is enough: state 0x4010 masked with 0xC000 leaves 0x4000.
    // True then means that the other applications were not consulted.
    if (m_pOwner == nullptr || (m_state & SC_PKCS15_APP_SKIP_OTHERS) != 0)
        return true;
    return !m_pOwner->IsReferenceUsedElsewhere(ref, path, count, this, 0x000F, object);
}

// ---------------------------------------------------------------- directory files

SCPkcs15PathObjectInfo *SCPkcs15App::NewDirectoryFile(std::uint8_t tag)
{
    DirectoryFileList *list = ListOfBit(listBitOfTag(tag));
    PKCS15_ASSERT(list != nullptr, "0", kUnit);
    SCPkcs15PathObjectInfo *dirFile = newListOfTag(tag, m_pCard);
    if (dirFile == nullptr)
        return nullptr;
    ListPosition position = nullptr;
    try {
        position = list->AddTail(dirFile);
    } catch (const std::bad_alloc &) {
        // Until AddTail has succeeded the list does not hold the object, so it is deleted
        // directly. After that, failures remove it through its list position instead.
        delete dirFile;
        return nullptr;
    }
    dirFile->SetCard(m_pCard);
    SCPath appPath;
    // A null result can therefore also mean that the application has no usable path, for example
    // because the DIR record is not set.
    if (GetApplicationPath(appPath) != SC_OK || !dirFile->SetAppPath(appPath)) {
        list->DeleteAt(position);
        return nullptr;
    }
    dirFile->SetPkcs15App(this);
    dirFile->SetCreationTemplate(dirFile->GetCreateKind(), dirFile->GetAccessFlags(), &m_securityRefs);
    return dirFile;
}

ScStatus SCPkcs15App::BuildDirectoryLists()
{
    if (m_pCard == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    // Emptied before EF(ODF) is asked for, so that a missing or unreadable
    // EF(ODF) leaves no objects of an earlier load visible.
    ClearDirectoryLists();
    if ((m_odf.GetState() & SC_PKCS15_STATE_LOADED) == 0) {
        const ScStatus loaded = m_odf.Load(false);
        if (loaded < 0)
            return loaded;
    }
    // Each EF(ODF) record yields one directory file, appended in record order, so several records
    // with the same tag give several files in one list.
    for (ListPosition position = m_odf.FirstPosition(); position != nullptr;) {
        SCPkcs15OdfRecord *record = m_odf.NextRecord(position);
        SCPkcs15PathObjectInfo *dirFile = NewDirectoryFile(record->tag);
        if (dirFile == nullptr)
            return SC_E_NO_MEMORY;
        const int count = record->inner.getFileIds(nullptr, 0);
        // Without usable file ids the directory file stays in its list, but no path is set on it.
        if (count > 0 && count <= 0xFFFF) {
            std::vector<unsigned short> ids;
            try {
                ids.resize(static_cast<std::size_t>(count));
            } catch (const std::bad_alloc &) {
                return SC_E_NO_MEMORY;
            }
            if (record->inner.getFileIds(ids.data(), count) == count &&
                !dirFile->SetPath(SCPath(ids.data(), static_cast<std::uint16_t>(count)), 0, 0))
                return SC_E_NO_MEMORY;
        }
        dirFile->SetCard(m_pCard);
    }
    ASNobject *userPin = nullptr;
    // This search runs over the authentication-object lists, so it can only come after the loop
    // above has filled them.
    const ScStatus found = GetAuthObjectInfo(SC_PKCS15_USER_PIN, &userPin);
    if (found < 0)
        return found;
    for (std::uint32_t bit : kVisitOrder) {
        // The authentication-object files hold the PIN records themselves, so the user PIN is
        // entered as protector only in the files of the other eight lists.
        if (bit == SC_PKCS15_LIST_AUTH_OBJECTS)
            continue;
        DirectoryFileList &list = *ListOfBit(bit);
        for (ListPosition position = list.GetHeadPosition(); position != nullptr;)
            list.GetNext(position)->SetAuthObject(userPin);
    }
    return SC_OK;
}

ScStatus SCPkcs15App::GetAuthObjectInfo(int kind, ASNobject **out)
{
    PKCS15_ASSERT(out != nullptr, "ppAuthInfo != NULL", kUnit);
    *out = nullptr;
    SCPkcs15ObjectAttributeList templ;
    SCPkcs15ObjectAttribute *pinFlags = templ.NewAttribute(SC_PKCS15_ATTR_PIN_FLAGS);
    // The template asks for PIN records with neither 0x80 nor 0x40 set, which is how a user PIN
    // differs here from an SO PIN and an unblocking PIN.
    if (pinFlags == nullptr || !pinFlags->SetFlagsValue(0, 0xC0))
        return SC_E_NO_MEMORY;

    ASNobject *user = nullptr;
    // The user PIN is looked up for each kind, because the SO PIN search below starts from its
    // record.
    const ScStatus userFound = FindFirstObject(m_authObjects, &templ, &user, true);
    SCPkcs15PathObjectInfo *userList = user != nullptr ? FindObjectList(user) : nullptr;
    if (kind == SC_PKCS15_USER_PIN) {
        *out = userFound == SC_OK ? user : nullptr;
        return userFound;
    }
    // Other failures to find a user PIN do not stop the search for an SO PIN or a PUK; only lack
    // of memory does.
    if (userFound == SC_E_NO_MEMORY)
        return userFound;

    if (kind == SC_PKCS15_SO_PIN && userList != nullptr &&
        userList->GetObjectType(user) != SC_E_PKCS15_INVALID_HANDLE) {
        ASNPkcs15CommonObjectAttributes &common = static_cast<SCPkcs15PinObject *>(user)->commonObjectAttributes;
        // The authId in the user PIN's common attributes names the object that protects it. If
        // that object has flag 0x80 and not 0x40, it is preferred to the first SO PIN found by
        // flags alone. Otherwise the general search below takes over.
        if (common.wasAuthId) {
            SCPkcs15ObjectAttributeList byId;
            SCPkcs15ObjectAttribute *id = byId.NewAttribute(SC_PKCS15_ATTR_AUTH_OBJECT_ID);
            SCPkcs15ObjectAttribute *flags = byId.NewAttribute(SC_PKCS15_ATTR_PIN_FLAGS);
            if (id == nullptr || flags == nullptr || !id->SetValue(common.authId.valueData(), common.authId.length) ||
                !flags->SetFlagsValue(0, 0x40))
                return SC_E_NO_MEMORY;
            ASNobject *so = nullptr;
            const ScStatus soFound = FindFirstObject(m_authObjects, &byId, &so, false);
            if (soFound == SC_E_NO_MEMORY)
                return soFound;
            SCPkcs15PathObjectInfo *soList = soFound == SC_OK ? FindObjectList(so) : nullptr;
            if (soList != nullptr && (pinFlagsOf(*soList, so) & 0x80) != 0) {
                *out = so;
                return SC_OK;
            }
        }
    }

    // A kind other than the user PIN and the SO PIN is searched as the PUK. The SO PIN needs 0x80
    // set whatever 0x40 is; the PUK needs 0x40 set and 0x80 clear.
    const std::uint32_t bit = kind == SC_PKCS15_SO_PIN ? 0x80 : 0x40;
    if (!pinFlags->SetFlagsValue(bit, kind == SC_PKCS15_SO_PIN ? 0x80 : 0xC0))
        return SC_E_NO_MEMORY;
    for (ListPosition at = m_authObjects.GetHeadPosition(); at != nullptr;) {
        SCPkcs15PathObjectInfo *list = m_authObjects.GetNext(at);
        ListPosition position = nullptr;
        ASNobject *record = nullptr;
        if (list->FindObject(&position, &templ, &record, true) < 0)
            return SC_E_PKCS15_PIN_NOT_FOUND;
        if (record == nullptr)
            continue;
        // The first record found decides: if its flags do not confirm the bit, the search ends
        // here and later lists are not tried.
        if ((pinFlagsOf(*list, record) & bit) == 0)
            return SC_E_PKCS15_PIN_NOT_FOUND;
        *out = record;
        return SC_OK;
    }
    return SC_E_PKCS15_PIN_NOT_FOUND;
}

bool SCPkcs15App::AdminWritable(SCPkcs15PathObjectInfo &dirFile, bool &exists)
{
    // The high bits tell the two kinds of reference apart: system key 1 is passed as 0x8001, SO
    // PIN 2 as 0xC002.
    const std::uint16_t admin = static_cast<std::uint16_t>(0x8000 | m_securityRefs.GetSysKeyRef());
    ASNobject *so = nullptr;
    const ScStatus found = GetAuthObjectInfo(SC_PKCS15_SO_PIN, &so);
    if (found == SC_OK) {
        if (dirFile.CanWrite(static_cast<std::uint16_t>(0xC000 | pinReferenceOf(so)), &exists))
            return true;
        // The file's existence was already reported by the SO PIN check, so the second check
        // passes no pointer and leaves that answer alone.
        return dirFile.CanWrite(admin, nullptr);
    }
    if (found == SC_E_PKCS15_PIN_NOT_FOUND)
        return dirFile.CanWrite(admin, &exists);
    // Another lookup error counts as not writable, and exists keeps the caller's value.
    return false;
}

SCPkcs15PathObjectInfo *SCPkcs15App::FindDirectoryFile(std::uint8_t tag, std::uint32_t mode)
{
    const bool admin = (mode & SC_PKCS15_DIRFILE_ADMIN) != 0;
    // The array is filled from the front without gaps, since the loop below stops at the first
    // null. Its order is also the order of preference: useful certificates, for instance, come
    // before trusted ones.
    DirectoryFileList *candidates[3] = {};
    switch (tag) {
    case SC_PKCS15_ODF_PRIVATE_KEYS: candidates[0] = &m_privateKeys; break;
    case SC_PKCS15_ODF_PUBLIC_KEYS:
        candidates[0] = &m_publicKeys;
        if (admin)
            candidates[1] = &m_trustedPublicKeys;
        break;
    case SC_PKCS15_ODF_TRUSTED_PUBLIC_KEYS:
        // Trusted lists are offered only in administrator mode. Without it this tag has no
        // candidates, and the call ends with the trace line and null.
        if (admin)
            candidates[0] = &m_trustedPublicKeys;
        break;
    case SC_PKCS15_ODF_SECRET_KEYS: candidates[0] = &m_secretKeys; break;
    case SC_PKCS15_ODF_CERTIFICATES:
        candidates[0] = &m_certificates;
        candidates[1] = &m_usefulCertificates;
        if (admin)
            candidates[2] = &m_trustedCertificates;
        break;
    case SC_PKCS15_ODF_TRUSTED_CERTIFICATES:
        if (admin)
            candidates[0] = &m_trustedCertificates;
        break;
    case SC_PKCS15_ODF_USEFUL_CERTIFICATES: candidates[0] = &m_usefulCertificates; break;
    case SC_PKCS15_ODF_DATA_OBJECTS: candidates[0] = &m_dataObjects; break;
    case SC_PKCS15_ODF_AUTH_OBJECTS: candidates[0] = &m_authObjects; break;
    default: break;
    }
    if (candidates[0] == nullptr) {
        writeCardTraceLine("WARN: SCPkcs15App::FindDirectoryFile(): Nie znaleziono listy obiektów -- niepoprawne "
                           "argumenty !???");
        return nullptr;
    }
    for (DirectoryFileList *list : candidates) {
        if (list == nullptr)
            break;
        for (ListPosition position = list->GetHeadPosition(); position != nullptr;) {
            SCPkcs15PathObjectInfo *dirFile = list->GetNext(position);
            // With neither mode bit set, the first file is returned without any access check.
            if ((mode & (SC_PKCS15_DIRFILE_USER_WRITABLE | SC_PKCS15_DIRFILE_ADMIN)) == 0)
                return dirFile;
            bool exists = false;
            const bool userWritable = CanWriteWithUserPin(*dirFile, &exists);
            // The administrator bit takes precedence: with both bits set, a file writable by the
            // user PIN is passed over rather than returned.
            if (!admin) {
                if (userWritable)
                    return dirFile;
                continue;
            }
            // A file not yet on the card has no access rules there to test, so the flags planned
            // for its creation decide.
            if (!exists) {
                if (adminFileFlags(dirFile->GetAccessFlags()))
                    return dirFile;
                continue;
            }
            if (userWritable)
                continue;
            if (AdminWritable(*dirFile, exists))
                return dirFile;
            // AdminWritable may have changed exists to false, so the creation flags get a second
            // chance here.
            if (!exists && adminFileFlags(dirFile->GetAccessFlags()))
                return dirFile;
        }
    }
    return nullptr;
}
