// Session keys and recipients of an enveloped message: the content key and
// one RecipientInfo per recipient (RSA key transport, ephemeral-static ECDH
// with AES key wrap), the recipient of the user's decryption certificate
// when reading, and the Tirva device's placeholders.

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libcms/cadesattrs.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/correspondents.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/engine/trvstepclbck.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimectx_placeholders.h"

namespace {
constexpr const char kVididUnit[] = "src/api/smimectx";

// The Tirva device's placeholders: the IV written until the device gives
// its own (its first block-size bytes), and the marker of an encrypted key.
constexpr char kDeviceKeyingValue[33] = "Orvalis:TirvaIV*placeholder*0x7E";
// Twenty characters and the closing NUL. deviceKeyPlaceholder appends the recipient's number in
// decimal, which makes the placeholders of two recipients with equally long keys differ.
constexpr char kDeviceKeyMarker[21] = "Orvalis:TirvaSesKey#";
constexpr std::size_t kDeviceKeyZeros = 20;
// Leaves room for a whole placeholder: 20 zero bytes and the 20-character marker take 40, and the
// remaining 10 hold any positive int, since 2147483647 has ten digits. A smaller limit, or a
// longer marker, could let the final resize cut off the number.
constexpr std::int32_t kMinDeviceModulus = 50;
// In bytes, the length of an RSA result for a 4096-bit modulus. It is checked when reading, before
// the key manager is called.
constexpr std::size_t kMaxDeviceEncryptedKey = 512;
constexpr std::int32_t kKdfX963 = 2;
constexpr std::int32_t kKeyTransport = 0;
constexpr std::int32_t kKeyAgreement = 1;
constexpr int kSearchBlock = 1024;

bool onTirva(ORVctx *ctx) { return ctx->cfgManager.getDevType() == KDEV_TIRVA; }

// A refusal without an entry of its own: the code's text as an error entry.
int refused(ORVctx *ctx, int code) {
    // Writes the report entry and hands the code back, so that a caller can report and leave in
    // one return statement.
    ctx->report.entry(ReportEntryTag::error()) << orvErrorText(ctx, code);
    return code;
}

int blockSizeOf(const ASNobjectId &algorithm) {
    int blockSize = 0;
    VIDID_UNIT_ASSERT(bcOidToParameters(algorithm, &blockSize, nullptr, nullptr, nullptr, nullptr));
    // The upper bound matches the 32 characters of kDeviceKeyingValue, from which
    // finishDevicePlaceholders copies as many bytes as the block size.
    VIDID_UNIT_ASSERT(blockSize > 0 && blockSize <= 32);
    return blockSize;
}

// The device's own identifiers of the triple-DES ciphers.
const ASNobjectId &deviceContentAlgorithm(const ASNobjectId &algorithm) {
    if (algorithm == oids::des_ede3_cbc) return oids::orvalisDesEde;
    if (algorithm == oids::desEee) return oids::orvalisDesEee;
    if (algorithm == oids::desXeeex) return oids::orvalisDesXeeex;
    // Other algorithms keep their identifier, so the caller can pass any content algorithm of the
    // device through here.
    return algorithm;
}

// The dhSinglePass-stdDH scheme of a KDF digest and back; null or 0 for
// other digests.
const ASNobjectId *kdfSchemeOf(int hashAlgo) {
    switch (hashAlgo) {
        case 2: return &oids::dhSinglePass_stdDH_sha224kdf_scheme;
        case 3: return &oids::dhSinglePass_stdDH_sha256kdf_scheme;
        case 4: return &oids::dhSinglePass_stdDH_sha384kdf_scheme;
        case 5: return &oids::dhSinglePass_stdDH_sha512kdf_scheme;
        default: return nullptr;
    }
}

int kdfHashOf(const ASNobjectId &scheme) {
    // Tries the digests of kdfSchemeOf in turn, which keeps the two directions in step. The result
    // of kdfSchemeOf is dereferenced unchecked, so each value from 2 to 5 must have its case
    // there; a new digest needs both the case and a wider loop. 0 is free to mean "none" because
    // the range starts at 2.
    for (int hashAlgo = 2; hashAlgo <= 5; ++hashAlgo)
        if (scheme == *kdfSchemeOf(hashAlgo)) return hashAlgo;
    return 0;
}

// The certificate's extKeyUsage lists the maker's encryption purpose.
bool hasMakerKeyPurpose(SignedCertificate &certificate) {
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::extKeyUsage);
    if (!extension) return false;
    ASNsequenceList<ASNobjectId> purposes;
    // An extension that is absent, empty or not decodable counts as not listing the purpose; it is
    // no error for the certificate.
    if (purposes.readFrom(extension->extnValue, 0) <= 0) return false;
    for (ListPosition pos = purposes.GetHeadPosition(); pos;)
        if (*purposes.GetNext(pos) == oids::orvalisKeyPurpose) return true;
    return false;
}

// The encrypted-key placeholder of recipient `number` (from 1), `length` bytes.
std::vector<std::uint8_t> deviceKeyPlaceholder(int number, std::size_t length) {
    std::vector<std::uint8_t> bytes(kDeviceKeyZeros, 0);
    // For number 3 and length 256 the result is 20 zeros, the 21 bytes "Orvalis:TirvaSesKey#3" and
    // 215 zeros. The zeros after the number matter: the whole length is compared in the search, so
    // the placeholder of recipient 1 does not match the start of that of recipient 12.
    const std::string text = kDeviceKeyMarker + std::to_string(number);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize(length, 0);
    return bytes;
}

