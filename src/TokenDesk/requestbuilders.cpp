// PKCS#10 and card-verifiable requests.

#include "src/TokenDesk/requestbuilders.h"

#include <QFile>

#include <cerrno>

#include "labasic/lasecure.h"
#include "libasn/asnbool.h"
#include "libasn/asnobjid.h"
#include "libutils/src/regularfile.h"
#include "libx509/certreq.h"
#include "libx509/ecparams.h"
#include "libx509/rsapssparams.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/filefailure.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/testsignatures.h"

namespace {

constexpr CK_ULONG kMaxSignature = 1024;

// One DER element of `data`: its tag, its contents; false past the end.
struct Der {
    std::uint8_t tag = 0;
    const std::uint8_t *value = nullptr;
    std::size_t length = 0;
};
bool ReadDer(const std::uint8_t *&p, const std::uint8_t *end, Der &out) {
    if (end - p < 2) return false;
    out.tag = *p++;
    std::size_t length = *p++;
    if (length & 0x80) {
        const int count = static_cast<int>(length & 0x7F);
        if (count == 0 || count > 4 || end - p < count) return false;
        length = 0;
        for (int i = 0; i < count; ++i) length = (length << 8) | *p++;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    out.value = p;
    out.length = length;
    p += length;
    return true;
}
std::vector<std::uint8_t> Bytes(const Der &d) { return {d.value, d.value + d.length}; }
std::vector<std::uint8_t> Unsigned(const Der &d) {
    std::size_t skip = 0;
    while (skip + 1 < d.length && d.value[skip] == 0) ++skip;
    return {d.value + skip, d.value + d.length};
}
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> v, std::size_t width) {
    while (v.size() > width && v.front() == 0) v.erase(v.begin());
    if (v.size() < width) v.insert(v.begin(), width - v.size(), 0);
    return v;
}
std::vector<std::uint8_t> Ascii(const CString &text) {
    const std::string utf8 = ToUtf8String(text);
    return {utf8.begin(), utf8.end()};
}


// r || s as DER SEQUENCE { INTEGER r, INTEGER s }.
std::vector<std::uint8_t> DerSignature(const std::vector<std::uint8_t> &raw) {
    const std::size_t half = raw.size() / 2;
    std::vector<std::uint8_t> body;
    for (int part = 0; part < 2; ++part) {
        std::vector<std::uint8_t> v(raw.begin() + static_cast<long>(part * half),
                                    raw.begin() + static_cast<long>((part + 1) * half));
        while (v.size() > 1 && v.front() == 0) v.erase(v.begin());
        if (v.empty()) v.push_back(0);
        if (v.front() & 0x80) v.insert(v.begin(), 0);
        body.push_back(0x02);
        appendDerLength(body, v.size());
        body.insert(body.end(), v.begin(), v.end());
    }
    std::vector<std::uint8_t> out{0x30};
    appendDerLength(out, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

CK_RV SignBytes(int algorithm, const std::vector<std::uint8_t> &data, const RequestSigner &signer,
                std::vector<std::uint8_t> &signature) {
    const std::vector<std::uint8_t> digest = RequestDigest(algorithm, data.data(), data.size());
    if (digest.empty()) return CKR_MECHANISM_INVALID;
    return signer(algorithm, digest.data(), static_cast<CK_ULONG>(digest.size()), signature);
}

// The specified form of EC parameters over a prime field.
bool SpecifiedPrimeDomain(ECDomainParameters &parameters, ECSpecifiedDomain &domain) {
    const int form = parameters.getParametersType();
    if (form == 2) {
        if (!domain.setFromNamedCurve(parameters.namedCurve)) return false;
    } else if (form == 1) {
        domain.assign(parameters.specified);
    } else {
        return false;
    }
    return domain.fieldID.fieldType == "1.2.840.10045.1.1";
}

}  // namespace

bool IsPrimeFieldCurve(ECDomainParameters &parameters) {
    try {
        ECSpecifiedDomain domain(0x30);
        return SpecifiedPrimeDomain(parameters, domain);
    } catch (const std::exception &) {
        return false;
    }
}

RequestSigner CardKeySigner(PrvKey &key, RequestPinSource askPin) {
    return [&key, askPin](int algorithm, const std::uint8_t *digest, CK_ULONG length,
                          std::vector<std::uint8_t> &signature) {
        signature.assign(kMaxSignature, 0);
        CK_ULONG made = kMaxSignature;
        bool always = false;
        std::string pin;
        const bool withPin = askPin && key.keyObject->GetBool(CKA_ALWAYS_AUTHENTICATE, always) && always;
        if (withPin && !askPin(pin)) return static_cast<CK_RV>(CKR_FUNCTION_CANCELED);
        const CK_RV rv = key.SignOnCard(algorithm, digest, length, signature.data(), &made,
                                        withPin ? pin.c_str() : nullptr, static_cast<long>(pin.size()));
        laSecureWipe(pin);
        signature.resize(rv == CKR_OK && made <= kMaxSignature ? made : 0);
        return rv;
    };
}

RequestSigner FileKeySigner(PrivateKeyInfo &keyFile) {
    return [&keyFile](int algorithm, const std::uint8_t *digest, CK_ULONG length,
                      std::vector<std::uint8_t> &signature) {
        signature.assign(kMaxSignature, 0);
        CK_ULONG made = kMaxSignature;
        const CK_RV rv = SignWithKeyFile(keyFile, algorithm, digest, length, signature.data(), &made);
        signature.resize(rv == CKR_OK && made <= kMaxSignature ? made : 0);
        return rv;
    };
}

std::vector<std::uint8_t> RequestDigest(int algorithm, const std::uint8_t *data, std::size_t length) {
    const int hashId = GetLibraryHashId(GetSignatureAlgorithmHashId(algorithm));
    if (hashId == 0) return {};
    std::unique_ptr<LaHash> hash = ASNobject::createHash(hashId);
    hash->init();
    hash->step(data, static_cast<unsigned int>(length));
    hash->finish();
    std::vector<std::uint8_t> out(hash->getHashOctets());
    hash->getHash(static_cast<unsigned int>(out.size()), out.data());
    return out;
}

CK_RV BuildPkcs10Request(DistinguishedName &subject, SubPubKeyInfo &key, bool withKeyUsage, std::uint32_t keyUsageBits,
                         int algorithm, const RequestSigner &signer, std::vector<std::uint8_t> &out) {
    const SignatureAlgorithmEntry *entry = FindSignatureAlgorithm(algorithm);
    if (entry == nullptr) return CKR_MECHANISM_INVALID;
    try {
        CertificationRequest request;
        request.info.subject = subject;
        request.info.subjectPKInfo.assign(key);
        if (withKeyUsage) {
            ASNbitstr bits;
            bits.setFromUint(keyUsageBits);
            std::vector<std::uint8_t> value;
            if (bits.encode(value) <= 0 ||
                !request.info.addExtension(ASNobjectId("2.5.29.15"), value, false))
                return CKR_FUNCTION_FAILED;
        }
        if (entry->kind == kSigKindRsaPss) {
            const int hashId = GetLibraryHashId(entry->hashId);
            RsaPssParams params(0x30);
            if (!params.set(hashId, 1, hashId, 0, 1) ||
                !request.signatureAlgorithm.set(ASNobjectId("1.2.840.113549.1.1.10"), &params))
                return CKR_FUNCTION_FAILED;
        } else {
            ASNnull null;
            if (!request.signatureAlgorithm.set(ASNobjectId(entry->oid), &null)) return CKR_FUNCTION_FAILED;
        }
        std::vector<std::uint8_t> info;
        if (request.encodeInfo(info) <= 0) return CKR_FUNCTION_FAILED;
        std::vector<std::uint8_t> signature;
        const CK_RV rv = SignBytes(algorithm, info, signer, signature);
        if (rv != CKR_OK) return rv;
        if (signature.empty()) return CKR_FUNCTION_FAILED;
        request.signature = entry->kind == kSigKindEcdsa || entry->kind == kSigKindDsa ? DerSignature(signature)
                                                                                        : signature;
        return request.encode(out) > 0 ? CKR_OK : CKR_FUNCTION_FAILED;
    } catch (const std::exception &) {
        return CKR_FUNCTION_FAILED;
    }
}

std::string Pkcs10Pem(const std::vector<std::uint8_t> &der) {
    const QByteArray base64 =
        QByteArray(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size())).toBase64();
    std::string out = "-----BEGIN NEW CERTIFICATE REQUEST-----\r\n";
    for (int i = 0; i < base64.size(); i += 64) out += base64.mid(i, 64).toStdString() + "\r\n";
    out += "-----END NEW CERTIFICATE REQUEST-----\r\n";
    return out;
}

void AppendCvTlv(std::vector<std::uint8_t> &out, std::uint32_t tag, const std::vector<std::uint8_t> &value) {
    if (tag > 0xFF) out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(tag));
    appendDerLength(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
}

CK_RV BuildCvRequest(SubPubKeyInfo &key, int algorithm, const CString &chr, const CString &car,
                     const RequestSigner &signer, std::vector<std::uint8_t> &out) {
    const char *cvOid = GetCvSignatureAlgorithmOid(algorithm);
    if (cvOid == nullptr) return CKR_MECHANISM_INVALID;
    std::vector<std::uint8_t> publicKey;
    try {
        std::vector<std::uint8_t> oidDer;
        ASNobjectId oid(cvOid);
        if (oid.encode(oidDer) <= 0) return CKR_FUNCTION_FAILED;
        publicKey = oidDer;
        std::vector<std::uint8_t> bits;
        if (key.subjectPublicKey.encode(bits) <= 0) return CKR_FUNCTION_FAILED;
        const std::uint8_t *p = bits.data();
        Der bitString;
        if (!ReadDer(p, bits.data() + bits.size(), bitString) || bitString.length < 2) return CKR_FUNCTION_FAILED;
        const std::uint8_t *keyBits = bitString.value + 1;
        const std::uint8_t *keyEnd = bitString.value + bitString.length;
        if (key.isRSA()) {
            Der sequence, modulus, exponent;
            const std::uint8_t *q = keyBits;
            if (!ReadDer(q, keyEnd, sequence)) return CKR_KEY_TYPE_INCONSISTENT;
            q = sequence.value;
            const std::uint8_t *qEnd = sequence.value + sequence.length;
            if (!ReadDer(q, qEnd, modulus) || !ReadDer(q, qEnd, exponent)) return CKR_KEY_TYPE_INCONSISTENT;
            AppendCvTlv(publicKey, 0x81, Unsigned(modulus));
            AppendCvTlv(publicKey, 0x82, Unsigned(exponent));
        } else if (key.isEC()) {
            ECSpecifiedDomain domain(0x30);
            if (!SpecifiedPrimeDomain(key.ecParameters, domain)) return CKR_KEY_TYPE_INCONSISTENT;
            std::vector<std::uint8_t> der;
            if (domain.encode(der) <= 0) return CKR_FUNCTION_FAILED;
            const std::uint8_t *q = der.data();
            const std::uint8_t *qEnd = der.data() + der.size();
            Der sequence, version, field, curve, base, order, cofactor, fieldOid, prime, a, b;
            if (!ReadDer(q, qEnd, sequence)) return CKR_FUNCTION_FAILED;
            q = sequence.value;
            qEnd = sequence.value + sequence.length;
            if (!ReadDer(q, qEnd, version) || !ReadDer(q, qEnd, field) || !ReadDer(q, qEnd, curve) ||
                !ReadDer(q, qEnd, base) || !ReadDer(q, qEnd, order))
                return CKR_FUNCTION_FAILED;
            const bool hasCofactor = q < qEnd && ReadDer(q, qEnd, cofactor) && cofactor.tag == 0x02;
            const std::uint8_t *f = field.value;
            if (!ReadDer(f, field.value + field.length, fieldOid) || !ReadDer(f, field.value + field.length, prime))
                return CKR_FUNCTION_FAILED;
            const std::uint8_t *c = curve.value;
            if (!ReadDer(c, curve.value + curve.length, a) || !ReadDer(c, curve.value + curve.length, b))
                return CKR_FUNCTION_FAILED;
            const std::vector<std::uint8_t> p = Unsigned(prime);
            AppendCvTlv(publicKey, 0x81, p);
            AppendCvTlv(publicKey, 0x82, Padded(Bytes(a), p.size()));
            AppendCvTlv(publicKey, 0x83, Padded(Bytes(b), p.size()));
            AppendCvTlv(publicKey, 0x84, Bytes(base));
            AppendCvTlv(publicKey, 0x85, Unsigned(order));
            AppendCvTlv(publicKey, 0x86, std::vector<std::uint8_t>(keyBits, keyEnd));
            AppendCvTlv(publicKey, 0x87, hasCofactor ? Unsigned(cofactor) : std::vector<std::uint8_t>{1});
        } else {
            return CKR_KEY_TYPE_INCONSISTENT;
        }
    } catch (const std::exception &) {
        return CKR_FUNCTION_FAILED;
    }
    std::vector<std::uint8_t> body;
    AppendCvTlv(body, 0x5F29, {0x00});
    if (!car.isEmpty()) AppendCvTlv(body, 0x42, Ascii(car));
    AppendCvTlv(body, 0x7F49, publicKey);
    AppendCvTlv(body, 0x5F20, Ascii(chr));
    std::vector<std::uint8_t> bodyTlv;
    AppendCvTlv(bodyTlv, 0x7F4E, body);
    std::vector<std::uint8_t> signature;
    const CK_RV rv = SignBytes(algorithm, bodyTlv, signer, signature);
    if (rv != CKR_OK) return rv;
    std::vector<std::uint8_t> request = bodyTlv;
    AppendCvTlv(request, 0x5F37, signature);
    out.clear();
    AppendCvTlv(out, 0x7F21, request);
    return CKR_OK;
}

CK_RV WrapCvRequest(const std::vector<std::uint8_t> &request, const CString &previousCar, int algorithm,
                    const RequestSigner &signer, std::vector<std::uint8_t> &out) {
    std::vector<std::uint8_t> signedPart = request;
    AppendCvTlv(signedPart, 0x42, Ascii(previousCar));
    std::vector<std::uint8_t> signature;
    const CK_RV rv = SignBytes(algorithm, signedPart, signer, signature);
    if (rv != CKR_OK) return rv;
    AppendCvTlv(signedPart, 0x5F37, signature);
    out.clear();
    AppendCvTlv(out, 0x67, signedPart);
    return CKR_OK;
}

CString WriteRequestFile(const CString &path, const std::vector<std::uint8_t> &bytes) {
    switch (writeRegularFile(QFile::encodeName(path).toStdString(), bytes.data(), bytes.size())) {
    case FileWrite::Written: return CString();
    case FileWrite::NotOpened: return FileFailureText(CStringFromUtf8("Błąd otwarcia pliku", -1), path, errno);
    case FileWrite::WriteFailed: break;
    }
    return FileFailureText(CStringFromUtf8("Błąd zapisu pliku", -1), path, errno);
}

const RequestFileDialog &Pkcs10FileDialog() {
    static const RequestFileDialog dialog{
        "Nazwa pliku zgłoszenia", "zgloszenie", "p10",
        "Pliki zgłoszeń binarne (*.p10,*.der)|*.p10;*.der|Pliki zgłoszeń tekstowe (*.csr;*.pem)|*.csr;*.pem||"};
    return dialog;
}

const RequestFileDialog &CvFileDialog() {
    static const RequestFileDialog dialog{"Nazwa pliku zgłoszenia CV", "zgloszenie", "cvreq",
                                          "Pliki zgłoszeń CV (*.cvreq, *.bin)|*.cvreq;*.bin|Wszystkie pliki|*.*||"};
    return dialog;
}
