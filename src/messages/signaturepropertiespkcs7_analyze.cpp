// analyze(): algorithms, signer, signed attributes and form of a SignerInfo.

#include <array>
#include <string>

#include "libasn/asnoids.h"
#include "libcms/ess.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libutils/src/memfile.h"
#include "libx509/rsapssparams.h"
#include "libx509/sigalg.h"
#include "libx509/x509time.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/languagetexts.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/smimectx.h"
#include "src/misc/messagedigests.h"

namespace {

// Reads one SignerInfo into the properties object: digest and signature algorithms, the digests to
// check against, the signer's identity and the signed attributes. Control runs straight down
// analyze(), which stops at the first failure and otherwise ends in analyzeUnsignedAttributes(),
// except for a signature without signed attributes. The form records how far the analysis got:
// SIGF_INVALID while the algorithms are checked, then SIGF_SIMPLE, then SIGF_BES once a signing
// certificate attribute has been accepted. The helpers above analyze() hold no state; they map
// identifiers to codes and copy decoded values out.
const LanguageTexts kUnknownDigest = {
    "Nieznany algorytm skrótu:", "Unknown digest algorithm:", "Невідомий хеш-алгоритм (Unknown digest algorithm):",
    "Неизвестный хеш-алгоритм (Unknown digest algorithm):"};
// Every text table here runs Polish, English, Ukrainian, Russian, and a new table has to keep that
// order.
const LanguageTexts kUnknownSignature = {"Nieznany algorytm podpisu:", "Unknown signature algorithm:",
                                         "Невідомий алгоритм підпису (Unknown signature algorithm):",
                                         "Неизвестный алгоритм подписи (Unknown signature algorithm):"};
const LanguageTexts kBadPssParameters = {"Niepoprawne parametry algorytmu RSA-PSS", "Invalid RSA-PSS parameters",
                                         "Неправильні параметри алгоритму RSA-PSS (Invalid RSA-PSS parameters)",
                                         "Неверные параметры алгоритма RSA-PSS (Invalid RSA-PSS parameters)"};
const LanguageTexts kPssDigestMismatch = {
    "Niezgodny algorytm skrótu dla algorytmu RSA-PSS", "RSA-PSS hash algo mismatch",
    "Несумісний хеш-алгоритм для алгоритму RSA-PSS (RSA-PSS hash algo mismatch)",
    "Несовместимый алгоритм хеширования для алгоритма RSA-PSS (RSA-PSS hash algo mismatch)"};
const LanguageTexts kBadMessageDigest = {
    "Błędny format atrybutu podpisanego 'MessageDigest'", "Invalid attribute format 'MessageDigest'",
    "Неправильний формат підписаного атрибута (Invalid attribute format) 'MessageDigest'",
    "Неверный формат подписанного атрибута (Invalid attribute format) 'MessageDigest'"};
const LanguageTexts kBadSigningCertificate = {
    "Błędny format atrybutu 'SigningCertificate'", "Invalid attribute format 'SigningCertificate'",
    "Неправильний формат атрибута (Invalid attribute format) 'SigningCertificate'",
    "Неверный формат атрибута (Invalid attribute format) 'SigningCertificate'"};
const LanguageTexts kNoSigningCertificate = {
    "Brak atrybutu podpisanego 'SigningCertificate'", "No 'SigningCertificate' attribute",
    "Немає підписаного атрибута 'SigningCertificate' (No 'SigningCertificate' attribute)",
    "Нет подписанного атрибута 'SigningCertificate' (No 'SigningCertificate' attribute)"};

// The engine's digest codes: 1 to 8 and 10 to 13.
bool engineDigest(const ASNobjectId &oid, int &code) {
    // The result goes through a local, so the caller's code is written only on success and keeps
    // its old value on failure.
    int digest = 0;
    if (!oidToDigestAndLen(oid, nullptr, &digest, nullptr)) return false;
    // A known identifier can still be refused: code 8 or 13 passes, 0, 9 and 14 do not.
    if (digest < 1 || digest > 13 || digest == 9) return false;
    code = digest;
    return true;
}

// Used for messages only; the text is appended directly after the colon of the unknown-algorithm
// texts.
std::string dotted(const ASNobjectId &oid) {
    std::string text;
    oid.toText(text);
    return text;
}

// Compares with each listed text in turn and stops at the first match; an empty list gives false.
bool oneOf(const ASNobjectId &oid, std::initializer_list<const char *> texts) {
    for (const char *text : texts)
        if (oid == text) return true;
    return false;
}

// The key algorithm of a signature identifier; -1 for an unknown one.
int keyAlgorithmOf(const ASNobjectId &oid) {
    // PSS has a key code of its own because its hash comes from the algorithm parameters, which
    // analyze() reads and checks separately.
    if (oid == "1.2.840.113549.1.1.10") return SIGKEY_RSASSA_PSS;
    // The hash part of a combined identifier is dropped here: 1.2.840.113549.1.1.11 (SHA-256 with
    // RSA) and the bare 1.2.840.113549.1.1.1 both give SIGKEY_RSA. analyze() finds the digest by
    // another route.
    if (oneOf(oid, {"1.2.840.113549.1.1.1", "2.5.8.1.1", "1.2.840.113549.1.1.4", "1.2.840.113549.1.1.5",
                    "1.2.840.113549.1.1.6", "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12",
                    "1.2.840.113549.1.1.13", "1.2.840.113549.1.1.14", "1.3.14.3.2.29", "2.16.840.1.101.3.4.3.13",
                    "2.16.840.1.101.3.4.3.14", "2.16.840.1.101.3.4.3.15", "2.16.840.1.101.3.4.3.16"}))
        return SIGKEY_RSA;
    if (oneOf(oid, {"1.2.840.10040.4.1", "1.2.840.10040.4.3", "1.3.36.8.5.1.2.2"})) return SIGKEY_DSA;
    if (oneOf(oid, {"1.2.840.10045.2.1", "1.2.840.10045.4.1", "1.2.840.10045.4.3.1", "1.2.840.10045.4.3.2",
                    "1.2.840.10045.4.3.3", "1.2.840.10045.4.3.4", "2.16.840.1.101.3.4.3.9",
                    "2.16.840.1.101.3.4.3.10", "2.16.840.1.101.3.4.3.11", "2.16.840.1.101.3.4.3.12"}))
        return SIGKEY_ECDSA;
    return -1;
}

// The signer's issuer from a certificate identifier's issuerSerial: exactly
// one GeneralName, a directory name.
bool issuerFromIssuerSerial(IssuerSerial &issuerSerial, IssuerAndSerialNumber &signerId) {
    if (issuerSerial.issuer.GetCount() != 1) return false;
    GeneralName *name = issuerSerial.issuer.GetHead();
    // Index 4 is directoryName in the GeneralName choice, the one alternative that holds an X.500
    // name comparable with a certificate issuer.
    if (!name || name->chosenIndex() != 4) return false;
    // The issuer is written before the serial number, so a false result may leave signerId half
    // changed; the caller ends the analysis in that case.
    if (signerId.issuer.assign(name->directoryName.inner.rdnSequence, 0) != 1) return false;
    return signerId.serialNumber.assign(issuerSerial.serialNumber, 0) == 1;
}

// The value octets of `value` into `out`; false when they are not held.
bool takeOctets(ASNoctstr &value, std::vector<std::uint8_t> &out) {
    // The octets are copied because the decoded attribute they come from is a local of analyze(),
    // while the target vector belongs to the signed attributes.
    const std::uint8_t *octets = value.valueData();
    if (!octets) return false;
    out.assign(octets, octets + value.length);
    return true;
}

// The claimed signing time: the one value of the attribute, a UTCTime or a
// GeneralizedTime, in UTC. Any other value leaves the time absent.
void takeSigningTime(Attribute &attribute, SignedAttributesPkcs7 &attributes) {
    if (attribute.attrValues.GetCount() != 1) return;
    ASNany &value = *attribute.attrValues.GetHead();
    // 23 and 24 are the ASN.1 universal tags of UTCTime and GeneralizedTime; the second is tried
    // only when the first does not decode.
    X509time time(23);
    if (time.decodeFromAny(value) != 1) {
        X509time generalized(24);
        if (generalized.decodeFromAny(value) != 1) return;
        time = generalized;
    }
    if (!time.isValid(false)) return;
    // The conversion has to come before the fields are copied, as setTime() receives no zone:
    // 14:00 at +02:00 is stored as 12:00.
    time.toUTC();
    attributes.signingTime.setTime(time.year, time.month, time.day, time.hour, time.minute, time.second);
    // The flag is set last, so each early return above leaves it untouched, and a bad signing time
    // is neither reported nor fatal.
    attributes.signingTimePresent = true;
}

}  // namespace