// 0 when `originator` is a finite point of `curve`; EORV_INV_ORV_MSG for a
// point at infinity, off the curve or not decodable, EORV_MEM.
int checkOriginatorPoint(ASNbitstr &originator, const ASNobjectId &curve) {
    // The BIT STRING holds its unused-bits octet, then the point.
    if (originator.length < 2 || originator.octets()[0] != 0 || originator.octets()[1] == 0x00)
        return EORV_INV_ORV_MSG;
    // The BIT STRING carries the point alone, without its curve, so the curve expected by the
    // caller is attached here as a named curve.
    ECDomainParameters named(0x30);
    named.namedCurve = curve;
    named.setChosen(&named.namedCurve);
    ECPublicKey point;
    try {
        point.copyFrom(originator);
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
    // The domain comes before loadPoint, because whether the point lies on the curve can be judged
    // only once the curve is known.
    if (!point.setDomain(named)) return EORV_INV_ORV_MSG;
    switch (point.loadPoint()) {
        case 0: return 0;
        case 1: return EORV_MEM;
        default: return EORV_INV_ORV_MSG;
    }
}

// The IV of a content-encryption algorithm's parameters into `iv`:
// 0, or EORV_INV_ORV_MSG for a form the algorithm does not take.
int readContentIv(AlgorithmIdentifier &algorithm, int blockSize, std::vector<std::uint8_t> &iv) {
    if (!algorithm.parametersPresent) return EORV_INV_ORV_MSG;
    ASNoctstr octets;
    // A positive result means that an OCTET STRING was read and 0 that the parameters have another
    // form, which is accepted below for RC2 alone. A negative result is refused for every
    // algorithm.
    const int read = octets.readFromAny(algorithm.parameters);
    if (read > 0) {
        // The length must be exact: decryptSessionKey copies the whole vector into the message
        // context, relying on it being one block, at most 32 bytes.
        if (octets.length != blockSize) return EORV_INV_ORV_MSG;
        iv.assign(octets.valueData(), octets.valueData() + octets.length);
        return 0;
    }
    // RC2 in CBC mode may carry its IV inside a structure of its own instead of a bare OCTET
    // STRING, so it gets a second attempt.
    if (read != 0 || !(algorithm.algorithm == oids::rc2_cbc)) return EORV_INV_ORV_MSG;
    RC2CBCParameter rc2;
    if (rc2.readFromAny(algorithm.parameters) <= 0 || rc2.iv.length != blockSize) return EORV_INV_ORV_MSG;
    iv.assign(rc2.iv.valueData(), rc2.iv.valueData() + rc2.iv.length);
    return 0;
}

// A recipient test of the key manager.
bool isRecipient(KeyManager &keyManager, IssuerAndSerialNumber &id, bool lenient) {
    return keyManager.isDecryptionKeyAvailable(id.serialNumber, id.issuer, lenient);
}

// The key-manager result of a session-key decryption as an engine code.
int mapDecryptResult(int result) {
    // The results that a decryption may end with. kmEngineResult gives kNoEngineResult for a
    // result outside this table, which is then treated as a broken contract of the key manager and
    // not as a failed decryption. A new result of decryptSesKey has to be added here.
    constexpr int kDecryptResults[] = {EKM_BAD_PARAM,   EKM_BAD_STATE,     EKM_MEM,
                                       EKM_WRONG_PIN,   EKM_CRYPTO,        EKM_BAD_KEY,
                                       EKM_CRD_COM,     EKM_CRD_BLOCKED,   EKM_KEY_NOT_FOUND,
                                       EKM_DEC_PIN_NOT_PRES, EKM_CANCELLED};
    const int mapped = kmEngineResult(result, kDecryptResults);
    if (mapped != kNoEngineResult) return mapped;
    VIDID_UNIT_ASSERT_TEXT(false, "unexpected result of KeyManager::decryptSesKey");
    return EORV_INTERNAL_ERROR;
}

// The recipient of one RecipientInfo that the user's keys decrypt for: the
// issuer and serial number of the user's certificate (null when none) and,
// for key agreement, its entry.
struct RecipientMatch {
    // Points either into the RecipientInfo that was matched or at the object held by `named`, and
    // is not owned. The match must therefore not outlive the message's recipient list. Copying a
    // match keeps the pointer valid, since the copy shares the same `named` object.
    IssuerAndSerialNumber *id = nullptr;
    RecipientEncryptedKey *entry = nullptr;
    // Those of the user's certificate when the recipient names it by key identifier.
    std::shared_ptr<IssuerAndSerialNumber> named;
};

// With `lenient` false the key manager is asked for a strict match, with true for a looser one;
// the caller decides the order. A null id in the result means that the recipient is not the user,
// or is of a kind other than key transport and key agreement.
RecipientMatch matchRecipient(KeyManager &keyManager, RecipientInfo &recipient, bool lenient) {
    RecipientMatch match;
    switch (recipient.chosenIndex()) {
        case 0: {
            KeyTransRecipientInfo &ktri = recipient.ktri;
            SignedCertificate *own = keyManager.findDecryptionCertificate(ktri, lenient);
            if (!own) break;
            if (!ktri.useSubjectKeyIdentifier) {
                match.id = &ktri.rid;
                break;
            }
            // A recipient named by key identifier carries no issuer and serial number, yet
            // decryptSesKey is called with both. They are copied from the certificate that was
            // found, so that the caller can treat both forms alike.
            match.named = std::make_shared<IssuerAndSerialNumber>();
            match.named->issuer = own->tbsCertificate.issuer;
            match.named->serialNumber.copyFrom(own->tbsCertificate.serialNumber);
            match.id = match.named.get();
            break;
        }
        case 1:
            match.entry = SMIMEctx::findRecipientEncryptedKey(keyManager, recipient.kari, lenient);
            if (match.entry) match.id = &match.entry->rid.issuerAndSerialNumber;
            break;
        default: break;
    }
    return match;
}

// The identifier shown for a recipient in the report: its own, or for key
// agreement that of the matching entry, else of its first entry by name.
IssuerAndSerialNumber *shownIdentifier(KeyManager &keyManager, RecipientInfo &recipient) {
    // Null for a recipient named by key identifier: the report then shows its running number
    // without issuer and serial number.
    if (recipient.chosenIndex() == 0)
        return recipient.ktri.useSubjectKeyIdentifier ? nullptr : &recipient.ktri.rid;
    if (recipient.chosenIndex() != 1) return nullptr;
    if (RecipientEncryptedKey *entry = SMIMEctx::findRecipientEncryptedKey(keyManager, recipient.kari, false))
        return &entry->rid.issuerAndSerialNumber;
    // None of the entries is the user's, so the first one with an issuer and serial number stands
    // for the recipient. This affects the report only; the choice of the recipient to decrypt for
    // is made by matchRecipient.
    for (ListPosition pos = recipient.kari.recipientEncryptedKeys.GetHeadPosition(); pos;) {
        RecipientEncryptedKey *entry = recipient.kari.recipientEncryptedKeys.GetNext(pos);
        if (entry->rid.chosenIndex() == 0) return &entry->rid.issuerAndSerialNumber;
    }
    return nullptr;
}

// Wipes the bytes of every pair before they are freed.
struct WipedPairs {
    std::vector<std::vector<std::uint8_t>> buffers;
    ~WipedPairs() {
        for (std::vector<std::uint8_t> &bytes : buffers)
            if (!bytes.empty()) laSecureZero(bytes.data(), bytes.size());
    }
    // The returned pointer stays valid when `buffers` grows, because moving a vector hands over
    // its heap block without changing the address. It ends with this object, and the kept vectors
    // must not be resized in between.
    const std::uint8_t *keep(std::vector<std::uint8_t> bytes) {
        buffers.push_back(std::move(bytes));
        return buffers.back().data();
    }
};

}  // namespace

