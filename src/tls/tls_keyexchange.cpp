#include "src/tls/tls_keyexchange.h"

#include <stdexcept>

#include "laasym/lacurvesets.h"
#include "laasym/lageneraldhsecret.h"
#include "laasym/lageneraldsasig.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "larbg/larbghashiso18031.h"
#include "src/api/orvhash.h"
#include "src/tls/tls_keyservices.h"

namespace TLSAPI {

namespace {

constexpr unsigned int SEED_OCTETS = 64;
constexpr unsigned int MAX_POINT_OCTETS = 1 + 2 * 66;

}  // namespace

const LaGeneralDsaKeyDomain *tlsCurveDomain(std::uint16_t namedCurve) {
    switch (namedCurve) {
    case 23: return &laEpSecp256r1;
    case 24: return &laEpSecp384r1;
    case 25: return &laEpSecp521r1;
    default: return nullptr;
    }
}

void TLSECParameters::setDomain(std::uint16_t code) {
    const LaGeneralDsaKeyDomain *curve = tlsCurveDomain(code);
    if (!curve) throw std::runtime_error("TLSECParameters::setDomain unknown EC algorithm");
    curveType = NAMED_CURVE;
    namedCurve = code;
    domain = curve;
}

IOStatus TLSECParameters::read(InputBuffer &reader) {
    if (reader.readByte(curveType) != IO_OK) return IO_NEED_MORE_DATA;
    if (curveType == EXPLICIT_PRIME || curveType == 24) return IO_IGNORED;
    if (curveType != NAMED_CURVE) return IO_OK;
    Uint16 code;
    if (reader.readUint16(code) != IO_OK) return IO_NEED_MORE_DATA;
    namedCurve = code.get();
    domain = tlsCurveDomain(namedCurve);
    return domain ? IO_OK : IO_IGNORED;
}

void TLSECParameters::write(ByteVector &out) const {
    out.push_back(curveType);
    if (curveType == NAMED_CURVE) appendUint16(out, namedCurve);
}

PreMasterSecret::~PreMasterSecret() { laSecureZero(random, sizeof random); }

bool PreMasterSecret::generate(std::string &errorText) {
    const int code = context ? context->rbgFill(random, sizeof random) : 20;
    if (code < 11) return true;
    errorText = code == 39 ? "PreMasterSecret::generate. orvRbgFill error: EORV_TRV: "
                           : "PreMasterSecret::generate. orvRbgFill error: ";
    errorText += orvErrorText(nullptr, code);
    return false;
}

void PreMasterSecret::encode(ByteVector &out) const {
    appendUint16(out, clientVersion);
    appendBytes(out, random, sizeof random);
}

IOStatus TLSEcDheBase::generateKeyPair(const LaGeneralDsaKeyDomain *curve) {
    std::uint8_t seed[SEED_OCTETS];
    for (;;) {
        if (!context || context->rbgFill(seed, sizeof seed) != 0) return IO_INTERNAL_ERROR;
        try {
            LaRbgHashIso18031 rbg;
            rbg.init(seed, sizeof seed);
            laSecureZero(seed, sizeof seed);
            auto pub = std::make_unique<LaGeneralDsaPublicKey>();
            auto priv = std::make_unique<LaGeneralDsaPrivateKey>();
            ::generateKeyPair(*pub, *priv, curve, &rbg);
            ownPublic = std::move(pub);
            ownPrivate = std::move(priv);
            domain = curve;
            return IO_OK;
        } catch (const LaRbgCycleException &) {
            laSecureZero(seed, sizeof seed);
        } catch (const LaException &) {
            laSecureZero(seed, sizeof seed);
            return IO_INTERNAL_ERROR;
        }
    }
}

IOStatus TLSEcDheBase::setPeer(const LaGeneralDsaKeyDomain *curve, const ByteVector &point, bool validate) {
    if (point.empty()) return IO_INVALID_LENGTH;
    if (!curve) return IO_DECODE_ERROR;
    try {
        auto peer = std::make_unique<LaGeneralDsaPublicKey>();
        peer->setDomain(curve);
        peer->setH(point.data(), static_cast<unsigned int>(point.size()));
        if (validate && !peer->isValid()) return IO_DECODE_ERROR;
        peerPublic = std::move(peer);
        domain = curve;
        return IO_OK;
    } catch (const LaException &) {
        return IO_DECODE_ERROR;
    }
}

ByteVector TLSEcDheBase::ownPoint() const {
    ByteVector point(MAX_POINT_OCTETS);
    point.resize(ownPublic->get(point.data(), MAX_POINT_OCTETS));
    return point;
}

IOStatus TLSEcDheBase::setECDHClientPublicKey(const TLSECParameters &params, const ByteVector &point) {
    return setPeer(params.domain, point, false);
}

IOStatus TLSEcDheBase::generatePreMasterSecret(TLSSecretBytes &out) {
    if (!ownPrivate || !peerPublic) return IO_INTERNAL_ERROR;
    try {
        LaGeneralDhSecret dh(LA_HASH_SHA256);
        dh.setPrivateKey(ownPrivate.get());
        dh.setPublicKey(peerPublic.get());
        dh.generateSecret();
        TLSSecretBytes z(dh.getSecretOctets());
        z.resize(dh.getSecret(z.data(), static_cast<unsigned int>(z.size())));
        out = std::move(z);
        return IO_OK;
    } catch (const LaException &) {
        return IO_INTERNAL_ERROR;
    }
}

IOStatus TLSEcDhe::generateExchangeKey(ServerECDHParams *params) {
    if (!params) return IO_INTERNAL_ERROR;
    if (!isClient()) {
        if (!params->curveParams.domain) return IO_INTERNAL_ERROR;
        const IOStatus status = generateKeyPair(params->curveParams.domain);
        if (status != IO_OK) return status;
        params->point = ownPoint();
        return IO_OK;
    }
    const IOStatus status = setPeer(params->curveParams.domain, params->point, true);
    if (status != IO_OK) return status;
    return generateKeyPair(domain);
}

IOStatus TLS13EcDhe::generateExchangeKey(KeyShareEntry *entry) {
    if (!entry) return IO_INTERNAL_ERROR;
    if (isClient()) {
        if (!entry->domain) return IO_INTERNAL_ERROR;
        const IOStatus status = generateKeyPair(entry->domain);
        if (status != IO_OK) return status;
        entry->keyExchange = ownPoint();
        return IO_OK;
    }
    const IOStatus status = setPeer(entry->domain, entry->keyExchange, true);
    if (status != IO_OK) return status;
    return generateKeyPair(domain);
}

}  // namespace TLSAPI
