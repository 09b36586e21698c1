// The token node: its token information, the five object lists with the
// links between keys and certificates, lookups, deletion and counting.

#include "src/TokenDesk/token.h"

#include <algorithm>
#include <cstring>

#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/certificatestores.h"
#include "src/TokenDesk/keymatching.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/rowtext.h"

using tokendesk::E_P11D_OK;
using tokendesk::MessageIcon;
using tokendesk::ShowNodeMessage;

namespace {

// ReadFromCard treats this device result as a valid answer, an empty slot, and not as a read
// error.
constexpr std::int32_t kNotPresent = tokendesk::E_P11D_NO_TOKEN;

// Pointer identity is what counts here. The link code tests membership first so that a node never
// gets pushed twice into a key's certificate list.
template <class T>
bool Contains(const std::vector<T *> &list, const T *item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Drops every occurrence of the pointer and keeps the order of the rest. An item that is not in
// the list leaves it unchanged, so callers need not check first. Only the pointer is removed; the
// node itself is not touched.
template <class T>
void Erase(std::vector<T *> &list, const T *item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The position after `start` in `list`, the head when it is null or not in the list.
template <class T>
ListPosition StartAfter(const TypedPointerList<T> &list, const T *start) {
    if (start != nullptr) {
        ListPosition pos = list.Find(start);
        if (pos != nullptr) {
            // GetNext moves `pos` past `start`. When `start` is the last node the position becomes
            // null, so the caller's loop ends at once instead of wrapping round to the head.
            list.GetNext(pos);
            return pos;
        }
    }
    // A `start` that is no longer in the list restarts the search from the beginning, so a caller
    // stepping through matches must keep its last result in the list to go on from it.
    return list.GetHeadPosition();
}

// Looks the node up again by pointer, because the list can only delete by position; a node that is
// not in the list is ignored.
template <class T>
void RemoveNode(TypedPointerList<T> &list, T *node) {
    const ListPosition pos = list.Find(node);
    if (pos != nullptr) list.DeleteAt(pos);
}

// The two low bits of a CSP key type equal a given one (0: any).
bool KeySpecFits(int wanted, int keySpec) { return wanted == 0 || wanted == (keySpec & 3); }

// Shared counter for the key and data lists. A `keyType` of -1 switches the filter off; any other
// value is compared with the object's CKA_KEY_TYPE. `total`, when given, receives the summed sizes
// of just the counted objects.
template <class T>
std::uint32_t CountList(const TypedPointerList<T> &list, long keyType, std::uint32_t *total) {
    std::uint32_t count = 0;
    std::uint32_t size = 0;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        T *node = list.GetNext(pos);
        // Data objects have no key type, so the filter is compiled out for them and `keyType` has
        // no effect.
        if constexpr (!std::is_same_v<T, DataObj>) {
            if (keyType != -1) {
                // An object whose key type cannot be read is left out as soon as a filter is set,
                // but it is counted when `keyType` is -1.
                CK_ULONG type = CK_UNAVAILABLE_INFORMATION;
                if (!node->GetPkcs11Object()->GetUlong(CKA_KEY_TYPE, type) || type != static_cast<CK_ULONG>(keyType))
                    continue;
            }
        }
        ++count;
        // A size of -1 marks an unknown size: the object still counts but adds nothing. Cast to
        // unsigned, -1 would otherwise add 4294967295 to the sum.
        if (node->objectSize != -1) size += static_cast<std::uint32_t>(node->objectSize);
    }
    if (total != nullptr) *total = size;
    return count;
}

// Maps a PKCS #11 key type to the algorithm identifier in the certificate's public key, so
// certificates can be filtered with the same numbers as keys. A certificate that did not decode
// has no usable identifier and fits only the unfiltered -1.
bool CertificateFitsKeyType(CertificateObj &certificate, long keyType) {
    if (keyType == -1) return true;
    if (!certificate.isDecoded) return false;
    const ASNobjectId &algorithm = certificate.certificate.tbsCertificate.subjectPublicKeyInfo.algorithm.algorithm;
    switch (keyType) {
    // Type 0 is CKK_RSA, for which two identifiers are accepted: rsaEncryption and the older X.500
    // one. Types 1 and 3 below are CKK_DSA and CKK_EC with one identifier each; every other type
    // fits no certificate.
    case 0: return algorithm == "1.2.840.113549.1.1.1" || algorithm == "2.5.8.1.1";
    case 1: return algorithm == "1.2.840.10040.4.1";
    case 3: return algorithm == "1.2.840.10045.2.1";
    default: return false;
    }
}

}  // namespace

Token::Token() {
    properties.SetCaption(Tx("Token"));
    ResetTokenData();
}

Token::~Token() { Clear(); }

// Ties each slot of the array to one attribute type: slot i holds the type
// CKA_KALVEX_NOT_ACTIVATED + i. GetTokenData searches by that type, so the attributes kept here
// must have consecutive numbers.
void Token::ResetTokenData() {
    for (int i = 0; i < kTokenDataCount; ++i) {
        tokenData[i].type = CKA_KALVEX_NOT_ACTIVATED + static_cast<CK_ATTRIBUTE_TYPE>(i);
        tokenData[i].present = false;
        // clear() only sets the size to zero and leaves the buffer's content alone, so the old
        // bytes are overwritten while they are still within the vector's range.
        std::fill(tokenData[i].value.begin(), tokenData[i].value.end(), 0);
        tokenData[i].value.clear();
    }
}

// Null means either that the type has no slot or that its value was not read. The pointer refers
// into `tokenData`, so its value is gone after ResetTokenData or Clear.
const Token::TokenDataValue *Token::GetTokenData(CK_ATTRIBUTE_TYPE type) const {
    for (const TokenDataValue &entry : tokenData)
        if (entry.type == type) return entry.present ? &entry : nullptr;
    return nullptr;
}

// Two conditions must hold: `activationInfo` is 1, and the attribute is present with at least one
// non-zero byte. A value of 01 gives true; 00, 00 00 or an empty value gives false.
bool Token::IsInactive() const {
    if (activationInfo != 1) return false;
    const TokenDataValue *value = GetTokenData(CKA_KALVEX_NOT_ACTIVATED);
    return value != nullptr && std::any_of(value->value.begin(), value->value.end(), [](std::uint8_t b) { return b; });
}

// Uses the same non-zero-byte test as IsInactive, but depends on HasVendorInfo instead of on
// `activationInfo` being exactly 1.
bool Token::SupportsActivation() const {
    if (!HasVendorInfo()) return false;
    const TokenDataValue *value = GetTokenData(CKA_KALVEX_ACTIVATE_FOLLOWS_INITIALIZE);
    return value != nullptr && std::any_of(value->value.begin(), value->value.end(), [](std::uint8_t b) { return b; });
}

// The label in CK_TOKEN_INFO is a fixed-size field padded with blanks and without a terminator, so
// the field size has to be passed along.
CString Token::DecodedLabel() const { return Utf8BytesToCString(tokenInfo.label, sizeof tokenInfo.label); }

// Returns 1 when the state of the slot is known, which includes an empty slot, and 0 without a
// device or after a read error, whose text goes to `readError`. The three state fields are reset
// first, so the early returns leave "not present, initialized, recognized".
int Token::ReadFromCard() {
    if (device == nullptr) return 0;
    present = 0;
    initialized = 1;
    unrecognized = 0;
    const std::int32_t result = device->GetTokenInfo(GetSlotIndex(), &tokenInfo);
    if (result == kNotPresent) return 1;
    if (result != E_P11D_OK) {
        readError = Tx("Wystąpił błąd odczytu informacji z karty: ") + device->GetErrorText(result);
        return 0;
    }
    // GetTokenInfo can succeed as a call while the module's own return value still says something
    // about the token, so that value is examined separately. It has to be fetched before another
    // device call can replace it.
    const CK_RV rv = device->GetLastRv();
    // The slot flag also counts as presence: a card the module cannot read is in the slot all the
    // same. Only then can the next line mark it as unrecognized.
    if (rv == CKR_OK || (slotFlags & CKF_TOKEN_PRESENT) != 0) present = 1;
    if (rv == CKR_TOKEN_NOT_RECOGNIZED && present) unrecognized = 1;
    // Only a token with neither flag set counts as uninitialized. One with CKF_TOKEN_INITIALIZED
    // but no user PIN yet, or the reverse, keeps `initialized` at 1.
    if (present && (tokenInfo.flags & (CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED)) == 0) initialized = 0;
    return 1;
}

// Brings the node back to its state before any reading. It also runs from the destructor, so it
// must cope with a token that was never read. The device pointer is not reset here, which lets the
// same node be read again.
void Token::Clear() {
    certificates.Clear();
    publicKeys.Clear();
    privateKeys.Clear();
    dataObjects.Clear();
    secretKeys.Clear();
    userType = -1;
    unrecognized = 0;
    initialized = 1;
    present = 1;
    // These pointers refer to nodes of the lists cleared above and do not own them, so they must
    // go together with the lists.
    cspObjectNode = nullptr;
    exchangeKey = signatureKey = nullptr;
    exchangeCertificate = signatureCertificate = nullptr;
    // The row pointers are dropped along with the property rows deleted a few lines below;
    // UpdateStateRows must not find stale ones.
    stateRow = objectsRow = nullptr;
    label = EmptyCString();
    readError = EmptyCString();
    std::memset(&tokenInfo, 0, sizeof tokenInfo);
    properties.DeleteChildren();
    mechanisms.clear();
    mechanismsRefused = false;
    slotFlags = 0;
    activationInfo = -1;
    ResetTokenData();
}

// Reads the five object kinds one after another. Each list is replaced only when its own search
// succeeds; after a failure the old nodes stay, `readError` takes the message and the next kind is
// still tried. The result is therefore 1 whenever there is a device, and a caller learns of
// failures from `readError`, which holds the last one.
int Token::ReadObjects() {
    if (device == nullptr) return 0;
    const int slotIndexValue = GetSlotIndex();
    std::vector<CK_OBJECT_HANDLE> found;

    std::int32_t r = device->FindCertificates(slotIndexValue, found);
    if (r != E_P11D_OK) {
        readError = Tx("Wystąpił błąd przy odczycie certyfikatów: ") + device->GetErrorText(r);
    } else {
        // Designations point into the list, so they are cleared before its nodes. The same order
        // is kept for the keys and for the CSP data object below.
        exchangeCertificate = signatureCertificate = nullptr;
        certificates.Clear();
        AddCertificates(found.data(), found.size());
    }

    // The vector is reused for the next kind, so handles of the previous kind must be removed
    // before each search.
    found.clear();
    r = device->FindPrivateKeys(slotIndexValue, found);
    if (r != E_P11D_OK) {
        readError = Tx("Wystąpił błąd przy odczycie kluczy: ") + device->GetErrorText(r);
    } else {
        exchangeKey = signatureKey = nullptr;
        privateKeys.Clear();
        // Nodes link themselves as they are added, against what is already in the other lists.
        // Starting from empty lists, certificates find no keys, private keys then find the
        // certificates, and public keys find both.
        AddPrivateKeys(found.data(), found.size());
    }

    found.clear();
    r = device->FindPublicKeys(slotIndexValue, found);
    if (r != E_P11D_OK) {
        readError = Tx("Wystąpił błąd przy odczycie kluczy: ") + device->GetErrorText(r);
    } else {
        publicKeys.Clear();
        AddPublicKeys(found.data(), found.size());
    }

    found.clear();
    r = device->FindSecretKeys(slotIndexValue, found);
    if (r != E_P11D_OK) {
        readError = Tx("Wystąpił błąd przy odczycie kluczy: ") + device->GetErrorText(r);
    } else {
        secretKeys.Clear();
        AddSecretKeys(found.data(), found.size());
    }

    found.clear();
    r = device->FindDataObjects(slotIndexValue, found);
    if (r != E_P11D_OK) {
        readError = Tx("Wystąpił błąd przy odczycie obiektów: ") + device->GetErrorText(r);
    } else {
        // Without this reset, AddNodes would take the previous CSP object for the first one and
        // mark the newly read object as surplus.
        cspObjectNode = nullptr;
        dataObjects.Clear();
        AddDataObjects(found.data(), found.size());
    }

    // These steps run after the lists are filled, and also when some of the searches failed.
    ReadActivationInfo();
    ApplyCspDataObject();
    ReadQualifiedPartState();
    UpdateStateRows();
    return 1;
}

// Common path for all five kinds: create the node, connect it to the token, read it, link it,
// build its rows. The `if constexpr` tests leave out steps that a kind does not have. Returns 0
// when a node cannot be created; the nodes added up to then stay in the list.
template <class Node>
int Token::AddNodes(TypedPointerList<Node> &list, const CK_OBJECT_HANDLE *handles, std::size_t count) {
    bool surplus = false;
    bool tookCspObject = false;
    int result = 1;
    for (std::size_t i = 0; i < count; ++i) {
        Node *node = list.AddNew();
        if (node == nullptr) {
            result = 0;
            break;
        }
        // The device and handle tell the node what to read, so they must be set before
        // ReadFromCard.
        node->SetDevice(device);
        node->handle = handles[i];
        node->token = this;
        node->ReadFromCard();
        bool isPrivateObject = false;
        // When CKA_PRIVATE cannot be read, `isPrivate` keeps the value it had, so "unknown" is not
        // turned into "public".
        if (node->GetPkcs11Object()->GetBool(CKA_PRIVATE, isPrivateObject)) node->isPrivate = isPrivateObject ? 1 : 0;
        if constexpr (std::is_same_v<Node, CertificateObj> || std::is_same_v<Node, PrvKey>) node->ReadQualifiedFlag();
        // Passing true lets a new node take only partners that are still free, so links made
        // earlier in the same reading are not taken over. It comes before BuildProperties, which
        // thus runs with the links already in place.
        if constexpr (!std::is_same_v<Node, DataObj> && !std::is_same_v<Node, SecretKeyObj>) LinkObject(node, true);
        node->BuildProperties();
        if constexpr (std::is_same_v<Node, DataObj>) {
            CSPDataObj_v11 record;
            if (node->ParseCspDataObject(record) == 1) {
                // The first CSP object supplies `cspRecord` and gets state 1; each later one gets
                // -1 and only shows its rows. With three such objects the states are 1, -1, -1.
                // `cspObjectNode` survives between calls, so an object added later is also surplus
                // while the first is still there.
                if (cspObjectNode == nullptr) {
                    cspObjectNode = node;
                    node->cspObjectState = 1;
                    cspRecord = record;
                    tookCspObject = true;
                } else {
                    node->cspObjectState = -1;
                    surplus = true;
                }
                node->AddCspContainerRows(record);
            }
        }
    }
    // Collected in a flag and reported after the loop, so several surplus objects give one message
    // and not one each.
    if (surplus)
        ShowNodeMessage(MessageIcon::Error, Tx("Kontener CSP"),
                        Tx("Na tokenie \"%1\" znajduje się zbyt wiele obiektów z danymi dla CSP. Informacje zostaną "
                           "odczytane tylko z pierwszego obiektu.")
                            .arg(label));
    // Done once after the whole batch and only if this call set `cspRecord`; surplus objects alone
    // change no assignment.
    if (tookCspObject) RefreshCspAssignments(true);
    if (result == 1) UpdateStateRows();
    return result;
}

int Token::AddCertificates(const CK_OBJECT_HANDLE *handles, std::size_t count) {
    return AddNodes(certificates, handles, count);
}
int Token::AddPrivateKeys(const CK_OBJECT_HANDLE *handles, std::size_t count) {
    return AddNodes(privateKeys, handles, count);
}
int Token::AddPublicKeys(const CK_OBJECT_HANDLE *handles, std::size_t count) {
    return AddNodes(publicKeys, handles, count);
}
int Token::AddDataObjects(const CK_OBJECT_HANDLE *handles, std::size_t count) {
    return AddNodes(dataObjects, handles, count);
}
int Token::AddSecretKeys(const CK_OBJECT_HANDLE *handles, std::size_t count) {
    return AddNodes(secretKeys, handles, count);
}

// ---- links

int Token::LinkObject(CardObjectInfo *node, bool onlyUnlinked) {
    // Returns 1 when a link was changed and 0 when all stayed as it was. A null node and the kinds
    // without links, data objects and secret keys, also give 0.
    if (node == nullptr) return 0;
    switch (node->GetKind()) {
    // The casts are unchecked and rely on GetKind naming the node's real class.
    case kKindPrivateKey: return LinkPrivateKey(static_cast<PrvKey &>(*node), onlyUnlinked);
    case kKindPublicKey: return LinkPublicKey(static_cast<PublKey &>(*node), onlyUnlinked);
    // A certificate takes no `onlyUnlinked`: LinkCertificate always looks for its keys afresh and
    // may move it from one key to another.
    case kKindCertificate: return LinkCertificate(static_cast<CertificateObj &>(*node));
    default: return 0;
    }
}

// Brings both sides of each link up to date: the key's `certificates` list with the certificate's
// `privateKey`, and `pairedPublicKey` with the partner's `pairedPrivateKey`. Every change must
// touch both ends, because the deletion code follows the links in either direction.
int Token::LinkPrivateKey(PrvKey &key, bool onlyUnlinked) {
    int changed = 0;
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        CertificateObj *certificate = certificates.GetNext(pos);
        // With `onlyUnlinked` a certificate that already has a private key is passed over, even if
        // that key is this one, so existing links are neither checked again nor dropped.
        if (onlyUnlinked && certificate->privateKey != nullptr) continue;
        const bool inList = Contains(key.certificates, certificate);
        // Only a result of exactly 1 is a match; any other one removes an existing link.
        if (key.MatchesCertificate(*certificate) != 1) {
            if (inList) {
                Erase(key.certificates, certificate);
                // The certificate may meanwhile point to a different key, and that link must
                // survive.
                if (certificate->privateKey == &key) certificate->privateKey = nullptr;
                changed = 1;
            }
        } else if (!inList) {
            key.certificates.push_back(certificate);
            certificate->privateKey = &key;
            changed = 1;
        }
    }
    PublKey *partner = FindPublicKeyForPrivateKey(key, onlyUnlinked);
    if (partner != nullptr) {
        if (partner == key.pairedPublicKey) return changed;
        // A pair is one to one, so both old partners are released before the new pair is set. If
        // key A was paired with P and now fits Q, which was paired with B, then P and B end up
        // without a partner and A and Q point to each other. Each back pointer is cleared only if
        // it really leads here.
        if (key.pairedPublicKey != nullptr && key.pairedPublicKey->pairedPrivateKey == &key)
            key.pairedPublicKey->pairedPrivateKey = nullptr;
        if (partner->pairedPrivateKey != nullptr && partner->pairedPrivateKey->pairedPublicKey == partner)
            partner->pairedPrivateKey->pairedPublicKey = nullptr;
        key.pairedPublicKey = partner;
        partner->pairedPrivateKey = &key;
        return 1;
    }
    // No public key fits any more, so the old pair is dissolved on both sides.
    if (key.pairedPublicKey != nullptr) {
        if (key.pairedPublicKey->pairedPrivateKey == &key) key.pairedPublicKey->pairedPrivateKey = nullptr;
        key.pairedPublicKey = nullptr;
        return 1;
    }
    return changed;
}