MsgProcessCtx *SMIMEctx::encryptionMsgCtx() {
    // When a CMS message is both signed and encrypted, the encryption belongs to the second stage;
    // in the other cases, such as encryption alone, the first stage's context is used.
    return cmsMode && (mode & MSG_SIGN) && (mode & MSG_ENCRYPT) ? &stage2.msgCtx : &stage1.msgCtx;
}

// Makes sure there is a session key, looks up the recipients' certificate paths, fills in the
// content algorithm with its IV and adds one RecipientInfo per usable certificate. With the device
// the IV and encrypted keys are placeholders, and deviceRecipients is left behind for
// finishDeviceEncryption. Returns 0, or an engine code after an error entry in the report.
int SMIMEctx::encryptSessionKey(const char *recipients, std::size_t recipientsLength, EnvelopedData &envelopedData) {
    VIDID_UNIT_ASSERT(orvCtx != nullptr);
    ORVctx *ctx = orvCtx;
    KeyManager &keyManager = ctx->keyManager;
    const bool tirva = onTirva(ctx);
    MsgProcessCtx *mctx = encryptionMsgCtx();
    auto paths = std::make_unique<CertificatePathList>();

    // A key already set in the context is kept, so the recipients added here get the same key that
    // was set before the call.
    if (!mctx->sessionKeySet) {
        // The key manager keys only an encrypting state.
        mctx->processMode |= MSG_ENCRYPT;
        if (const int generated = keyManager.generateSesKey(mctx, ctx->cfgManager.cfgFile().getEnumOption(tirva));
            generated != EKM_OK) {
            constexpr int kGenerateResults[] = {EKM_BAD_PARAM, EKM_BAD_STATE, EKM_DEVICE, EKM_RBG_NOT_INITED};
            const int mapped = kmEngineResult(generated, kGenerateResults);
            VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of KeyManager::generateSesKey");
            return refused(ctx, mapped);
        }
    }

    // Codes up to 10 do not stop the work; finishDevicePlaceholders uses the same limit. A null
    // `recipients` is passed on with length 0, whatever length the caller gave.
    if (const int found = findRecipients(*paths, reinterpret_cast<const std::uint8_t *>(recipients),
                                         recipients ? recipientsLength : 0, ctx);
        found > 10) {
        ctx->report.entry(ReportEntryTag::error()) << orvErrorText(ctx, found);
        return found;
    }

    envelopedData.version.setUint64(mctx->typeOfKey == kKeyAgreement ? 2 : 0);
    EncryptedContentInfo &content = envelopedData.encryptedContentInfo;
    content.contentType = oids::id_data;
    const int blockSize = blockSizeOf(mctx->bcAlgo);
    // This must precede iv.setValue below, which copies the first block of the context's IV into
    // the message. finishDevicePlaceholders later searches for exactly those bytes. The copy fills
    // the whole iv field, so that field must not become larger than the constant.
    if (tirva) std::memcpy(mctx->iv, kDeviceKeyingValue, sizeof mctx->iv);
    ASNoctstr iv;
    iv.setValue(mctx->iv, blockSize);
    VIDID_UNIT_ASSERT(content.contentEncryptionAlgorithm.set(tirva ? deviceContentAlgorithm(mctx->bcAlgo) : mctx->bcAlgo,
                                                        &iv));
    content.encryptedContentPresent = false;

    const std::int32_t kdfHash = ctx->cfgManager.getHashAlgo(false, true, false);
    // The device encrypts for the recipients written, in their order.
    auto written = std::make_unique<CertificatePathList>();
    for (ListPosition pos = paths->GetHeadPosition(); pos;) {
        CertificatePath *path = paths->GetNext(pos);
        // The head element is dereferenced below, so a path without certificates has to be passed
        // over first.
        if (path->GetCount() == 0) continue;
        // Counts the recipients already added and not the paths visited, so a skipped certificate
        // leaves no gap. If the second of three paths is skipped, the others get 1 and 2, which is
        // how finishDevicePlaceholders numbers them again.
        const int number = envelopedData.recipientInfos.GetCount() + 1;
        SignedCertificate &certificate = path->GetHead()->certificate;
        SubPubKeyInfo &keyInfo = certificate.tbsCertificate.subjectPublicKeyInfo;
        const ASNobjectId &keyAlgorithm = keyInfo.algorithm.algorithm;
        const bool ec = keyAlgorithm == oids::id_ecPublicKey;
        // One unsuitable certificate costs a warning and not the message. If no certificate
        // remains, the check after the loop refuses.
        if (!ec && !(keyAlgorithm == oids::rsaEncryption) && !(keyAlgorithm == oids::id_ea_rsa)) {
            ctx->report.entry(ReportEntryTag::warning())
                << "SMIMEctx::encryptSessionKey: wykryto próbę szyfrowania za pomocą klucza innego niż RSA. "
                   "Certyfikat pominięty";
            continue;
        }
        const bool purpose = hasMakerKeyPurpose(certificate);
        if (ec) {
            mctx->typeOfKey = kKeyAgreement;
            mctx->ecRecipientKey.copyFrom(keyInfo.subjectPublicKey);
        } else {
            mctx->typeOfKey = kKeyTransport;
            mctx->rsaRecipientKey.assign(keyInfo.rsaKey);
        }

        SesKeyData data;
        if (tirva) {
            // An EC key counts as length 0 and so is refused on the device. The paths kept in
            // `written` therefore have RSA keys, which finishDevicePlaceholders relies on when it
            // reads their modulus.
            const std::int32_t modulus = ec ? 0 : keyInfo.rsaKey.modulus.significantLength();
            if (modulus < kMinDeviceModulus) {
                ctx->report.entry(ReportEntryTag::error())
                    << "SMIMEctx::encryptSessionKey: aby zaszyfrować klucz publiczny musi mieć co najmniej 50 bajtów "
                       "długości";
                return EORV_PUBKEY;
            }
            // An RSA-encrypted key is as long as the modulus, for example 256 bytes for 2048 bits.
            // Reserving that length now lets the real key be put in later without moving anything
            // or changing an ASN.1 length.
            data.encryptedKey = deviceKeyPlaceholder(number, static_cast<std::size_t>(modulus));
        } else {
            if (ec) {
                try {
                    makeSharedInfoForContentAlgorithm(data.sharedInfo, oids::id_aes256_CBC, kdfHash);
                } catch (const std::invalid_argument &) {
                    return refused(ctx, EORV_API_INV_PAR);
                }
                // The session key is wrapped with AES-256 whatever the content algorithm is. The
                // same wrap is named in the RecipientInfo below, and the two must agree, since
                // decryptSessionKey takes the wrap algorithm from there.
                data.bcAlgo = oids::id_aes256_wrap;
                data.hashAlgo = kdfHash;
                data.kdfKind = kKdfX963;
                // Type 2 is the named-curve form, the one in which namedCurve holds a value to
                // pass on; for another form keyCurve keeps its initial state.
                if (keyInfo.ecParameters.getParametersType() == 2) data.keyCurve = keyInfo.ecParameters.namedCurve;
            }
            int encrypted = EKM_OK;
            try {
                encrypted = keyManager.encryptSesKey(mctx, nullptr, 0, purpose, data);
            } catch (const VididException &) {
                // Stands before the broader handler so that this exception goes on to the caller
                // and is not reported as an unsuitable public key.
                throw;
            } catch (const std::runtime_error &e) {
                // A key agreement the user's own keys cannot make.
                ctx->report.entry(ReportEntryTag::error()) << std::string("SMIMEctx::encryptSessionKey: ") + e.what();
                return EORV_PUBKEY;
            }
            // A public key that does not serve, whichever way it failed: the
            // cipher's own failure too, which the table gives as EORV_RSA.
            if (encrypted == EKM_CRYPTO) return refused(ctx, EORV_PUBKEY);
            if (encrypted != EKM_OK) {
                constexpr int kEncryptResults[] = {EKM_KEY_AGREEMENT, EKM_DEVICE, EKM_CRD_COM};
                const int mapped = kmEngineResult(encrypted, kEncryptResults);
                VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of KeyManager::encryptSesKey");
                return refused(ctx, mapped);
            }
        }

        auto recipient = std::make_unique<RecipientInfo>();
        if (ec) {
            // Null for a digest outside 2 to 5, for instance 1: no scheme identifier could be
            // written for it, so the message is refused.
            const ASNobjectId *scheme = kdfSchemeOf(kdfHash);
            if (!scheme) return refused(ctx, EORV_API_INV_PAR);
            recipient->setChosen(&recipient->kari);
            KeyAgreeRecipientInfo &kari = recipient->kari;
            kari.version.setUint64(3);
            OriginatorIdentifierOrKey &originator = kari.originator.inner;
            originator.setChosen(&originator.originatorKey);
            VIDID_UNIT_ASSERT(originator.originatorKey.algorithm.set(oids::id_ecPublicKey, nullptr));
            if (!data.originatorKey.empty()) {
                // The key manager returned the encoded public key of the agreement's sending side;
                // the reader needs it to compute the same shared secret.
                VIDID_UNIT_ASSERT(originator.originatorKey.publicKey.readFrom(data.originatorKey, 0) > 0);
            } else {
                // The agreement used the user's own key: its certificate's point.
                SignedCertificate *own = keyManager.encCert ? keyManager.encCert.get() : keyManager.sgnCert.get();
                VIDID_UNIT_ASSERT(own != nullptr);
                originator.originatorKey.publicKey.copyFrom(own->tbsCertificate.subjectPublicKeyInfo.subjectPublicKey);
            }
            AlgorithmIdentifier wrap(0x30);
            ASNnull null;
            VIDID_UNIT_ASSERT(wrap.set(oids::id_aes256_wrap, &null));
            // The wrap algorithm travels as the parameter of the key derivation scheme.
            // decryptSessionKey reads it back from the same place.
            VIDID_UNIT_ASSERT(kari.keyEncryptionAlgorithm.set(*scheme, &wrap));
            auto entry = new RecipientEncryptedKey();
            kari.recipientEncryptedKeys.AddTail(entry);
            // The issuer and serial number form is the one findRecipientEncryptedKey compares, so
            // an entry written here can be matched when the message is read.
            entry->rid.setChosen(&entry->rid.issuerAndSerialNumber);
            entry->rid.issuerAndSerialNumber.issuer = certificate.tbsCertificate.issuer;
            entry->rid.issuerAndSerialNumber.serialNumber.copyFrom(certificate.tbsCertificate.serialNumber);
            entry->encryptedKey.setValue(data.encryptedKey.data(), static_cast<int>(data.encryptedKey.size()));
        } else {
            KeyTransRecipientInfo &ktri = recipient->ktri;
            // In CMS, version 0 goes with a recipient named by issuer and serial number, as is
            // done here; naming it by key identifier would need another version.
            ktri.version.setUint64(0);
            ktri.rid.issuer = certificate.tbsCertificate.issuer;
            ktri.rid.serialNumber.copyFrom(certificate.tbsCertificate.serialNumber);
            ASNnull null;
            // The identifier written is rsaEncryption even when the certificate gives its key as
            // id_ea_rsa.
            VIDID_UNIT_ASSERT(ktri.keyEncryptionAlgorithm.set(oids::rsaEncryption, &null));
            ktri.encryptedKey.setValue(data.encryptedKey.data(), static_cast<int>(data.encryptedKey.size()));
        }
        // The list takes the recipient over only when addItem returns 1. Until the release below
        // the unique_ptr remains the owner, so that a refusal here or earlier in the loop frees
        // it.
        if (envelopedData.recipientInfos.addItem(recipient.get()) != 1) return refused(ctx, EORV_MEM);
        recipient.release();
        // Copied because `paths` ends with this method, while finishDeviceEncryption needs the
        // certificates later. The copy is made after the RecipientInfo was added, so both lists
        // have the same order and count.
        if (tirva) {
            auto kept = std::make_unique<CertificatePath>();
            kept->copyFrom(*path);
            written->AddTail(kept.release());
        }
    }

    // Covers an empty search result as well as the case that every path was empty or skipped.
    if (envelopedData.recipientInfos.GetCount() == 0) return refused(ctx, EORV_CANT_FIND_DN);
    if (tirva) deviceRecipients = std::move(written);

    // Outside CMS mode, encapsulated content is placed in the structure here. Empty content is
    // passed as a null pointer with length 0 and is still marked as present.
    if (!cmsMode && (mode & MSG_ENCRYPT) && (mode & MSG_ENCAPS)) {
        const std::int32_t length = contentCopy.GetSize();
        content.encryptedContent.setValue(length > 0 ? contentCopy.GetPointer(0) : nullptr, length);
        content.encryptedContentPresent = true;
    }
    return 0;
}