// Returns ORV_OK or an error code. Failed copies return EORV_MEM directly, without passing through
// analysisError(). The language affects only the messages that go through the fail helper.
int SignaturePropertiesPkcs7::analyze(int language) {
    // Reports the text with its suffix and hands back the result of analysisError(), so that a
    // check can report and leave in one return statement.
    const auto fail = [&](const LanguageTexts &texts, const std::string &suffix, int code) {
        return analysisError(std::string(inLanguage(texts, language)) + suffix, code);
    };
    SignerInfo &si = *signerInfo;

    // The digest named by the SignerInfo itself. It stays separate from digestAlgorithm, which
    // follows the signature algorithm and can differ from it.
    int d = 0;
    if (!engineDigest(si.digestAlgorithm.algorithm, d))
        return fail(kUnknownDigest, dotted(si.digestAlgorithm.algorithm), EORV_DIGALG);
    addDigestAlgorithm(d);

    const ASNobjectId &sigOid = si.signatureAlgorithm.algorithm;
    const int key = keyAlgorithmOf(sigOid);
    RsaPssParams pssParams;
    bool pssParamsRead = false;
    int implied = 0;
    // Absent parameters count as read and leave pssParams as constructed. Unreadable ones fall
    // back to d for now, so the digests below are still set up before the PSS check refuses the
    // signature.
    if (key == SIGKEY_RSASSA_PSS) {
        // The hash of the parameters; parameters that do not read are refused below.
        pssParamsRead = !si.signatureAlgorithm.parametersPresent ||
                        pssParams.readFromParameters(si.signatureAlgorithm.parameters) == 1;
        implied = pssParamsRead && pssParams.getHashId() > 0 ? pssParams.getHashId() : d;
    } else {
        // For the other algorithms the digest is looked up from the identifier; implied stays at 0
        // or below when none is found.
        getSignatureDigestAlgorithm(si.signatureAlgorithm, &implied, nullptr);
    }
    if (implied > 0) {
        digestAlgorithm = implied;
    } else if (oneOf(sigOid, {"1.2.840.113549.1.1.1", "2.5.8.1.1", "1.2.840.10040.4.1", "1.2.840.10045.2.1"})) {
        // A bare key identifier: the SignerInfo's digest.
        digestAlgorithm = d;
    } else {
        // An identifier that is neither bare nor tied to a digest ends here with the digest text.
        // The unknown-signature failure further down is therefore reached only by identifiers
        // whose digest is known but whose key algorithm is not.
        return fail(kUnknownDigest, dotted(sigOid), EORV_DIGALG);
    }

    // The digests come from one of three places: the message context, a list already set on this
    // object, or, when neither exists, a list computed here from data in memory.
    if (m_msgCtx) {
        // The state that verified: the second stage's behind a decryption or an S/MIME reader.
        MsgProcessCtx *state = m_msgCtx->activeMsgCtx();
        // Both pointers refer to lists inside the processing state, which must outlive their use
        // here. The second list is the one computeArchiveTimeStampInputs() later searches.
        digests = state ? &state->digests : nullptr;
        mdWithECIFromSmimeCtx = state ? &state->secondDigests() : nullptr;
    } else if (!digests && !ownDigests) {
        ownDigests = std::make_unique<MessageDigestCtxList>();
        // The context runs with d, since the SignerInfo's digestAlgorithm is the one CMS assigns
        // to the content digest.
        MessageDigestCtx *own = ownDigests->add(d);
        // A countersignature covers the signature value of its parent, not the message content, so
        // that value is hashed instead.
        if (isCounterSig) {
            if (!parentSignatureValue.empty())
                own->update(parentSignatureValue.data(), static_cast<unsigned int>(parentSignatureValue.size()));
        } else if (signedData && signedData->encapContentInfo.contentPresent) {
            MemFile content;
            if (signedData->encapContentInfo.content.inner.appendValueTo(content) != 1) return EORV_MEM;
            // Empty content feeds nothing, which leaves the context at the digest of zero octets.
            if (content.GetSize() > 0)
                own->update(content.GetPointer(0), static_cast<unsigned int>(content.GetSize()));
        }
    }

    // Set before the remaining algorithm checks, so every failure from here to the switch to
    // SIGF_SIMPLE leaves the form invalid.
    form = SIGF_INVALID;
    if (key < 0) return fail(kUnknownSignature, dotted(sigOid), EORV_INV_ORV_MSG);
    keyAlgorithm = key;
    signatureAlgorithm.assign(si.signatureAlgorithm, 0);

    // On this device type only RSA without PSS goes on; the other three key algorithms are
    // refused. Without a ctx the test is skipped.
    if (ctx && ctx->cfgManager.getDevType() == KDEV_TIRVA) {
        if (key == SIGKEY_RSASSA_PSS)
            return analysisError("Brak wsparcia dla weryfikacji RSA-PSS na urządzeniu Vardex Tirva", EORV_NOT_IMPL);
        if (key == SIGKEY_DSA)
            return analysisError("Brak wsparcia dla weryfikacji DSA na urządzeniu Vardex Tirva", EORV_NOT_IMPL);
        if (key == SIGKEY_ECDSA)
            return analysisError("Brak wsparcia dla weryfikacji ECDSA na urządzeniu Vardex Tirva", EORV_NOT_IMPL);
    }

    // A countersignature is exempt because it does not sign the message, and digestOptional lifts
    // the demand for callers that can do without a digest.
    if (!isCounterSig) {
        MessageDigestCtxList *inUse = digestsInUse();
        if ((!inUse || inUse->empty()) && !digestOptional)
            return analysisError("Brak obliczonego skrótu z podpisanej wiadomości", EORV_INV_ORV_MSG);
    }

    if (key == SIGKEY_RSASSA_PSS) {
        int mgfHash = 0;
        // pssParamsRead is tested first so that the getters are not consulted for parameters that
        // failed to decode. The trailer field must be 1, the one value the RSA-PSS standard
        // defines.
        if (!pssParamsRead || pssParams.getHashId() <= 0 || pssParams.getMgfHashId(&mgfHash) != 1 ||
            pssParams.getTrailerField() != 1)
            return fail(kBadPssParameters, "", EORV_INV_ORV_MSG);
        if (pssParams.getHashId() != digestAlgorithm) return fail(kPssDigestMismatch, "", EORV_INV_ORV_MSG);
    }

    // From here on a failure leaves the form at SIGF_SIMPLE or higher, no longer at SIGF_INVALID.
    form = SIGF_SIMPLE;
    SignedAttributesPkcs7 &attributes = *signedAttributes;
    if (!si.signedAttrsPresent) {
        attributes.signedAttributesPresent = false;
        // A subject key identifier can be turned into issuer and serial number only through a
        // signing certificate attribute, and that is a signed attribute, so there is nothing to
        // resolve it with here.
        if (si.useSubjectKeyIdentifier)
            return analysisError("Wskazanie certyfikatu do weryfikacji poprzez nieobsługiwany atrybut "
                                 "SubjectKeyIdentifier",
                                 EORV_INV_ORV_MSG);
        if (signerId.assign(si.issuerAndSerialNumber, 0) != 1) return EORV_MEM;
        // This path ends without analyzeUnsignedAttributes(), so timestamps and countersignatures
        // are not collected and the form stays SIGF_SIMPLE.
        return ORV_OK;
    }

    attributes.signedAttributesPresent = true;
    attributes.copyAttributes(si.signedAttrs);
    // With a subject key identifier, signerId waits for the issuerSerial of the signing
    // certificate attribute further down.
    if (!si.useSubjectKeyIdentifier && signerId.assign(si.issuerAndSerialNumber, 0) != 1) return EORV_MEM;

    Attribute *messageDigest = nullptr;
    Attribute *signingCertificate = nullptr;
    Attribute *signingCertificateV2 = nullptr;
    Attribute *signingTime = nullptr;
    // Gathers pointers into si.signedAttrs, so that list must not change while they are in use.
    // When a type occurs twice, the later one is kept.
    for (ListPosition pos = si.signedAttrs.GetHeadPosition(); pos;) {
        Attribute *a = si.signedAttrs.GetNext(pos);
        if (!a) continue;
        if (a->attrType == oids::messageDigest) messageDigest = a;
        else if (a->attrType == oids::id_aa_signingCertificate) signingCertificate = a;
        else if (a->attrType == oids::id_aa_signingCertificateV2) signingCertificateV2 = a;
        else if (a->attrType == oids::signingTime) signingTime = a;
    }
    if (signingTime) takeSigningTime(*signingTime, attributes);

    // The attribute is mandatory once signed attributes exist, and it must hold exactly one value
    // with at least one content octet.
    if (!messageDigest || messageDigest->attrValues.GetCount() != 1 ||
        !messageDigest->attrValues.GetHead() || messageDigest->attrValues.GetHead()->contentLen <= 0)
        return fail(kBadMessageDigest, "", EORV_INV_ORV_MSG);
    {
        ASNany &value = *messageDigest->attrValues.GetHead();
        const std::uint8_t *octets = value.contentData();
        if (!octets) return fail(kBadMessageDigest, "", EORV_INV_ORV_MSG);
        // The value is only stored; this method does not compare it with a computed digest.
        attributes.messageDigest.assign(octets, octets + value.contentLen);
    }

    // issuerSerial will point into v1 or v2, which is why both are declared outside the branch:
    // inside it they would be gone before the pointer is used at the end.
    IssuerSerial *issuerSerial = nullptr;
    SigningCertificate v1;
    SigningCertificateV2 v2;
    if (signingCertificate || signingCertificateV2) {
        // The first version of the attribute wins when both are present, and the second is then
        // not decoded at all.
        Attribute &attribute = signingCertificate ? *signingCertificate : *signingCertificateV2;
        ASNany *value = attribute.attrValues.IsEmpty() ? nullptr : attribute.attrValues.GetHead();
        if (!value) return fail(kBadSigningCertificate, "", EORV_INV_ORV_MSG);
        // Decoding has three outcomes: 1 is success, 0 is reported as lack of memory, and anything
        // else as a format error.
        const int decoded = signingCertificate ? v1.decodeFromAny(*value) : v2.decodeFromAny(*value);
        if (decoded == 0) return EORV_MEM;
        if (decoded != 1) return fail(kBadSigningCertificate, "", EORV_INV_ORV_MSG);
        if (signingCertificate) {
            ESSCertID *id = v1.certs.IsEmpty() ? nullptr : v1.certs.GetHead();
            // ESSCertID implies SHA-1, so its hash must be 20 octets long. Only the first
            // identifier in the list is read.
            if (!id || id->certHash.length != 20) return fail(kBadSigningCertificate, "", EORV_INV_ORV_MSG);
            if (!takeOctets(id->certHash, attributes.signingCertificateDigest))
                return fail(kBadSigningCertificate, "", EORV_INV_ORV_MSG);
            attributes.signingCertificateDigestAlgorithm = 1;
            if (id->issuerSerialPresent) issuerSerial = &id->issuerSerial;
        } else {
            ESSCertIDV2 *id = v2.certs.IsEmpty() ? nullptr : v2.certs.GetHead();
            int code = 0;
            int length = 0;
            // The order matters: engineDigest() fills code, digestToOidAndLen() turns it into the
            // expected length, and only then is the hash length compared. For SHA-256 the hash
            // must have 32 octets.
            if (!id || !engineDigest(id->hashAlgorithm.algorithm, code) ||
                !digestToOidAndLen(code, nullptr, &length, nullptr) || id->certHash.length != length)
                return fail(kBadSigningCertificate, "", EORV_INV_ORV_MSG);
            if (!takeOctets(id->certHash, attributes.signingCertificateDigest))
                return fail(kBadSigningCertificate, "", EORV_INV_ORV_MSG);
            attributes.signingCertificateDigestAlgorithm = code;
            if (id->issuerSerialPresent) issuerSerial = &id->issuerSerial;
        }
    } else {
        // Without a signing certificate attribute the signature stays SIGF_SIMPLE, unless the
        // caller demands the attribute; the unsigned attributes are still read and may raise the
        // form.
        if (requireSigningCertificate) return fail(kNoSigningCertificate, "", EORV_INV_ORV_MSG);
        return analyzeUnsignedAttributes(false);
    }

    // Only the subject key identifier case needs the attribute's issuerSerial. If the attribute
    // has none, signerId keeps its earlier value and the analysis goes on.
    if (si.useSubjectKeyIdentifier && issuerSerial && !issuerFromIssuerSerial(*issuerSerial, signerId))
        return fail(kBadSigningCertificate, "", EORV_INV_ORV_MSG);

    // Set before the call, because analyzeUnsignedAttributes() raises the form in place; setting
    // it afterwards would turn a SIGF_T result back into SIGF_BES.
    form = SIGF_BES;
    return analyzeUnsignedAttributes(false);
}