// The mirror image of LinkPrivateKey, working on the `publicKey` and `pairedPrivateKey` ends. A
// change to the linking rules in one has to be made in the other as well, or the result would
// depend on which key was added first.
int Token::LinkPublicKey(PublKey &key, bool onlyUnlinked) {
    int changed = 0;
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        CertificateObj *certificate = certificates.GetNext(pos);
        if (onlyUnlinked && certificate->publicKey != nullptr) continue;
        const bool inList = Contains(key.certificates, certificate);
        if (key.MatchesCertificate(*certificate) != 1) {
            if (inList) {
                Erase(key.certificates, certificate);
                if (certificate->publicKey == &key) certificate->publicKey = nullptr;
                changed = 1;
            }
        } else if (!inList) {
            key.certificates.push_back(certificate);
            certificate->publicKey = &key;
            changed = 1;
        }
    }
    PrvKey *partner = FindPrivateKeyForPublicKey(key, onlyUnlinked);
    if (partner != nullptr) {
        if (partner == key.pairedPrivateKey) return changed;
        if (key.pairedPrivateKey != nullptr && key.pairedPrivateKey->pairedPublicKey == &key)
            key.pairedPrivateKey->pairedPublicKey = nullptr;
        // Releases the private key that the new partner belonged with until now, so that no two
        // keys claim the same partner.
        if (partner->pairedPublicKey != nullptr && partner->pairedPublicKey->pairedPrivateKey == partner)
            partner->pairedPublicKey->pairedPrivateKey = nullptr;
        key.pairedPrivateKey = partner;
        partner->pairedPublicKey = &key;
        return 1;
    }
    if (key.pairedPrivateKey != nullptr) {
        if (key.pairedPrivateKey->pairedPublicKey == &key) key.pairedPrivateKey->pairedPublicKey = nullptr;
        key.pairedPrivateKey = nullptr;
        return 1;
    }
    return changed;
}