// Lets the device encrypt the session key for each recipient kept by encryptSessionKey, which must
// have succeeded before. The results are appended to deviceKeys in the order of deviceRecipients,
// and finishDevicePlaceholders pairs the two lists by position. Stops at the first failure.
int SMIMEctx::finishDeviceEncryption() {
    VIDID_UNIT_ASSERT(deviceRecipients != nullptr);
    VIDID_UNIT_ASSERT(onTirva(orvCtx));
    KeyManager &keyManager = orvCtx->keyManager;
    MsgProcessCtx *mctx = primaryMsgCtx();
    for (ListPosition pos = deviceRecipients->GetHeadPosition(); pos;) {
        CertificatePath *path = deviceRecipients->GetNext(pos);
        // The path is verified within the device's running sequence before the key is encrypted
        // for it, so both calls have to stay together in each turn of the loop.
        switch (orvCtx->certManager.verifyPathOnTirva(mctx->tirvaSeqId, *path)) {
            case 0: break;
            case 1: return refused(orvCtx, EORV_MEM);
            case 9: return refused(orvCtx, EORV_TRV);
            case 44:
                orvCtx->report.entry(ReportEntryTag::error()) << orvErrorText(orvCtx, EORV_KEYLEN_NOT_TIRVAS);
                return EORV_KEYLEN_NOT_TIRVAS;
            default: VIDID_UNIT_ASSERT_TEXT(false, "unexpected result of CertificateManager::verifyPathOnTirva");
        }
        SesKeyData data;
        if (const int encrypted = keyManager.encryptSesKey(mctx, nullptr, 0, true, data); encrypted != EKM_OK) {
            if (encrypted == EKM_CRYPTO) return refused(orvCtx, EORV_PUBKEY);
            constexpr int kDeviceEncryptResults[] = {EKM_DEVICE};
            const int mapped = kmEngineResult(encrypted, kDeviceEncryptResults);
            VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of KeyManager::encryptSesKey");
            return refused(orvCtx, mapped);
        }
        auto key = std::make_unique<ASNoctstr>();
        key->setValue(data.encryptedKey.data(), static_cast<int>(data.encryptedKey.size()));
        deviceKeys.AddTail(key.release());
    }
    // The sequence is ended after the last recipient, because each verification above still uses
    // its identifier.
    const int ended = keyManager.endTrvSequence(&mctx->tirvaSeqId);
    if (ended == EKM_OK) return 0;
    constexpr int kEndResults[] = {EKM_DEVICE};
    const int mapped = kmEngineResult(ended, kEndResults);
    VIDID_UNIT_ASSERT_TEXT(mapped != kNoEngineResult, "unexpected result of KeyManager::endTrvSequence");
    return refused(orvCtx, mapped);
}

