// Decryption of the xenc:EncryptedData elements of a document: the session
// key of a recipient of the user, the content, and the plaintext in the
// element's place.

#include "src/xml/libxmlsignature/xmlencryption.h"

#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libutils/src/b64file.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "libx509/ecpubkey.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlencryption";
constexpr std::uint32_t kModeDecrypt = 8;
constexpr int kKeyTransport = 0;
constexpr int kKeyAgreement = 1;
// libxml2's XML_PARSE_NODICT.
constexpr int kParseNoDictionary = 4096;

// The session-key answer of the last recipient as a result code.
int mapSessionKeyResult(ORVctx *engine, int result) {
    constexpr int kSessionKeyResults[] = {EKM_BAD_PARAM, EKM_BAD_STATE, EKM_MEM,         EKM_WRONG_PIN,    EKM_CRYPTO,
                                          EKM_BAD_KEY,   EKM_CRD_COM,   EKM_CRD_BLOCKED, EKM_KEY_NOT_FOUND};
    const int mapped = kmEngineResult(result, kSessionKeyResults);
    if (mapped == kNoEngineResult) {
        VIDID_UNIT_ASSERT_TEXT(false, "unexpected result of KeyManager::decryptSesKey");
        return EORV_INTERNAL_ERROR;
    }
    if (kmResultClearsPinCache(result)) engine->clearPinCache();
    return mapped;
}

// The answers of the content decryption's three steps (0 init, 1 step,
// 2 finish) as result codes; -1 continues.
int mapProcessResult(int result, int stage) {
    if (result == EKM_OK) return -1;
    constexpr int kInitResults[] = {EKM_BAD_STATE, EKM_BAD_KEY, EKM_DEVICE};
    constexpr int kStepResults[] = {EKM_BAD_STATE, EKM_BAD_KEY, EKM_DEVICE, EKM_READ, EKM_WRITE};
    constexpr int kFinishResults[] = {EKM_BAD_STATE, EKM_BAD_KEY, EKM_DEVICE, EKM_CIPHER, EKM_WRITE};
    const std::span<const int> expected = stage == 0   ? std::span<const int>(kInitResults)
                                          : stage == 1 ? std::span<const int>(kStepResults)
                                                       : std::span<const int>(kFinishResults);
    const int mapped = kmEngineResult(result, expected);
    VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of the content decryption");
    return mapped;
}

bool isKeyWrap(const ASNobjectId &algorithm) {
    return algorithm == oids::id_aes128_wrap || algorithm == oids::id_aes192_wrap || algorithm == oids::id_aes256_wrap;
}

// The originator key of a key agreement lives for one element only.
struct OriginatorKeySlot {
    explicit OriginatorKeySlot(KeyManager &keyManager) : keyManager(keyManager) { keyManager.peerEcPublicKey.reset(); }
    ~OriginatorKeySlot() { keyManager.peerEcPublicKey.reset(); }
    OriginatorKeySlot(const OriginatorKeySlot &) = delete;
    OriginatorKeySlot &operator=(const OriginatorKeySlot &) = delete;
    KeyManager &keyManager;
};

// Plaintext that is wiped when released.
struct WipedMemFile {
    ~WipedMemFile() {
        const std::int32_t size = file.GetSize();
        if (size > 0) laSecureZero(file.GetPointer(0), static_cast<std::size_t>(size));
    }
    MemFile file;
};

// The session key of `entry` into `mctx`: a key-manager answer, or
// EKM_BAD_KEY for a key of another length than the content algorithm's.
int decryptSessionKey(ORVctx *engine, EncryptedDataReader &reader, RecipientEntry &entry, MsgProcessCtx &mctx) {
    KeyManager &keyManager = engine->keyManager;
    SesKeyData data;
    data.encryptedKey = entry.encryptedKey;
    data.bcAlgo = reader.contentAlgorithm;
    data.hashAlgo = engine->cfgManager.getHashAlgo(false, true, false);
    mctx.typeOfKey = entry.keyAgreement ? kKeyAgreement : kKeyTransport;
    if (entry.keyAgreement) {
        try {
            makeSharedInfoForContentAlgorithm(data.sharedInfo, reader.contentAlgorithm, data.hashAlgo);
        } catch (const std::invalid_argument &) {
            return EKM_BAD_PARAM;
        }
        data.bcAlgo = entry.keyAlgorithm;
        data.kdfKind = entry.kdf;
    }
    const int result = keyManager.decryptSesKey(entry.issuer, entry.serialNumber, &mctx, data);
    if (result != EKM_OK) return result;
    int keyLength = 0;
    VIDID_UNIT_ASSERT(bcOidToParameters(reader.contentAlgorithm, nullptr, nullptr, nullptr, nullptr, &keyLength));
    // A device that keeps the key to itself sets none.
    return !mctx.sessionKeySet || mctx.sessionKeyLength == keyLength ? EKM_OK : EKM_BAD_KEY;
}