int Token::LinkCertificate(CertificateObj &certificate) {
    int changed = 0;
    // Noted before anything changes, so that the end of the method can tell a certificate that has
    // just gained its first key from one that already had a key.
    const bool hadKey = certificate.publicKey != nullptr || certificate.privateKey != nullptr;

    PublKey *publicKey = FindPublicKeyForCertificate(certificate);
    if (publicKey != nullptr) {
        // When the key already lists this certificate nothing is written and nothing counts as
        // changed. Otherwise the certificate first leaves the list of its former key: moving from
        // key A to key B, it is erased from A's list, appended to B's and its pointer set to B.
        if (!Contains(publicKey->certificates, &certificate)) {
            if (certificate.publicKey != nullptr && certificate.publicKey != publicKey)
                Erase(certificate.publicKey->certificates, &certificate);
            publicKey->certificates.push_back(&certificate);
            certificate.publicKey = publicKey;
            changed = 1;
        }
    } else if (certificate.publicKey != nullptr) {
        Erase(certificate.publicKey->certificates, &certificate);
        certificate.publicKey = nullptr;
        changed = 1;
    }

    PrvKey *privateKey = FindPrivateKeyForCertificate(certificate);
    if (privateKey != nullptr) {
        if (!Contains(privateKey->certificates, &certificate)) {
            if (certificate.privateKey != nullptr && certificate.privateKey != privateKey)
                Erase(certificate.privateKey->certificates, &certificate);
            privateKey->certificates.push_back(&certificate);
            certificate.privateKey = privateKey;
            changed = 1;
        }
    } else if (certificate.privateKey != nullptr) {
        Erase(certificate.privateKey->certificates, &certificate);
        certificate.privateKey = nullptr;
        changed = 1;
    }

    const bool hasKey = certificate.publicKey != nullptr || certificate.privateKey != nullptr;
    CertificateStoreSearch *search = GetCertificateStoreSearch();
    // The store rows are rebuilt only on the step from no key to at least one, and only in search
    // mode 1. Adding the second key of the pair later does not repeat that work.
    if (!hadKey && hasKey && search != nullptr && search->SearchMode() == 1) certificate.RebuildStoreRows(true);
    return changed;
}