// Runs after the message has been written, when the stage's start and end positions are known. It
// obtains the real encrypted keys, pairs them and the real IV with the placeholders and overwrites
// these in `out`. The layout of the output does not change, since both sides of a pair have the
// same length.
int SMIMEctx::finishDevicePlaceholders(GenericFile *out) {
    if (const int finished = finishDeviceEncryption(); finished > 10) return finished;
    MsgProcessCtx *mctx = primaryMsgCtx();
    const int blockSize = blockSizeOf(mctx->bcAlgo);
    // The device may have given an IV of its own.
    const std::uint8_t *realIv = mctx->tirvaBuffer ? mctx->tirvaBuffer->pass().iv : mctx->iv;
    // Owns the bytes of both sides. The entries hold bare pointers into it, so it has to live
    // until the replacement is finished.
    WipedPairs bytes;
    std::vector<PlaceholderReplacement> entries;
    PlaceholderReplacement ivPair;
    // Must be the same leading part of the text that encryptSessionKey wrote as the IV. With a
    // block size of 16 it is "Orvalis:TirvaIV*".
    ivPair.placeholder = bytes.keep(std::vector<std::uint8_t>(kDeviceKeyingValue, kDeviceKeyingValue + blockSize));
    ivPair.replacement = bytes.keep(std::vector<std::uint8_t>(realIv, realIv + blockSize));
    ivPair.length = blockSize;
    entries.push_back(ivPair);
    int number = 0;
    // Moves in step with the list of keys: the first key belongs to the first recipient, and so
    // on. The assertion in the loop stops if there are more keys than recipients.
    ListPosition recipient = deviceRecipients->GetHeadPosition();
    for (ListPosition pos = deviceKeys.GetHeadPosition(); pos;) {
        ASNoctstr *key = deviceKeys.GetNext(pos);
        VIDID_UNIT_ASSERT(recipient != nullptr);
        // The placeholder was written as long as the recipient's modulus.
        const std::int32_t written = deviceRecipients->GetNext(recipient)
                                         ->GetHead()
                                         ->certificate.tbsCertificate.subjectPublicKeyInfo.rsaKey.modulus
                                         .significantLength();
        // The replacement is copied over the placeholder in place. A shorter or longer key would
        // leave marker bytes behind or overwrite what follows, and would contradict the length
        // already encoded.
        VIDID_UNIT_ASSERT_TEXT(key->length == written, "the device's key is as long as its placeholder");
        PlaceholderReplacement pair;
        pair.placeholder = bytes.keep(deviceKeyPlaceholder(++number, static_cast<std::size_t>(written)));
        pair.replacement = bytes.keep(std::vector<std::uint8_t>(key->valueData(), key->valueData() + key->length));
        pair.length = key->length;
        entries.push_back(pair);
    }
    // Limits the search to the output of the stage that encrypted: the second when the message is
    // also signed, otherwise the first.
    ProtMsgPipe &stage = (mode & MSG_SIGN) ? stage2 : stage1;
    const bool bRet = replacePlaceholdersInOutput(out, entries, static_cast<std::int32_t>(stage.startPos),
                                                  static_cast<std::int32_t>(stage.endPos), base64Output);
    // A placeholder not found, or a failed read or write, is treated as an internal error and not
    // as a refusal: the output would still contain placeholder text where a recipient expects a
    // key or the IV.
    VIDID_UNIT_ASSERT(bRet);
    return 0;
}

