// The token's CSP data object: its containers applied to the key and
// certificate nodes, the record rebuilt from the nodes and written back
// (the object created when the token has none), and container names.

#include <algorithm>
#include <cstring>
#include <set>

#include "libutils/src/hexcodec.h"
#include "libutils/src/memfile.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokencsp.h"

using tokendesk::E_P11D_OK;
using tokendesk::MessageIcon;
using tokendesk::ShowNodeMessage;
using Field = CSPContainerObj_v11::Field;

namespace {

constexpr std::int64_t kAgent = static_cast<std::int64_t>(CKU_KALVEX_PERSONALIZATION_AGENT);

// The length is compared first, so memcmp reads no more than both sides hold. A zero length skips
// memcmp, because either pointer may then be null.
bool SameBytes(const std::vector<std::uint8_t> &a, const std::uint8_t *b, std::size_t length) {
    return a.size() == length && (length == 0 || std::memcmp(a.data(), b, length) == 0);
}

// Sets a field to the bytes; true when it was absent or different.
bool PutField(CSPContainerObj_v11 &container, Field field, const std::uint8_t *bytes, std::size_t length) {
    // An absent field counts as different even when the new bytes are empty, so the field is still
    // created.
    const bool differs = !container.HasField(field) || !SameBytes(container.GetField(field), bytes, length);
    // The exception unwinds through FillContainerRecord to RebuildCspDataObject, which catches it
    // and returns 0 with the old record still in place.
    if (differs && !container.SetField(field, bytes, length)) throw std::bad_alloc();
    return differs;
}

bool DropField(CSPContainerObj_v11 &container, Field field) {
    // Presence is read before the removal; afterwards the answer would be lost, and callers use it
    // to tell whether the record changed.
    const bool had = container.HasField(field);
    container.RemoveField(field);
    return had;
}

// The nodes whose rows are rebuilt once at the end of an application.
struct Touched {
    std::vector<PrvKey *> keys;
    std::vector<CertificateObj *> certificates;
    // A node can be reached through both roles of a container and again in later steps. The linear
    // search keeps it in the list once, so its rows are rebuilt once. Null is ignored.
    void Add(PrvKey *key) {
        if (key != nullptr && std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    void Add(CertificateObj *certificate) {
        if (certificate != nullptr &&
            std::find(certificates.begin(), certificates.end(), certificate) == certificates.end())
            certificates.push_back(certificate);
    }
};

}  // namespace

// Brings one container in line with a key, a certificate or both. Returns 1 when something
// changed, 0 when it already matched and -1 when the ID or the hash can't be had. The name is set
// before those checks, so after -1 the container may be half changed and the caller must discard
// it.
int FillContainerRecord(CSPContainerObj_v11 &container, PrvKey *key, CertificateObj *certificate, int isDefault,
                        bool clearAbsentRoles) {
    int changed = 0;
    CString name = container.GetName();
    bool renamed = false;
    if (key != nullptr && key->cspContainerName != name) {
        name = key->cspContainerName;
        renamed = true;
    }
    // The comparison is with the name chosen so far, so when key and certificate carry different
    // names the certificate's wins.
    if (certificate != nullptr && certificate->cspContainerName != name) {
        name = certificate->cspContainerName;
        renamed = true;
    }
    if (renamed) {
        if (!container.SetName(name)) throw std::bad_alloc();
        changed = 1;
    }

    // The key's spec takes precedence over the certificate's. With no spec at all the value 3 is
    // used and tested bit by bit below, once for each role.
    int keySpec = key != nullptr ? key->cspKeySpec : certificate != nullptr ? certificate->cspKeySpec : 0;
    if (keySpec == 0) keySpec = 3;

    CK_ULONG idLength = 0;
    const std::uint8_t *id = key != nullptr ? key->GetId(&idLength)
                             : certificate != nullptr ? certificate->GetId(&idLength)
                                                      : nullptr;
    // PKCS#11 reports an unreadable attribute with the length CK_UNAVAILABLE_INFORMATION, which is
    // the largest CK_ULONG. Used as a size it would read far beyond the buffer, so it's refused
    // together with an empty ID.
    if (id == nullptr || idLength == 0 || idLength == CK_UNAVAILABLE_INFORMATION) return -1;

    std::uint8_t hash[20] = {};
    // The hash is computed before any role field is touched, so a failure here can't leave an ID
    // paired with another certificate's hash.
    if (certificate != nullptr && !certificate->ComputeHash(hash)) return -1;

    if (container.IsDefault() != (isDefault != 0)) {
        container.SetDefault(isDefault != 0);
        changed = 1;
    }

    // Keeps a role's key ID and certificate hash as a pair: with no certificate, a hash left from
    // an earlier one is removed rather than kept beside the new ID.
    const auto fill = [&](Field idField, Field hashField) {
        if (PutField(container, idField, id, idLength)) changed = 1;
        if (certificate != nullptr) {
            if (PutField(container, hashField, hash, sizeof hash)) changed = 1;
        } else if (DropField(container, hashField)) {
            changed = 1;
        }
    };
    if (keySpec & kCspSignature) {
        fill(Field::SignatureKeyId, Field::SignatureCertHash);
    } else if (clearAbsentRoles) {
        // The single | makes both calls run. With || a removed key ID would end the expression
        // early and leave the certificate hash behind.
        if (DropField(container, Field::SignatureKeyId) | DropField(container, Field::SignatureCertHash)) changed = 1;
    }
    if (keySpec & kCspKeyExchange) {
        fill(Field::ExchangeKeyId, Field::ExchangeCertHash);
    } else if (clearAbsentRoles) {
        if (DropField(container, Field::ExchangeKeyId) | DropField(container, Field::ExchangeCertHash)) changed = 1;
    }
    return changed;
}

CString Token::GetDefaultName() const {
    if (tokendesk::IsCspNameVersion11()) return label;
    // The size is passed because the PKCS#11 serial number is a fixed-width field without a
    // terminating zero.
    return label + ":" + Utf8BytesToCString(tokenInfo.serialNumber, sizeof tokenInfo.serialNumber);
}

// Builds the label, followed by ":" and the key identifier as GUID text unless the version 11
// naming is on. The result depends only on the label and the public key, so it comes out the same
// on each call. On 0 the name already holds the bare label, so callers must test the result before
// using it.
int Token::MakeContainerName(SubPubKeyInfo &info, CString &name) {
    name = label;
    std::uint8_t id[20] = {};
    bool computed = false;
    try {
        computed = info.getKeyIdentifier(id);
    } catch (const std::exception &) {
        computed = false;
    }
    // The identifier must be computable even under version 11 naming, where it doesn't appear in
    // the name.
    if (!computed) return 0;
    if (!tokendesk::IsCspNameVersion11())
        name += ":" + QString::fromLatin1(guidText(id, GuidLayout::TextOrder, true, false).c_str());
    return 1;
}

// The name comes from the public key, so a key and its certificate get the same one. If the public
// key information can't be made, the name is left untouched.
bool Token::MakeKeyContainerName(PrvKey &key, CString &name) {
    SubPubKeyInfo info;
    bool made = false;
    try {
        made = key.MakePublicKeyInfo(info);
    } catch (const std::exception &) {
        made = false;
    }
    return made && MakeContainerName(info, name) == 1;
}

// Matching names between certificate and key matter in RebuildCspDataObject, which looks up
// containers and nodes by name.
bool Token::MakeCertificateContainerName(CertificateObj &certificate, CString &name) {
    SubPubKeyInfo info;
    bool made = false;
    try {
        made = certificate.GetPublicKeyInfo(info);
    } catch (const std::exception &) {
        made = false;
    }
    return made && MakeContainerName(info, name) == 1;
}

// Assigns container names, key specs and the designated nodes in order: the record's containers
// first, then certificates left without one, then keys left without one. Each step skips nodes
// already named, so the order sets the precedence. Returns 0 without a device or vendor module,
// with all assignments cleared, and 1 otherwise.
int Token::ApplyCspDataObject() {
    // The reset is needed because the steps below add role bits with |= and treat an empty name as
    // unassigned; old values would otherwise survive.
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
        PrvKey *key = privateKeys.GetNext(pos);
        key->cspContainerName = EmptyCString();
        key->cspKeySpec = 0;
        key->designatedRole = 0;
    }
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        CertificateObj *certificate = certificates.GetNext(pos);
        certificate->cspContainerName = EmptyCString();
        certificate->cspKeySpec = 0;
    }
    exchangeKey = signatureKey = nullptr;
    exchangeCertificate = signatureCertificate = nullptr;
    defaultContainerName = EmptyCString();
    if (device == nullptr || !device->IsVendorModule()) return 0;