// The content of the reader's cipher value decrypted into `plain`: 0 or a
// result code.
int decryptContent(ORVctx *engine, EncryptedDataReader &reader, MsgProcessCtx &mctx, MemFile &plain) {
    KeyManager &keyManager = engine->keyManager;
    mctx.bcAlgo = reader.contentAlgorithm;
    // XML Encryption pads every block cipher with arbitrary octets and a
    // count: only the count is checked, for triple DES too.
    mctx.padding = isKeyWrap(mctx.bcAlgo) ? LA_SYM_PAD_NONE : LA_SYM_PAD_ISO10126;
    int blockSize = 0;
    VIDID_UNIT_ASSERT(bcOidToParameters(mctx.bcAlgo, &blockSize, nullptr, nullptr, nullptr, nullptr));
    VIDID_UNIT_ASSERT(blockSize > 0 && blockSize <= static_cast<int>(sizeof mctx.iv));

    reader.cipherValue.Seek(0);
    Base64File cipherText(&reader.cipherValue);
    std::int32_t got = 0;
    if (cipherText.Read(blockSize, mctx.iv, &got) != 0 || got != blockSize) {
        engine->report.entry(ReportEntryTag::error())
            << "Błąd podczas odbezpieczania wiadomości: błędny format XML (element xenc:CipherValue)";
        return EORV_INV_ORV_MSG;
    }
    if (const int mapped = mapProcessResult(keyManager.processMsgInit(&mctx, kModeDecrypt, nullptr), 0); mapped >= 0)
        return mapped;
    if (const int mapped = mapProcessResult(keyManager.processMsgStep(&mctx, &cipherText, &plain), 1); mapped >= 0)
        return mapped;
    if (const int mapped = mapProcessResult(keyManager.processMsgFinish(&mctx, &plain), 2); mapped >= 0)
        return mapped;
    return 0;
}

// The plaintext parsed in the context of the element's parent put before
// the element, which is then freed; `*rootNode` becomes the last node put.
int replaceElement(xmlNodePtr encryptedData, xmlNodePtr *rootNode, MemFile &plain) {
    xmlNodePtr context = encryptedData->parent;
    const std::int32_t size = plain.GetSize();
    xmlNodePtr nodes = nullptr;
    if (!context || size <= 0 ||
        xmlParseInNodeContext(context, reinterpret_cast<const char *>(plain.GetPointer(0)), size,
                              kParseNoDictionary, &nodes) != XML_ERR_OK) {
        xmlFreeNodeList(nodes);
        return EORV_INV_ORV_MSG;
    }
    xmlNodePtr last = nullptr;
    for (xmlNodePtr node = nodes; node;) {
        xmlNodePtr next = node->next;
        node->next = nullptr;
        node->prev = nullptr;
        node->parent = nullptr;
        // Adjacent text merges into the sibling, which is then the node put.
        last = xmlAddPrevSibling(encryptedData, node);
        VIDID_UNIT_ASSERT(last != nullptr);
        node = next;
    }
    xmlUnlinkNode(encryptedData);
    xmlFreeNode(encryptedData);
    if (last) *rootNode = last;
    return 0;
}

// A key agreement needs an EC key of the user's on a named curve, and an
// originator key, when there is one, on that curve.
bool agreementFitsOwnKey(KeyManager &keyManager, SignedCertificate &own) {
    SubPubKeyInfo &info = own.tbsCertificate.subjectPublicKeyInfo;
    if (!info.isEC() || info.ecParameters.getParametersType() != 2) return false;
    const std::shared_ptr<ECPublicKey> &originator = keyManager.peerEcPublicKey;
    if (!originator) return true;
    return originator->length >= 2 &&
           ecPointOnCurve(originator->octets() + 1, static_cast<std::size_t>(originator->length - 1),
                          info.ecParameters.namedCurve) != nullptr;
}