// Returns the first entry that the key manager recognises, or null. Entries named by key
// identifier are passed over. The pointer leads into the list of `kari` and is valid as long as
// that list.
RecipientEncryptedKey *SMIMEctx::findRecipientEncryptedKey(KeyManager &keyManager, KeyAgreeRecipientInfo &kari,
                                                           bool lenient) {
    for (ListPosition pos = kari.recipientEncryptedKeys.GetHeadPosition(); pos;) {
        RecipientEncryptedKey *entry = kari.recipientEncryptedKeys.GetNext(pos);
        if (entry->rid.chosenIndex() == 0 && isRecipient(keyManager, entry->rid.issuerAndSerialNumber, lenient))
            return entry;
    }
    return nullptr;
}

// Checks the content algorithm and its IV, lists the recipients in the report, chooses the one
// that the user's keys fit and has the key manager decrypt the session key into the primary
// context. For key agreement the other side's public key is checked and handed over first. Returns
// 0 or an engine code.
int SMIMEctx::decryptSessionKey(EncryptedContentInfo &encryptedContentInfo) {
    VIDID_UNIT_ASSERT(orvCtx != nullptr);
    ORVctx *ctx = orvCtx;
    KeyManager &keyManager = ctx->keyManager;
    const bool tirva = onTirva(ctx);
    const ASNobjectId &algorithm = encryptedContentInfo.contentEncryptionAlgorithm.algorithm;
    int blockSize = 0;
    if (!bcOidToParameters(algorithm, &blockSize, nullptr, nullptr, nullptr, nullptr) ||
        (algorithm == oids::orvalisZede1 && !tirva) || blockSize <= 0 || blockSize > 32)
        return refused(ctx, EORV_SYMALG);
    std::vector<std::uint8_t> iv;
    if (const int read = readContentIv(encryptedContentInfo.contentEncryptionAlgorithm, blockSize, iv); read != 0)
        return refused(ctx, read);
    MsgProcessCtx *mctx = primaryMsgCtx();
    std::memcpy(mctx->iv, iv.data(), iv.size());

    ctx->report << "Poszukiwanie zaszyfrowanego klucza sesyjnego";
    ASNsetList<RecipientInfo> *recipients = encryptedContentInfo.recipientInfos;
    // The list is only borrowed through this pointer, so the caller must have linked it to the
    // content info before the call.
    VIDID_UNIT_ASSERT(recipients != nullptr);
    int number = 0;
    for (ListPosition pos = recipients->GetHeadPosition(); pos;) {
        RecipientInfo *recipient = recipients->GetNext(pos);
        ReportDocument shown(&ctx->report, "Certyfikat adresata");
        ctx->report << ++number;
        if (IssuerAndSerialNumber *id = shownIdentifier(keyManager, *recipient)) {
            ctx->report.openElement(ReportEntryTag("Wystawiony przez")) << id->issuer;
            ctx->report << "Numer seryjny: " << id->serialNumber;
        }
    }

    RecipientInfo *chosen = nullptr;
    RecipientMatch match;
    // The strict pass goes over the whole list before the lenient one begins. If the first
    // recipient fits only leniently and the third strictly, the third is chosen.
    for (const bool lenient : {false, true}) {
        for (ListPosition pos = recipients->GetHeadPosition(); pos && !chosen;) {
            RecipientInfo *recipient = recipients->GetNext(pos);
            // Overwritten for every recipient tried. The inner loop ends as soon as `chosen` is
            // set, so that `match` still belongs to it.
            match = matchRecipient(keyManager, *recipient, lenient);
            if (match.id) chosen = recipient;
        }
        if (chosen) break;
    }
    if (!chosen) {
        ctx->report.entry(ReportEntryTag::error())
            << "Żaden z adresatów wiadomości nie odpowiada aktualnemu certyfikatowi użytkownika";
        return EORV_NOTADDR;
    }
    ctx->report << "Certyfikat adresata odpowiada aktualnemu certyfikatowi użytkownika";
    keyAgreement = chosen->chosenIndex() == 1;
    // For key agreement the entry cannot be null here, because matchRecipient sets the id only
    // together with an entry.
    ASNoctstr &encryptedKey = keyAgreement ? match.entry->encryptedKey : chosen->ktri.encryptedKey;
    if (tirva && static_cast<std::size_t>(encryptedKey.length) > kMaxDeviceEncryptedKey) {
        ctx->report.entry(ReportEntryTag::error())
            << "Zbyt długi klucz sesyjny(" + std::to_string(encryptedKey.length) +
                   "). Urządzenie nie wspiera kluczy sesyjnych o takiej długości";
        return EORV_INV_ORV_MSG;
    }

    SesKeyData data;
    data.encryptedKey.assign(encryptedKey.valueData(), encryptedKey.valueData() + encryptedKey.length);
    // Right for key transport, where the encrypted key is the content key itself. For key
    // agreement it is replaced below by the wrap algorithm.
    data.bcAlgo = algorithm;
    mctx->typeOfKey = keyAgreement ? kKeyAgreement : kKeyTransport;
    if (keyAgreement) {
        KeyAgreeRecipientInfo &kari = chosen->kari;
        OriginatorIdentifierOrKey &originator = kari.originator.inner;
        // Alternative 2 is the originator's public key itself, the form encryptSessionKey writes.
        // The other forms merely name a certificate and give no point to agree with.
        if (originator.chosenIndex() != 2 || !(originator.originatorKey.algorithm.algorithm == oids::id_ecPublicKey))
            return refused(ctx, EORV_INV_ORV_MSG);
        // The originator's point must lie on the curve of the user's key.
        SignedCertificate *own = keyManager.findDecryptionCertificate(match.id->serialNumber, match.id->issuer, false);
        VIDID_UNIT_ASSERT(own != nullptr);
        ECDomainParameters &ownParameters = own->tbsCertificate.subjectPublicKeyInfo.ecParameters;
        // The point is checked against a curve given by its identifier, so the user's certificate
        // has to hold an EC key with a named curve.
        if (!own->tbsCertificate.subjectPublicKeyInfo.isEC() || ownParameters.getParametersType() != 2)
            return refused(ctx, EORV_INV_ORV_MSG);
        // Comes before the key is given to the key manager, so that a point at infinity or off the
        // user's curve does not reach the agreement with the private key.
        if (const int checked = checkOriginatorPoint(originator.originatorKey.publicKey, ownParameters.namedCurve);
            checked != 0)
            return refused(ctx, checked);
        auto peer = std::make_shared<ECPublicKey>();
        peer->copyFrom(originator.originatorKey.publicKey);
        // The peer's key travels through the key manager's own state and not in `data`, so it has
        // to be set before decryptSesKey is called.
        keyManager.peerEcPublicKey = peer;

        data.hashAlgo = kdfHashOf(kari.keyEncryptionAlgorithm.algorithm);
        if (data.hashAlgo == 0) return refused(ctx, EORV_API_INV_PAR);
        data.kdfKind = kKdfX963;
        auto shared = std::make_shared<SharedInfo>();
        // The scheme's parameters must hold the key wrap algorithm. If they are absent, unreadable
        // or name a wrap that SharedInfo does not take, the message is refused, as the derivation
        // input could not be built.
        if (shared->keyInfo.readFromAny(kari.keyEncryptionAlgorithm.parameters) <= 0 ||
            !shared->setKeyWrapAlgorithm(shared->keyInfo))
            return refused(ctx, EORV_API_INV_PAR);
        data.bcAlgo = shared->keyInfo.algorithm;
        data.sharedInfo = shared;
    }

    const int result = keyManager.decryptSesKey(match.id->issuer, match.id->serialNumber, mctx, data);
    if (result != EKM_OK) {
        ctx->report.entry(ReportEntryTag::error()) << "Odszyfrowanie klucza sesyjnego nie powiodło się";
        // For some failures the remembered PIN is dropped, so that it is not used again at the
        // next attempt.
        if (kmResultClearsPinCache(result)) ctx->clearPinCache();
        return mapDecryptResult(result);
    }
    // A key agreement leaves the content algorithm to the caller.
    mctx->bcAlgo = algorithm;
    ctx->report << "Klucz sesyjny został poprawnie odszyfrowany";
    return 0;
}