// ---- lookups

CardObjectInfo *Token::FindObject(CK_OBJECT_HANDLE handle) const {
    // 0 is the invalid handle of PKCS #11, and the deletion methods set it on nodes whose card
    // object is gone, so a search for 0 must not return one of those.
    if (handle == 0) return nullptr;
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;)
        if (PrvKey *node = privateKeys.GetNext(pos); node->handle == handle) return node;
    for (ListPosition pos = publicKeys.GetHeadPosition(); pos;)
        if (PublKey *node = publicKeys.GetNext(pos); node->handle == handle) return node;
    for (ListPosition pos = certificates.GetHeadPosition(); pos;)
        if (CertificateObj *node = certificates.GetNext(pos); node->handle == handle) return node;
    for (ListPosition pos = dataObjects.GetHeadPosition(); pos;)
        if (DataObj *node = dataObjects.GetNext(pos); node->handle == handle) return node;
    for (ListPosition pos = secretKeys.GetHeadPosition(); pos;)
        if (SecretKeyObj *node = secretKeys.GetNext(pos); node->handle == handle) return node;
    return nullptr;
}

// The first key in list order wins when several fit, as in the other lookups without a `start`
// argument.
PublKey *Token::FindPublicKeyForCertificate(CertificateObj &certificate) const {
    for (ListPosition pos = publicKeys.GetHeadPosition(); pos;)
        if (PublKey *key = publicKeys.GetNext(pos); key->MatchesCertificate(certificate) == 1) return key;
    return nullptr;
}