// True when an ancestor of `node` is another of `nodes`.
bool insideAnother(xmlNodePtr node, const std::vector<xmlNodePtr> &nodes) {
    for (xmlNodePtr parent = node->parent; parent; parent = parent->parent)
        for (xmlNodePtr other : nodes)
            if (other == parent) return true;
    return false;
}

}  // namespace

int XmlDecryptor::decrypt(ORVctx *engine, xmlNodePtr *rootNode, xmlNodePtr encryptedData) {
    VIDID_UNIT_ASSERT(engine != nullptr && rootNode != nullptr && encryptedData != nullptr);
    KeyManager &keyManager = engine->keyManager;
    OriginatorKeySlot originator(keyManager);
    EncryptedDataReader reader(engine);
    try {
        if (const int read = reader.read(encryptedData); read != 0) return read;
    } catch (const OrvApiException &e) {
        return e.code;
    }
    VIDID_UNIT_ASSERT(!reader.recipients.empty());
    VIDID_UNIT_ASSERT(keyManager.getDecryptionCertificateSubject() != nullptr);

    MsgProcessCtx mctx;
    int result = 1;
    int number = 0;
    for (const std::unique_ptr<RecipientEntry> &entry : reader.recipients) {
        ReportDocument element(&engine->report, ("Dane o adresacie " + std::to_string(++number)).c_str());
        result = 1;
        if (entry->identified) {
            engine->report.openElement(ReportEntryTag("Wystawiony przez")) << entry->issuer;
            engine->report << "Numer seryjny: " << entry->serialNumber;
            if (SignedCertificate *own =
                    keyManager.findDecryptionCertificate(entry->serialNumber, entry->issuer, true)) {
                engine->report << "Certyfikat adresata odpowiada aktualnemu certyfikatowi użytkownika";
                if (entry->keyAgreement && !agreementFitsOwnKey(keyManager, *own)) {
                    engine->report.entry(ReportEntryTag::error())
                        << "Odszyfrowanie klucza sesyjnego nie powiodło się Klucz publiczny ECDSA zapisany w "
                           "nieprawidłowym formacie";
                    return EORV_INV_ORV_MSG;
                }
                result = decryptSessionKey(engine, reader, *entry, mctx);
            }
        }
        if (result == 0) break;
    }
    if (result != 0) {
        engine->report.entry(ReportEntryTag::error()) << "Odszyfrowanie klucza sesyjnego nie powiodło się";
        return mapSessionKeyResult(engine, result);
    }
    engine->report << "Klucz sesyjny został poprawnie odszyfrowany";

    WipedMemFile plain;
    if (const int decrypted = decryptContent(engine, reader, mctx, plain.file); decrypted != 0) return decrypted;
    return replaceElement(encryptedData, rootNode, plain.file);
}

int OVxmlCtx::decryptEncryptedData(ORVctx *engine) {
    VIDID_UNIT_ASSERT(engine != nullptr);
    if (!(engine->keyUsage & kModeDecrypt)) return EORV_KEYS_NOT_PRES;
    // An element inside another goes with that one's markup.
    std::vector<xmlNodePtr> elements;
    for (xmlNodePtr node : m_encryptedDataNodes)
        if (!insideAnother(node, m_encryptedDataNodes)) elements.push_back(node);
    m_encryptedDataNodes.clear();
    for (xmlNodePtr element : elements) {
        if (xmlChar *path = xmlGetNodePath(element)) {
            engine->report.entry(ReportEntryTag("XPath")) << reinterpret_cast<const char *>(path);
            xmlFree(path);
        }
        if (const int result = m_encryption->decrypt(engine, &m_rootNode, element); result != 0) return result;
    }
    return 0;
}

std::string encodeEcPublicKeyBase64(ECPublicKey &key) {
    ASNoctstr point;
    if (!key.getPoint(point) || point.length < 1)
        throw std::runtime_error("Nie udało się wyeksportować danych klucza publicznego");
    if (point.valueData()[0] != 4) throw std::runtime_error("Postać nieskompresowana klucza nie jest obsługiwana");
    return xmlBase64Encode(point.valueData(), static_cast<std::size_t>(point.length));
}