    if (cspObjectNode != nullptr) {
        CSPDataObj_v11 record;
        // Parsing goes into a local record, so when it fails the containers already held in
        // cspRecord stay in use.
        if (cspObjectNode->ParseCspDataObject(record) == 1) cspRecord = record;
    }
    const bool loggedIn = IsUserOrAgentLoggedIn();
    Touched touched;

    // 4. The record's containers.
    for (int i = 0; CSPContainerObj_v11 *container = cspRecord.GetContainer(i); ++i) {
        const CString name = container->GetName();
        // The first default container with a non-empty name supplies the default name; later ones
        // don't replace it.
        if (defaultContainerName.isEmpty() && container->IsDefault()) defaultContainerName = name;
        const auto part = [&](Field idField, Field hashField, int bit) {
            if (!container->HasField(idField)) return;
            PrvKey *key = nullptr;
            CertificateObj *certificate = nullptr;
            std::size_t hashLength = 0;
            const std::uint8_t *hash = container->FieldData(hashField, hashLength);
            // With a login the key is found by ID and the certificate only through that key, so a
            // missing key leaves both unassigned. Without a login the key is not looked up and the
            // certificate is found by its hash alone.
            if (loggedIn) {
                std::size_t idLength = 0;
                const std::uint8_t *id = container->FieldData(idField, idLength);
                key = FindPrivateKeyById(id, idLength);
                if (key != nullptr && hash != nullptr) {
                    certificate = FindCertificateByHash(key->certificates, hash, hashLength, nullptr);
                    // The key's own certificates are preferred; the whole token is searched only
                    // when none of them has the hash.
                    if (certificate == nullptr) certificate = FindCertificateByHash(hash, hashLength, nullptr);
                }
            } else if (hash != nullptr) {
                certificate = FindCertificateByHash(hash, hashLength, nullptr);
            }
            if (key != nullptr) {
                key->cspContainerName = name;
                // The bit is added, not assigned: a key named in both roles of one container ends
                // with both bits set.
                key->cspKeySpec |= bit;
                touched.Add(key);
            }
            if (certificate != nullptr) {
                certificate->cspContainerName = name;
                certificate->cspKeySpec |= bit;
                touched.Add(certificate);
            }
        };
        part(Field::ExchangeKeyId, Field::ExchangeCertHash, kCspKeyExchange);
        part(Field::SignatureKeyId, Field::SignatureCertHash, kCspSignature);
    }