PublKey *Token::FindPublicKeyForX509(SignedCertificate &certificate) const {
    for (ListPosition pos = publicKeys.GetHeadPosition(); pos;)
        if (PublKey *key = publicKeys.GetNext(pos);
            key->MatchesPublicKeyInfo(certificate.tbsCertificate.subjectPublicKeyInfo) == 1)
            return key;
    return nullptr;
}

PublKey *Token::FindPublicKeyForPrivateKey(PrvKey &privateKey, bool onlyUnlinked) const {
    for (ListPosition pos = publicKeys.GetHeadPosition(); pos;) {
        PublKey *key = publicKeys.GetNext(pos);
        // A key already paired with this very private key stays a candidate. Skipping it as well
        // would make LinkPrivateKey find no partner and dissolve a correct pair.
        if (onlyUnlinked && key->pairedPrivateKey != nullptr && key->pairedPrivateKey != &privateKey) continue;
        if (privateKey.MatchesPublicKeyNode(*key) == 1) return key;
    }
    return nullptr;
}

PublKey *Token::FindPublicKeyForKeyFile(PrivateKeyInfo &keyFile) const {
    // Only a positive result is a match; zero and negative ones move on to the next key.
    for (ListPosition pos = publicKeys.GetHeadPosition(); pos;)
        if (PublKey *key = publicKeys.GetNext(pos); key->MatchesKeyFile(keyFile) > 0) return key;
    return nullptr;
}

PrvKey *Token::FindPrivateKeyForCertificate(CertificateObj &certificate) const {
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;)
        if (PrvKey *key = privateKeys.GetNext(pos); key->MatchesCertificate(certificate) == 1) return key;
    return nullptr;
}

PrvKey *Token::FindPrivateKeyForPublicKeyInfo(SubPubKeyInfo &info) const {
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;)
        if (PrvKey *key = privateKeys.GetNext(pos); key->MatchesPublicKeyInfo(info) == 1) return key;
    return nullptr;
}

PrvKey *Token::FindPrivateKeyForPublicKeyInfo(SignedCertificate &certificate) const {
    return FindPrivateKeyForPublicKeyInfo(certificate.tbsCertificate.subjectPublicKeyInfo);
}

PrvKey *Token::FindPrivateKeyForPublicKey(PublKey &publicKey, bool onlyUnlinked) const {
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
        PrvKey *key = privateKeys.GetNext(pos);
        // Same exception as in FindPublicKeyForPrivateKey: the present partner has to remain
        // findable, or LinkPublicKey would undo the pair.
        if (onlyUnlinked && key->pairedPublicKey != nullptr && key->pairedPublicKey != &publicKey) continue;
        if (key->MatchesPublicKeyNode(publicKey) == 1) return key;
    }
    return nullptr;
}

// A negative result means this source could not decide, so the next is asked: the private key
// itself, then its paired public key, then its linked certificates. Zero or a positive value ends
// the questions. With -1 from the key, -1 from the partner and 1 from the first certificate the
// key is returned; with 0 from the key the others are not asked.
PrvKey *Token::FindPrivateKeyForKeyFile(PrivateKeyInfo &keyFile) const {
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
        PrvKey *key = privateKeys.GetNext(pos);
        int match = key->MatchesKeyFile(keyFile);
        if (match < 0 && key->pairedPublicKey != nullptr) match = key->pairedPublicKey->MatchesKeyFile(keyFile);
        for (std::size_t i = 0; match < 0 && i < key->certificates.size(); ++i) {
            CertificateObj *certificate = key->certificates[i];
            // A certificate that did not decode has no public key to compare, so `match` stays
            // negative and the loop tries the next one.
            if (certificate == nullptr || !certificate->isDecoded) continue;
            match = KeyFileMatchesPublicKeyInfo(keyFile, certificate->certificate.tbsCertificate.subjectPublicKeyInfo);
        }
        if (match > 0) return key;
    }
    return nullptr;
}

// Compares the whole identifier, not a prefix. Keys without a readable or non-empty identifier are
// skipped, so a search with `length` 0 finds nothing.
PrvKey *Token::FindPrivateKeyById(const std::uint8_t *id, std::size_t length) const {
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
        PrvKey *key = privateKeys.GetNext(pos);
        CK_ULONG keyIdLength = 0;
        const std::uint8_t *keyId = key->GetId(&keyIdLength);
        if (keyId == nullptr || keyIdLength == 0 || keyIdLength == CK_UNAVAILABLE_INFORMATION) continue;
        if (keyIdLength == length && (length == 0 || std::memcmp(keyId, id, length) == 0)) return key;
    }
    return nullptr;
}

// Keys without a container name are skipped, so an empty `name` matches none of them. `keySpec` 0
// accepts each key type; otherwise only the two low bits of the stored one count: a stored 6 fits
// a wanted 2, since 6 & 3 is 2.
PrvKey *Token::FindPrivateKeyByContainerName(const CString &name, int keySpec) const {
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
        PrvKey *key = privateKeys.GetNext(pos);
        if (!key->cspContainerName.isEmpty() && key->cspContainerName == name && KeySpecFits(keySpec, key->cspKeySpec))
            return key;
    }
    return nullptr;
}