// Gives the offset of the first occurrence counted from the start of the stream, or -1 when there
// is none or the pattern is null or empty. The search covers the whole stream wherever it stands,
// and the caller's position is restored before returning.
std::int64_t SMIMEctx::findInStream(GenericFile &stream, const std::uint8_t *pattern, std::int64_t length) {
    if (length <= 0 || !pattern) return -1;
    const std::int32_t saved = stream.Tell();
    const std::int64_t outLen = stream.GetSize();
    std::vector<std::uint8_t> compare(static_cast<std::size_t>(length));
    std::uint8_t block[kSearchBlock];
    std::int64_t found = -1;
    bool done = false;
    for (std::int64_t position = 0; position < outLen && !done;) {
        // Needed in every turn, because comparing a candidate moves the stream away from the end
        // of the block.
        stream.Seek(static_cast<std::int32_t>(position));
        std::int32_t rd = 0;
        const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(kSearchBlock, outLen - position));
        if (stream.Read(want, block, &rd) != 0) rd = 0;
        VIDID_UNIT_ASSERT(!(rd == 0 && position != outLen - 1));
        if (rd <= 0) break;
        // The block serves to find the first byte; the full pattern is then read again from the
        // stream. A match may thus cross a block boundary: a 20-byte pattern at 1020 is noticed in
        // the block 0 to 1023 and compared with bytes 1020 to 1039. That is why the blocks need no
        // overlap.
        for (std::int32_t i = 0; i < rd && !done; ++i) {
            if (block[i] != pattern[0]) continue;
            const std::int64_t candidate = position + i;
            // Too few bytes are left for the pattern, and later candidates would have fewer still,
            // so the search ends. With 100 bytes and a pattern of 20, offset 80 is the last
            // possible one.
            if (outLen - candidate < length) {
                done = true;
                break;
            }
            std::int32_t got = 0;
            stream.Seek(static_cast<std::int32_t>(candidate));
            if (stream.Read(static_cast<std::int32_t>(length), compare.data(), &got) == 0 && got == length &&
                std::memcmp(compare.data(), pattern, static_cast<std::size_t>(length)) == 0) {
                found = candidate;
                done = true;
            }
        }
        position += rd;
    }
    laSecureZero(compare.data(), compare.size());
    stream.Seek(saved);
    return found;
}