    // 5. End-entity certificates without a container.
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
        CertificateObj *certificate = certificates.GetNext(pos);
        // Certificates already placed by the record are skipped, so only those without a container
        // can become designated certificates here.
        if (!certificate->cspContainerName.isEmpty() || certificate->GetCertificateKind() != kCertificateEndEntity)
            continue;
        CString name;
        const bool named = MakeCertificateContainerName(*certificate, name);
        if (named) certificate->cspContainerName = name;
        // A logon certificate replaces any earlier exchange choice, so the last one wins. Other
        // certificates only fill an empty place. For general A, logon B, general C the exchange
        // certificate is first A, then B, and C changes nothing.
        if (certificate->HasLogonUsage()) {
            exchangeCertificate = certificate;
            if (named) certificate->cspKeySpec = kCspKeyExchange;
        } else if (certificate->IsSigningOnlyCertificate()) {
            if (signatureCertificate == nullptr) {
                signatureCertificate = certificate;
                if (named) certificate->cspKeySpec = kCspSignature;
            }
        } else if (exchangeCertificate == nullptr) {
            exchangeCertificate = certificate;
            if (named) certificate->cspKeySpec = kCspKeyExchange;
        }
        touched.Add(certificate);
    }

    // 6.
    exchangeKey = exchangeCertificate != nullptr ? exchangeCertificate->privateKey : nullptr;
    // The keys follow from the chosen certificates through their links and stay null when a
    // certificate has no linked key.
    signatureKey = signatureCertificate != nullptr ? signatureCertificate->privateKey : nullptr;

    // 7. Keys without a container.
    if (loggedIn) {
        for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
            PrvKey *key = privateKeys.GetNext(pos);
            if (!key->cspContainerName.isEmpty()) continue;
            CString name;
            const bool named = MakeKeyContainerName(*key, name);
            if (named) key->cspContainerName = name;
            CertificateObj *first = key->certificates.empty() ? nullptr : key->certificates.front();
            if (key->HasSingleSigningCertificate()) {
                // The test is on the certificate, not the key. A key that brings no certificate
                // leaves the role open, so a later key of the same sort can still take it over.
                if (signatureCertificate == nullptr) {
                    signatureKey = key;
                    if (first != nullptr) signatureCertificate = first;
                    if (named) key->cspKeySpec = kCspSignature;
                }
            } else if (exchangeCertificate == nullptr) {
                exchangeKey = key;
                if (first != nullptr) exchangeCertificate = first;
                if (named) key->cspKeySpec = kCspKeyExchange;
            }
            touched.Add(key);
        }
    }

    // 8. The designated nodes named again.
    const auto nameKey = [&](PrvKey *key, int keySpec) {
        // Unlike the record's step, this one assigns the spec outright, so a designated node ends
        // with exactly one role. When no name can be made from the public key, the token's default
        // name is used.
        if (key == nullptr) return;
        CString name;
        key->cspContainerName = MakeKeyContainerName(*key, name) ? name : GetDefaultName();
        key->cspKeySpec = keySpec;
        key->designatedRole = keySpec == kCspSignature ? 2 : 1;
        touched.Add(key);
    };
    const auto nameCertificate = [&](CertificateObj *certificate, int keySpec) {
        if (certificate == nullptr) return;
        CString name;
        certificate->cspContainerName = MakeCertificateContainerName(*certificate, name) ? name : GetDefaultName();
        certificate->cspKeySpec = keySpec;
        touched.Add(certificate);
    };
    // Exchange is named last on purpose of the result: a key designated for both roles ends with
    // the exchange spec and designatedRole 1.
    nameKey(signatureKey, kCspSignature);
    nameCertificate(signatureCertificate, kCspSignature);
    nameKey(exchangeKey, kCspKeyExchange);
    nameCertificate(exchangeCertificate, kCspKeyExchange);

    // Rows are rebuilt only now, when names, specs and roles are final.
    for (CertificateObj *certificate : touched.certificates) certificate->RebuildCspRows(true);
    for (PrvKey *key : touched.keys) key->BuildProperties();
    return 1;
}