// Compares the complete decoded certificate, so a renewed certificate for the same key is a
// different one here.
CertificateObj *Token::FindCertificateByX509(SignedCertificate &certificate) const {
    for (ListPosition pos = certificates.GetHeadPosition(); pos;)
        if (CertificateObj *node = certificates.GetNext(pos); node->isDecoded && node->certificate == certificate)
            return node;
    return nullptr;
}

// To step through several results, the caller passes the previous one as `start`; null begins at
// the head.
CertificateObj *Token::FindCertificateForPrivateKey(PrvKey &key, CertificateObj *start) const {
    for (ListPosition pos = StartAfter(certificates, start); pos;)
        if (CertificateObj *node = certificates.GetNext(pos); key.MatchesCertificate(*node) != 0) return node;
    return nullptr;
}

// Resumable through `start` like the lookup above, but it compares the key file with the public
// key inside each certificate, so no key object has to be on the token.
CertificateObj *Token::FindCertificateForKeyFile(PrivateKeyInfo &keyFile, CertificateObj *start) const {
    for (ListPosition pos = StartAfter(certificates, start); pos;) {
        CertificateObj *node = certificates.GetNext(pos);
        if (node->isDecoded &&
            KeyFileMatchesPublicKeyInfo(keyFile, node->certificate.tbsCertificate.subjectPublicKeyInfo) > 0)
            return node;
    }
    return nullptr;
}

namespace {

// A prefix comparison: with 4 bytes given, only the first 4 of the computed hash must agree, and
// beyond 20 bytes the rest of the input is ignored. The length limit is left to the callers, since
// a `length` of 0 would fit every certificate that can be hashed.
bool HashFits(CertificateObj &node, const std::uint8_t *hash, std::size_t length) {
    std::uint8_t own[20];
    if (!node.isDecoded || !node.ComputeHash(own)) return false;
    return std::memcmp(own, hash, std::min<std::size_t>(length, 20)) == 0;
}

// The test for an empty node name keeps certificates without a container from matching each other
// through equal empty strings.
bool NameFits(CertificateObj &node, const CString &name, int keySpec) {
    return !node.cspContainerName.isEmpty() && node.cspContainerName == name && KeySpecFits(keySpec, node.cspKeySpec);
}

// The vector form of StartAfter.
std::size_t StartIndex(const std::vector<CertificateObj *> &list, const CertificateObj *start) {
    if (start == nullptr) return 0;
    const auto it = std::find(list.begin(), list.end(), start);
    // A `start` at index 2 gives 3. For the last element the result equals the list size, so the
    // caller's loop does not run; for one not in the list the search begins again at 0.
    return it == list.end() ? 0 : static_cast<std::size_t>(it - list.begin()) + 1;
}

}  // namespace

CertificateObj *Token::FindCertificateByHash(const std::uint8_t *hash, std::size_t length,
                                             CertificateObj *start) const {
    // At least 4 bytes are required, because a shorter prefix would fit unrelated certificates too
    // easily.
    if (hash == nullptr || length <= 3) return nullptr;
    for (ListPosition pos = StartAfter(certificates, start); pos;)
        if (CertificateObj *node = certificates.GetNext(pos); HashFits(*node, hash, length)) return node;
    return nullptr;
}

// The same search over a list supplied by the caller, which may contain null entries; it needs no
// token and therefore reads no member.
CertificateObj *Token::FindCertificateByHash(const std::vector<CertificateObj *> &list, const std::uint8_t *hash,
                                             std::size_t length, CertificateObj *start) {
    if (hash == nullptr || length <= 3) return nullptr;
    for (std::size_t i = StartIndex(list, start); i < list.size(); ++i)
        if (list[i] != nullptr && HashFits(*list[i], hash, length)) return list[i];
    return nullptr;
}

CertificateObj *Token::FindCertificateByContainerName(const CString &name, int keySpec,
                                                      CertificateObj *start) const {
    // NameFits could not match an empty name anyway; this saves the walk through the list.
    if (name.isEmpty()) return nullptr;
    for (ListPosition pos = StartAfter(certificates, start); pos;)
        if (CertificateObj *node = certificates.GetNext(pos); NameFits(*node, name, keySpec)) return node;
    return nullptr;
}

CertificateObj *Token::FindCertificateByContainerName(const std::vector<CertificateObj *> &list,
                                                      const CString &name, int keySpec, CertificateObj *start) {
    if (name.isEmpty()) return nullptr;
    for (std::size_t i = StartIndex(list, start); i < list.size(); ++i)
        if (list[i] != nullptr && NameFits(*list[i], name, keySpec)) return list[i];
    return nullptr;
}

// ---- deletion

void Token::ClearDesignationsOf(const CardObjectInfo *node) {
    // Called before a node leaves its list, so that none of the token's role pointers still refers
    // to it. Each pointer is tested on its own, because one node may hold several roles.
    if (exchangeKey == node) exchangeKey = nullptr;
    if (signatureKey == node) signatureKey = nullptr;
    if (exchangeCertificate == node) exchangeCertificate = nullptr;
    if (signatureCertificate == node) signatureCertificate = nullptr;
    if (cspObjectNode == node) cspObjectNode = nullptr;
}

// The first step of every deletion: the nodes and links are changed only after the card has
// confirmed. On failure the user sees the error and the caller gets 0. `device` is not checked
// here, so callers have to do it.
int Token::DestroyOnCard(CardObjectInfo &node, const char *title) {
    const std::int32_t r = device->DestroyObject(GetSlotIndex(), node.handle);
    if (r == E_P11D_OK) return 1;
    ShowNodeMessage(MessageIcon::Error, Tx(title), device->GetErrorText(r));
    return 0;
}

