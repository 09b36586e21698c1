#include "src/tls/tls_keyexchangemessages.h"

#include <memory>

#include "laasym/lageneraldsapublickey.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "larbg/larbghashiso18031.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "libx509/rsapukey.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_keyderivation.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_peercertificate.h"
#include "src/tls/tls_securityparameters.h"

namespace TLSAPI {

namespace {

constexpr std::size_t SIGNATURE_BUFFER = 32768;
constexpr std::size_t SEED_OCTETS = 64;
// Fresh seeds tried when the encryption asks for new random bytes.
constexpr int ENCRYPTION_ATTEMPTS = 16;
constexpr std::size_t MAX_POINT_OCTETS = 1 + 2 * 66;

void setAlert(std::uint8_t &level, std::uint8_t &description, std::uint8_t code) {
    level = 2;
    description = code;
}

}  // namespace

IOStatus EncryptedExtensionsMsg::read(InputBuffer &in) {
    const IOStatus status = extensions.read(in);
    if (status != IO_OK) return status;
    updateLength();
    return IO_OK;
}

bool EncryptedExtensionsMsg::hasOnlyAllowedExtensions() const {
    for (const TLSExtension &extension : extensions.items()) {
        switch (extension.type) {
        case 0:
        case 1:
        case 5:
        case 10:
        case 14:
        case 15:
        case 16:
        case 19:
        case 20:
        case 42: break;
        default: return false;
        }
    }
    return true;
}

ServerKeyExchangeMsg::ServerKeyExchangeMsg(std::uint8_t keyExchange, const std::uint16_t *version)
    : HandshakeMsg(12), keyExchange(keyExchange), version(version) {
    updateLength();
}

IOStatus ServerKeyExchangeMsg::read(InputBuffer &in) {
    const IOStatus params = isDhe() ? dhParams.read(in) : ecParams.read(in);
    if (params != IO_OK) return params;
    const IOStatus status = readDigitallySigned(in, isTls12(), algorithm, signature);
    if (status != IO_OK) return status;
    updateLength();
    return IO_OK;
}

void ServerKeyExchangeMsg::updateLength() {
    const std::size_t params = isDhe() ? dhParams.length() : ecParams.length();
    bodyLength.set(static_cast<std::uint32_t>(params + (isTls12() ? 2 : 0) + 2 + signature.size()));
}

void ServerKeyExchangeMsg::writeParams(ByteVector &out) const {
    if (isDhe())
        dhParams.write(out);
    else
        ecParams.write(out);
}

void ServerKeyExchangeMsg::writeBody(ByteVector &out) const {
    writeParams(out);
    writeDigitallySigned(out, isTls12(), algorithm, signature);
}

void ServerKeyExchangeMsg::setCurve(std::uint16_t namedCurve) {
    ecParams.curveParams.setDomain(namedCurve);
    updateLength();
}

ByteVector ServerKeyExchangeMsg::signedParams(const TLSSecurityParameters &parameters) const {
    ByteVector data;
    appendBytes(data, parameters.clientRandom, sizeof parameters.clientRandom);
    appendBytes(data, parameters.serverRandom, sizeof parameters.serverRandom);
    writeParams(data);
    return data;
}

void ServerKeyExchangeMsg::calculateHash(const TLSSecurityParameters &parameters, int hashType, ByteVector &out) const {
    if (hashType != 1 && hashType != 3 && hashType != 4 && hashType != 5 && hashType != 8)
        throw VididException("ServerKeyExchangeMsg::calculateHash. todo hashAlgo");
    const ByteVector data = signedParams(parameters);
    auto hash = TLSKeyDerivation::makeHashAlgorithm(hashType);
    try {
        hash->hash(data.data(), static_cast<unsigned int>(data.size()));
        out.resize(hash->getHashOctets());
        hash->getHash(0, out.data());
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

bool ServerKeyExchangeMsg::createSignature(TLSCipherSuiteBase &suite, const TLSSecurityParameters &parameters,
                                           std::uint8_t &alertLevel, std::uint8_t &alertDescription,
                                           std::string &errorText) {
    TLSSecretBytes buffer(SIGNATURE_BUFFER);
    std::size_t produced = buffer.size();
    IOStatus status = IO_INTERNAL_ERROR;
    if (suite.getCode() == 0xFF33) {
        const ByteVector data = signedParams(parameters);
        status = suite.sign(data.data(), data.size(), 0, buffer.data(), &produced, errorText);
    } else if (isTls12()) {
        // Without a pair the client offered, the suite's hash and signature.
        if (algorithm.signature == 0)
            algorithm = {hashByteOfHashType(suite.getHash()), suiteSignatureAlgorithm(suite.getCode())};
        if (!isSignableTls12(algorithm)) {
            setAlert(alertLevel, alertDescription, 80);
            errorText = "ServerKeyExchangeMsg::createSignature. Nieznany algorytm hashujacy.";
            return false;
        }
        const int hashType = hashTypeOfHashByte(algorithm.hash);
        ByteVector digest;
        calculateHash(parameters, hashType, digest);
        status = signTls12Digest(suite.getContext(), algorithm, hashType, digest.data(), digest.size(), buffer.data(),
                                 &produced, errorText);
    } else {
        ByteVector md5, sha1;
        calculateHash(parameters, 8, md5);
        calculateHash(parameters, 1, sha1);
        appendVector(md5, sha1);
        status = suite.sign(md5.data(), md5.size(), 0, buffer.data(), &produced, errorText);
    }
    if (status == IO_OK && produced <= buffer.size()) {
        signature.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
        updateLength();
        return true;
    }
    setAlert(alertLevel, alertDescription, 80);
    if (status != IO_INVALID_LENGTH && status != IO_INTERNAL_ERROR)
        errorText =
            "ServerKeyExchangeMsg::createSignature. cipherSuite->sign error IOStatus: " + std::to_string(status);
    return false;
}

bool ServerKeyExchangeMsg::verifySignature(TLSCipherSuiteBase &suite, const TLSPeerKey &peerKey,
                                           const TLSSecurityParameters &parameters, std::uint8_t &alertLevel,
                                           std::uint8_t &alertDescription, std::string &errorText) {
    alertLevel = 2;
    if (signature.empty()) {
        alertDescription = 47;
        errorText = "ServerKeyExchangeMsg::verifySignature. Serwer wysłał pusty podpis.";
        return false;
    }
    const std::uint8_t h = algorithm.hash;
    const std::uint8_t s = algorithm.signature;
    const bool accepted = ((s == 1 || s == 3 || s == 8) && h >= 4 && h <= 6) || (h == 2 && s == 1);
    if (!accepted && version && *version > 0x0302) {
        alertDescription = 47;
        errorText = "ServerKeyExchangeMsg::verifySignature. Serwer wysłał nieobsługiwany rodzaj podpisu.";
        return false;
    }
    IOStatus status = IO_INTERNAL_ERROR;
    const std::uint16_t code = suite.getCode();
    // A signature the crypto library refuses to take (longer than the key) does not verify.
    try {
        if (suiteSignatureAlgorithm(code) == 3) {
            const int hashType = hashTypeOfHashByteOrZero(h);
            if (hashType == 0 || peerKey.type != TLSPeerKey::EC) {
                alertDescription = 80;
                return false;
            }
            ByteVector digest;
            calculateHash(parameters, hashType, digest);
            status =
                suite.verify(peerKey.ec, hashType, digest.data(), digest.size(), signature.data(), signature.size());
        } else if (peerKey.type != TLSPeerKey::RSA) {
            alertDescription = 80;
            return false;
        } else if (code == 0xFF33) {
            const ByteVector data = signedParams(parameters);
            status = suite.verify(peerKey.rsa, data.data(), data.size(), signature.data(), signature.size());
        } else if (isTls12()) {
            const int hashType = hashTypeOfHashByteOrZero(h);
            if (hashType == 0) {
                alertDescription = 80;
                errorText = "ServerKeyExchangeMsg::verifySignature. Nieznany algorytm hashujacy.";
                return false;
            }
            ByteVector digest;
            calculateHash(parameters, hashType, digest);
            status = s == 8 && h != 2 ? suite.verifyPss(peerKey.rsa, hashType, digest.data(), digest.size(),
                                                        signature.data(), signature.size())
                                      : suite.verifyPkcs1(peerKey.rsa, hashType, digest.data(), digest.size(),
                                                          signature.data(), signature.size());
        } else {
            ByteVector md5, sha1;
            calculateHash(parameters, 8, md5);
            calculateHash(parameters, 1, sha1);
            appendVector(md5, sha1);
            status = suite.verify(peerKey.rsa, md5.data(), md5.size(), signature.data(), signature.size());
        }
    } catch (const VididException &) {
        status = IO_VERIFY_FAILED;
    } catch (const LaException &) {
        status = IO_VERIFY_FAILED;
    }
    if (status == IO_OK) return true;
    alertDescription = status == IO_VERIFY_FAILED ? 51 : 80;
    return false;
}

bool ServerKeyExchangeMsg::applyToCipherSuite(TLSCipherSuiteBase &suite, std::uint8_t &alertLevel,
                                              std::uint8_t &alertDescription) {
    const IOStatus status = isDhe() ? suite.generateExchangeKey(&dhParams) : suite.generateExchangeKey(&ecParams);
    if (status == IO_OK) {
        updateLength();
        return true;
    }
    setAlert(alertLevel, alertDescription, status == IO_INVALID_LENGTH ? 47 : status == IO_DECODE_ERROR ? 50 : 80);
    return false;
}

ClientKeyExchangeMsg::ClientKeyExchangeMsg(std::uint8_t form, TLSKeyServices *context)
    : HandshakeMsg(16), form(form), context(context) {
    updateLength();
}

IOStatus ClientKeyExchangeMsg::read(InputBuffer &in) {
    if (form == 0 || form == 1) {
        Uint16 length;
        if (in.readUint16(length) != IO_OK) return IO_NEED_MORE_DATA;
        if (form == 1 && length.get() == 0) return IO_INVALID_LENGTH;
        ByteVector &value = form == 0 ? encryptedPreMaster : dhPublic;
        value.clear();
        if (in.readBytes(length.get(), value) != IO_OK) return IO_NEED_MORE_DATA;
    } else if (form == 2) {
        std::uint8_t length = 0;
        if (in.readByte(length) != IO_OK) return IO_NEED_MORE_DATA;
        if (length == 0) return IO_INVALID_LENGTH;
        ecPoint.clear();
        if (in.readBytes(length, ecPoint) != IO_OK) return IO_NEED_MORE_DATA;
    } else {
        return IO_INTERNAL_ERROR;
    }
    updateLength();
    return IO_OK;
}

void ClientKeyExchangeMsg::updateLength() {
    switch (form) {
    case 0: bodyLength.set(static_cast<std::uint32_t>(2 + encryptedPreMaster.size())); break;
    case 1: bodyLength.set(static_cast<std::uint32_t>(2 + dhPublic.size())); break;
    default: bodyLength.set(static_cast<std::uint32_t>(1 + ecPoint.size())); break;
    }
}

void ClientKeyExchangeMsg::writeBody(ByteVector &out) const {
    if (form == 0 || form == 1) {
        const ByteVector &value = form == 0 ? encryptedPreMaster : dhPublic;
        appendUint16(out, static_cast<std::uint16_t>(value.size()));
        appendVector(out, value);
    } else {
        out.push_back(static_cast<std::uint8_t>(ecPoint.size()));
        appendVector(out, ecPoint);
    }
}

bool ClientKeyExchangeMsg::generate(RSAPublicKey &serverKey, const TLSSecretBytes &preMaster) {
    if (form != 0 || !context) return false;
    std::uint8_t seed[SEED_OCTETS];
    bool done = false;
    for (int attempt = 0; attempt < ENCRYPTION_ATTEMPTS && !done; ++attempt) {
        if (context->rbgFill(seed, sizeof seed) != 0) break;
        int result = 1;
        MemFile encrypted;
        try {
            LaRbgHashIso18031 rbg;
            rbg.init(seed, sizeof seed);
            result = serverKey.encryptPkcs1(preMaster.data(), static_cast<int>(preMaster.size()), &rbg, encrypted);
        } catch (const LaException &) {
            result = 1;
        }
        if (result == 6) continue;
        // Only 0 is an encryption; every other result (no key among them) fails.
        if (result != 0 || encrypted.GetSize() <= 0) break;
        const std::uint8_t *bytes = encrypted.GetPointer(0);
        encryptedPreMaster.assign(bytes, bytes + encrypted.GetSize());
        updateLength();
        done = true;
    }
    laSecureZero(seed, sizeof seed);
    return done;
}

bool ClientKeyExchangeMsg::setDHPublicKey(const ByteVector &value) {
    if (form != 1 || value.empty() || value.size() > 0xFFFF) return false;
    dhPublic = value;
    updateLength();
    return true;
}

bool ClientKeyExchangeMsg::setECDHPublicKey(const LaGeneralDsaPublicKey *key) {
    if (form != 2 || !key) return false;
    std::uint8_t point[MAX_POINT_OCTETS];
    try {
        const unsigned int length = key->get(point, sizeof point);
        if (length == 0 || length > 255) return false;
        ecPoint.assign(point, point + length);
    } catch (const LaException &) {
        return false;
    }
    updateLength();
    return true;
}

int ClientKeyExchangeMsg::decryptPreMasterSecret(TLSCipherSuiteBase &suite, TLSSecretBytes &out,
                                                 std::size_t expectedLength) {
    if (form != 0) return IO_INTERNAL_ERROR;
    if (encryptedPreMaster.empty()) return IO_VERIFY_FAILED;
    TLSSecretBytes plain(encryptedPreMaster.size());
    std::size_t plainLength = plain.size();
    const IOStatus status =
        suite.decrypt(encryptedPreMaster.data(), encryptedPreMaster.size(), plain.data(), &plainLength);
    if (status != IO_OK) return status;
    if (plainLength != expectedLength || plainLength > plain.size()) return IO_VERIFY_FAILED;
    out.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(plainLength));
    return IO_OK;
}

}  // namespace TLSAPI