// ApplyCspDataObject rebuilds the rows of the nodes it touched only. Here every key and
// certificate is rebuilt, so nodes that have just lost their assignment are shown correctly too,
// even when the result is 0.
int Token::RefreshCspAssignments(bool reapply) {
    const int result = reapply ? ApplyCspDataObject() : 1;
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) privateKeys.GetNext(pos)->BuildProperties();
    for (ListPosition pos = certificates.GetHeadPosition(); pos;) certificates.GetNext(pos)->RebuildCspRows(true);
    return result;
}

// Builds a new record in three passes: the old containers, then named certificates, then named
// keys not yet covered. The work is done on a local record, so a failure in any pass returns 0 and
// leaves cspRecord as it was.
int Token::RebuildCspDataObject(bool write) {
    const bool loggedIn = IsUserOrAgentLoggedIn();
    // Without a login keys aren't looked up by ID, so a container holding only a key ID would find
    // nothing and be dropped. Writing such a record would lose it on the card.
    if (write && !loggedIn) return 0;
    CSPDataObj_v11 rebuilt;
    std::set<const void *> handledKeys;
    std::set<const void *> handledCertificates;
    try {
        for (int i = 0; CSPContainerObj_v11 *old = cspRecord.GetContainer(i); ++i) {
            // Starting from a copy keeps whatever the passes don't overwrite, such as the fields
            // of a role for which no node is found.
            CSPContainerObj_v11 *fresh = rebuilt.AddContainerCopy(*old);
            if (fresh == nullptr) return 0;
            const CString name = old->GetName();
            bool foundAny = false;
            const auto part = [&](Field idField, Field hashField, int keySpec) {
                PrvKey *key = nullptr;
                CertificateObj *certificate = nullptr;
                std::size_t hashLength = 0;
                const std::uint8_t *hash = old->FieldData(hashField, hashLength);
                // A role missing from the old container is looked up by container name and key
                // spec, which picks up a key that gained the role since the record was read.
                if (!old->HasField(idField)) {
                    key = FindPrivateKeyByContainerName(name, keySpec);
                    if (key != nullptr) {
                        certificate = FindCertificateByContainerName(key->certificates, name, keySpec, nullptr);
                        if (certificate == nullptr) certificate = FindCertificateByContainerName(name, keySpec, nullptr);
                    }
                } else if (loggedIn) {
                    std::size_t idLength = 0;
                    const std::uint8_t *id = old->FieldData(idField, idLength);
                    key = FindPrivateKeyById(id, idLength);
                    if (key != nullptr && hash != nullptr) {
                        certificate = FindCertificateByHash(key->certificates, hash, hashLength, nullptr);
                        if (certificate == nullptr) certificate = FindCertificateByHash(hash, hashLength, nullptr);
                    }
                } else if (hash != nullptr) {
                    certificate = FindCertificateByHash(hash, hashLength, nullptr);
                }
                // True here means there is nothing to do for this role; only false aborts the
                // whole rebuild.
                if (key == nullptr && certificate == nullptr) return true;
                foundAny = true;
                const bool isDefault = name == defaultContainerName;
                // Absent roles are not cleared, because the two calls fill the same container one
                // role at a time and would erase each other's fields.
                if (FillContainerRecord(*fresh, key, certificate, isDefault ? 1 : 0, false) < 0) return false;
                if (key != nullptr) handledKeys.insert(key);
                if (certificate != nullptr) handledCertificates.insert(certificate);
                return true;
            };
            if (!part(Field::ExchangeKeyId, Field::ExchangeCertHash, kCspKeyExchange)) return 0;
            if (!part(Field::SignatureKeyId, Field::SignatureCertHash, kCspSignature)) return 0;
            // A container for which neither role found a node is left out of the new record.
            if (!foundAny) rebuilt.RemoveContainer(fresh);
        }

        for (ListPosition pos = certificates.GetHeadPosition(); pos;) {
            CertificateObj *certificate = certificates.GetNext(pos);
            if (certificate->cspContainerName.isEmpty() || handledCertificates.count(certificate) != 0) continue;
            CSPContainerObj_v11 *container = nullptr;
            // A container of the same name is reused, so a signature and an exchange certificate
            // that share a name land in one container.
            for (int i = 0; CSPContainerObj_v11 *candidate = rebuilt.GetContainer(i); ++i)
                if (candidate->GetName() == certificate->cspContainerName) {
                    container = candidate;
                    break;
                }
            // Taken before the container is created: a reused container keeps its other role, a
            // new one holds only the roles given.
            const bool clearAbsent = container == nullptr;
            if (container == nullptr && (container = rebuilt.AddContainer()) == nullptr) return 0;
            if (FillContainerRecord(*container, certificate->privateKey, certificate,
                                    certificate->cspContainerName == defaultContainerName ? 1 : 0, clearAbsent) < 0)
                return 0;
            // The linked key was written along with its certificate; marking it stops the last
            // pass from adding a second container for it.
            if (certificate->privateKey != nullptr) handledKeys.insert(certificate->privateKey);
            handledCertificates.insert(certificate);
        }

        for (ListPosition pos = privateKeys.GetHeadPosition(); pos;) {
            PrvKey *key = privateKeys.GetNext(pos);
            if (key->cspContainerName.isEmpty() || handledKeys.count(key) != 0) continue;
            CSPContainerObj_v11 *container = rebuilt.AddContainer();
            if (container == nullptr) return 0;
            if (FillContainerRecord(*container, key, nullptr, key->cspContainerName == defaultContainerName ? 1 : 0,
                                    true) < 0)
                return 0;
            handledKeys.insert(key);
        }
        cspRecord = rebuilt;
    } catch (const std::bad_alloc &) {
        return 0;
    }
    // The record in memory has already been replaced at this point and stays so even when the
    // write fails.
    if (write && WriteCspDataObject() == 0) return 0;
    return 1;
}