// Destroys the card object, then its keys if wanted, then removes the links and the node. The
// result speaks for the certificate alone: a key that could not be destroyed has shown its own
// message and stays on the token.
int Token::DeleteCertificate(CertificateObj *certificate, bool withKeys) {
    if (certificate == nullptr || device == nullptr) return 0;
    tokendesk::WaitCursor cursor;
    if (DestroyOnCard(*certificate, "Usuwanie certyfikatu") == 0) return 0;
    // From here on the card object no longer exists, so FindObject must not find this node while
    // the related deletions run.
    certificate->handle = 0;
    if (withKeys) {
        // Passing false stops the recursion: the key is removed without coming back to delete this
        // certificate. A successful deletion also clears the certificate's pointer to that key.
        if (certificate->publicKey != nullptr) DeletePublicKey(certificate->publicKey, false);
        if (certificate->privateKey != nullptr) DeletePrivateKey(certificate->privateKey, false);
    }
    // A pointer still set here belongs to a key that remains, either because `withKeys` was false
    // or because its deletion failed. Its list must let go of the certificate before the node is
    // removed.
    if (certificate->privateKey != nullptr) Erase(certificate->privateKey->certificates, certificate);
    if (certificate->publicKey != nullptr) Erase(certificate->publicKey->certificates, certificate);
    certificate->privateKey = nullptr;
    certificate->publicKey = nullptr;
    ClearDesignationsOf(certificate);
    RemoveNode(certificates, certificate);
    UpdateStateRows();
    return 1;
}

// Destroys the key on the card, optionally with its public key and certificates, then unlinks it
// and passes its role on to another key. As with certificates, failures among the related objects
// do not change the result.
int Token::DeletePrivateKey(PrvKey *key, bool withRelated) {
    if (key == nullptr || device == nullptr) return 0;
    tokendesk::WaitCursor cursor;
    if (DestroyOnCard(*key, "Usuwanie klucza prywatnego") == 0) return 0;
    key->handle = 0;
    if (withRelated) {
        if (key->pairedPublicKey != nullptr) DeletePublicKey(key->pairedPublicKey, false);
        // A copy is needed, because DeleteCertificate erases each certificate from
        // `key->certificates` and would upset a loop running over that list itself.
        const std::vector<CertificateObj *> linked = key->certificates;
        // The copied pointer is looked up in the token's list first and only used if the
        // certificate is still there.
        for (CertificateObj *certificate : linked)
            if (certificates.Find(certificate) != nullptr) DeleteCertificate(certificate, false);
    }
    // Reached with a partner when related objects were not to be deleted or the public key could
    // not be destroyed; the surviving key must not keep pointing here.
    if (key->pairedPublicKey != nullptr) {
        if (key->pairedPublicKey->pairedPrivateKey == key) key->pairedPublicKey->pairedPrivateKey = nullptr;
        key->pairedPublicKey = nullptr;
    }
    for (CertificateObj *certificate : key->certificates)
        if (certificate != nullptr && certificate->privateKey == key) certificate->privateKey = nullptr;
    key->certificates.clear();

    // The signature role passes to the first other key that has no role yet, has at most one
    // certificate and satisfies HasSingleSigningCertificate. If none qualifies, the role stays
    // empty. The deleted key is still in the list at this point, hence the comparison with `key`.
    if (key == signatureKey) {
        signatureKey = nullptr;
        for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
            PrvKey *other = privateKeys.GetNext(pos);
            if (other == key || other->designatedRole != 0 || other->certificates.size() > 1) continue;
            if (!other->HasSingleSigningCertificate()) continue;
            signatureKey = other;
            other->designatedRole = 2;
            // The new role was set after the rows had been built, so they are built again to show
            // it.
            other->BuildProperties();
            break;
        }
    } else if (key == exchangeKey) {
        exchangeKey = nullptr;
        for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
            PrvKey *other = privateKeys.GetNext(pos);
            if (other == key || other->designatedRole != 0 || other->certificates.size() > 1) continue;
            exchangeKey = other;
            other->designatedRole = 1;
            other->BuildProperties();
            break;
        }
    }
    // A key that held both roles went only through the signature branch above, so its exchange
    // pointer is cleared here.
    ClearDesignationsOf(key);
    RemoveNode(privateKeys, key);
    UpdateStateRows();
    return 1;
}

// Follows DeletePrivateKey from the other side of the pair. Public keys hold none of the token's
// roles, so there is no successor to choose here, though deleting the paired private key may
// choose one.
int Token::DeletePublicKey(PublKey *key, bool withRelated) {
    if (key == nullptr || device == nullptr) return 0;
    tokendesk::WaitCursor cursor;
    if (DestroyOnCard(*key, "Usuwanie klucza publicznego") == 0) return 0;
    key->handle = 0;
    if (withRelated) {
        if (key->pairedPrivateKey != nullptr) DeletePrivateKey(key->pairedPrivateKey, false);
        // Copied for the same reason as in DeletePrivateKey: deleting a certificate shortens the
        // original list.
        const std::vector<CertificateObj *> linked = key->certificates;
        for (CertificateObj *certificate : linked)
            if (certificates.Find(certificate) != nullptr) DeleteCertificate(certificate, false);
    }
    if (key->pairedPrivateKey != nullptr) {
        if (key->pairedPrivateKey->pairedPublicKey == key) key->pairedPrivateKey->pairedPublicKey = nullptr;
        key->pairedPrivateKey = nullptr;
    }
    // Certificates that stay on the token lose their pointer to this key, but only if it is this
    // key they point to.
    for (CertificateObj *certificate : key->certificates)
        if (certificate != nullptr && certificate->publicKey == key) certificate->publicKey = nullptr;
    key->certificates.clear();
    RemoveNode(publicKeys, key);
    UpdateStateRows();
    return 1;
}

int Token::DeleteDataObject(DataObj *object) {
    if (object == nullptr || device == nullptr) return 0;
    tokendesk::WaitCursor cursor;
    if (DestroyOnCard(*object, "Usuwanie obiektu") == 0) return 0;
    // When the object that supplied the CSP data goes, the record is emptied and the pointer
    // cleared before the assignments are refreshed, so the refresh does not work from the deleted
    // data. Surplus objects, with state -1, leave the record alone.
    if (object->cspObjectState == 1 || object == cspObjectNode) {
        cspRecord = CSPDataObj_v11();
        cspObjectNode = nullptr;
        if (device->IsVendorModule()) RefreshCspAssignments(true);
    }
    ClearDesignationsOf(object);
    RemoveNode(dataObjects, object);
    UpdateStateRows();
    return 1;
}