// Stores cspRecord on the card, by changing the value of the existing object or by creating one.
// Returns 0 without a device, on an empty or failed encoding and on a device error.
int Token::WriteCspDataObject() {
    if (device == nullptr) return 0;
    MemFile encoded;
    if (!cspRecord.Encode(encoded) || encoded.GetSize() <= 0) return 0;
    const bool updating = cspObjectNode != nullptr;
    std::int32_t r = 0;
    CK_OBJECT_HANDLE created = 0;
    if (updating)
        r = device->SetAttribute(GetSlotIndex(), cspObjectNode->handle, CKA_VALUE, encoded.GetPointer(0),
                                 static_cast<CK_ULONG>(encoded.GetSize()));
    else
        r = device->WriteCspDataObject(GetSlotIndex(), &created, encoded, false);
    if (r != E_P11D_OK) {
        // A write-protected token only gets an information message and counts as done, so the
        // caller carries on with the record in memory. The last PKCS#11 code is consulted only
        // when the device reports a PKCS#11 failure.
        if (r == tokendesk::E_P11D_PKCS && device->GetLastRv() == CKR_TOKEN_WRITE_PROTECTED) {
            ShowNodeMessage(MessageIcon::Information, Tx("Tworzenie obiektu"),
                            Tx("Token nie pozwala na zapis. Obiekt danych KALVEX CSP nie zostanie zapisany"));
            return 1;
        }
        if (updating)
            ShowNodeMessage(MessageIcon::Error, Tx("Uaktualnianie obiektu"),
                            Tx("Wystąpił błąd przy uaktualnianiu obiektu danych KALVEX CSP:\n\n") +
                                device->GetErrorText(r));
        else
            ShowNodeMessage(MessageIcon::Error, Tx("Tworzenie obiektu"),
                            Tx("Wystąpił błąd przy tworzeniu obiektu danych KALVEX CSP:\n\n") +
                                device->GetErrorText(r));
        return 0;
    }
    if (updating) {
        // The node is read again so that it reflects the value now stored on the card.
        cspObjectNode->ReadFromCard();
        // The objects are gathered first and deleted afterwards, so the list isn't changed while
        // it is being walked.
        std::vector<DataObj *> surplus;
        for (ListPosition pos = dataObjects.GetHeadPosition(); pos;)
            if (DataObj *object = dataObjects.GetNext(pos); object->cspObjectState == -1) surplus.push_back(object);
        for (DataObj *object : surplus) DeleteDataObject(object);
    } else {
        AddDataObjects(&created, 1);
    }
    return 1;
}

// Appends to the list without clearing it: the bare label unless version 11 naming is on, then the
// containers' names, then the default name if no container uses it or the label. With version 11
// naming and no containers, the label appears once, as the default name.
int Token::GetContainerNameChoices(std::vector<std::string> &names) {
    if (cspObjectNode != nullptr) {
        CSPDataObj_v11 record;
        if (cspObjectNode->ParseCspDataObject(record) == 1) cspRecord = record;
    }
    if (!tokendesk::IsCspNameVersion11()) names.push_back(CStringToUtf8(label));
    const std::string labelUtf8 = CStringToUtf8(label);
    const std::string defaultUtf8 = CStringToUtf8(GetDefaultName());
    bool taken = false;
    for (int i = 0; CSPContainerObj_v11 *container = cspRecord.GetContainer(i); ++i) {
        // Names are compared and returned as raw bytes, matched against the UTF-8 forms of the
        // label and default name.
        const std::vector<std::uint8_t> bytes = container->GetNameBytes();
        std::string name(bytes.begin(), bytes.end());
        if (name == labelUtf8 || name == defaultUtf8) taken = true;
        names.push_back(std::move(name));
    }
    if (!taken) names.push_back(defaultUtf8);
    return 1;
}