int Token::DeleteSecretKey(SecretKeyObj *key) {
    if (key == nullptr || device == nullptr) return 0;
    tokendesk::WaitCursor cursor;
    if (DestroyOnCard(*key, "Usuwanie klucza sekretnego") == 0) return 0;
    // Secret keys are never linked to other nodes and hold no role, so taking the node off the
    // list is enough.
    RemoveNode(secretKeys, key);
    UpdateStateRows();
    return 1;
}

// Deletes kind by kind and stops at the first object the card refuses, returning 0. Lists finished
// by then are already empty, and the kinds that follow have not been touched.
int Token::DeleteAllObjects() {
    if (device == nullptr) return 0;
    tokendesk::WaitCursor cursor;
    // Only destroys the card objects and leaves the nodes in place, so the walk never runs over a
    // list that is shrinking. The list is cleared in one go afterwards.
    const auto destroyAll = [this](auto &list, const char *title) {
        for (ListPosition pos = list.GetHeadPosition(); pos;)
            if (DestroyOnCard(*list.GetNext(pos), title) == 0) return false;
        return true;
    };
    if (!destroyAll(certificates, "Usuwanie certyfikatu")) return 0;
    // The roles are dropped before the nodes they point to, as in ReadObjects.
    exchangeCertificate = signatureCertificate = nullptr;
    certificates.Clear();
    if (!destroyAll(publicKeys, "Usuwanie klucza publicznego")) return 0;
    publicKeys.Clear();
    if (!destroyAll(privateKeys, "Usuwanie klucza prywatnego")) return 0;
    exchangeKey = signatureKey = nullptr;
    privateKeys.Clear();
    if (!destroyAll(secretKeys, "Usuwanie klucza symetrycznego")) return 0;
    secretKeys.Clear();
    if (!destroyAll(dataObjects, "Usuwanie obiektu")) return 0;
    cspObjectNode = nullptr;
    dataObjects.Clear();
    UpdateStateRows();
    return 1;
}

// ---- counting

std::uint32_t Token::CountCertificates(long keyType, std::uint32_t *total) const {
    // Certificates have a loop of their own because their key type comes from the decoded content
    // and not from a CKA_KEY_TYPE attribute as in CountList.
    std::uint32_t count = 0, size = 0;
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        CertificateObj *node = certificates.GetNext(pos);
        if (!CertificateFitsKeyType(*node, keyType)) continue;
        ++count;
        if (node->objectSize != -1) size += static_cast<std::uint32_t>(node->objectSize);
    }
    if (total != nullptr) *total = size;
    return count;
}

std::uint32_t Token::CountCertificatesWithPrivateKey(long keyType, std::uint32_t *total) const {
    std::uint32_t count = 0, size = 0;
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        CertificateObj *node = certificates.GetNext(pos);
        // What counts is the link set by LinkCertificate or LinkPrivateKey; the card is not
        // searched again for a matching key.
        if (node->privateKey == nullptr || !CertificateFitsKeyType(*node, keyType)) continue;
        ++count;
        size += static_cast<std::uint32_t>(node->objectSize);
    }
    if (total != nullptr) *total = size;
    return count;
}

std::uint32_t Token::CountPrivateKeys(long keyType, std::uint32_t *total) const {
    return CountList(privateKeys, keyType, total);
}

std::uint32_t Token::CountPrivateKeysWithCertificates(long keyType, std::uint32_t *total) const {
    std::uint32_t count = 0, size = 0;
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
        PrvKey *key = privateKeys.GetNext(pos);
        // The list holds the certificates linked to the key on this token, so the count depends on
        // the linking being up to date.
        if (key->certificates.empty()) continue;
        size += static_cast<std::uint32_t>(key->objectSize);
        CK_ULONG type = CK_UNAVAILABLE_INFORMATION;
        if (keyType != -1 &&
            (!key->GetPkcs11Object()->GetUlong(CKA_KEY_TYPE, type) || type != static_cast<CK_ULONG>(keyType)))
            continue;
        ++count;
    }
    if (total != nullptr) *total = size;
    return count;
}

std::uint32_t Token::CountPublicKeys(long keyType, std::uint32_t *total) const {
    return CountList(publicKeys, keyType, total);
}

std::uint32_t Token::CountSecretKeys(long keyType, std::uint32_t *total) const {
    return CountList(secretKeys, keyType, total);
}

// Data objects have no key type, so the filter value is fixed at -1.
std::uint32_t Token::CountDataObjects(std::uint32_t *total) const { return CountList(dataObjects, -1, total); }

std::uint32_t Token::CountObjects(int kind, std::uint32_t *total) const {
    switch (kind) {
    case kCountAllObjects: {
        // Each counter writes the size total of its own kind, so each needs its own slot; with a
        // shared variable they would overwrite one another. Totals of 900, 700, 300, 0 and 0 give
        // 1900.
        std::uint32_t sizes[5] = {};
        const std::uint32_t count = CountCertificates(-1, &sizes[0]) + CountPrivateKeys(-1, &sizes[1]) +
                                    CountPublicKeys(-1, &sizes[2]) + CountDataObjects(&sizes[3]) +
                                    CountSecretKeys(-1, &sizes[4]);
        if (total != nullptr) *total = sizes[0] + sizes[1] + sizes[2] + sizes[3] + sizes[4];
        return count;
    }
    case kKindCertificate: return CountCertificates(-1, total);
    case kKindPrivateKey: return CountPrivateKeys(-1, total);
    case kKindPublicKey: return CountPublicKeys(-1, total);
    case kKindData: return CountDataObjects(total);
    case kKindSecretKey: return CountSecretKeys(-1, total);
    default:
        // An unknown kind still writes `total`, so the caller never reads an unset value.
        if (total != nullptr) *total = 0;
        return 0;
    }
}
