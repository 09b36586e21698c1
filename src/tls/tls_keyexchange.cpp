#include "src/tls/tls_keyexchange.h"

#include <stdexcept>

#include "laasym/lacurvesets.h"
#include "laasym/lageneraldhsecret.h"
#include "laasym/lageneraldsasig.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "larbg/larbghashiso18031.h"
#include "src/base/resulttext.h"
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

IOStatus ServerECDHParams::read(InputBuffer &in) {
    const IOStatus curve = curveParams.read(in);
    if (curve == IO_NEED_MORE_DATA) return IO_NEED_MORE_DATA;
    if (curve != IO_OK && curveParams.curveType != TLSECParameters::NAMED_CURVE) return IO_DECODE_ERROR;
    std::uint8_t pointLength = 0;
    if (in.readByte(pointLength) != IO_OK) return IO_NEED_MORE_DATA;
    if (pointLength == 0) return IO_INVALID_LENGTH;
    point.clear();
    return in.readBytes(pointLength, point) == IO_OK ? IO_OK : IO_NEED_MORE_DATA;
}

void ServerECDHParams::write(ByteVector &out) const {
    curveParams.write(out);
    out.push_back(static_cast<std::uint8_t>(point.size()));
    appendVector(out, point);
}

IOStatus ServerDHParams::read(InputBuffer &in) {
    for (ByteVector *value : {&p, &g, &ys}) {
        Uint16 length;
        if (in.readUint16(length) != IO_OK) return IO_NEED_MORE_DATA;
        if (length.get() == 0) return IO_INVALID_LENGTH;
        value->clear();
        if (in.readBytes(length.get(), *value) != IO_OK) return IO_NEED_MORE_DATA;
    }
    return IO_OK;
}

void ServerDHParams::write(ByteVector &out) const {
    for (const ByteVector *value : {&p, &g, &ys}) {
        appendUint16(out, static_cast<std::uint16_t>(value->size()));
        appendVector(out, *value);
    }
}

PreMasterSecret::~PreMasterSecret() { laSecureZero(random, sizeof random); }

bool PreMasterSecret::generate(std::string &errorText) {
    const int code = context ? context->rbgFill(random, sizeof random) : 20;
    if (code < 11) return true;
    errorText = code == 39 ? "PreMasterSecret::generate. orvRbgFill error: EORV_TRV: "
                           : "PreMasterSecret::generate. orvRbgFill error: ";
    if (context) errorText += context->resultText(code);
    else if (const char *text = resultCodeText(code)) errorText += text;
    return false;
}

void PreMasterSecret::encode(ByteVector &out) const {
    appendUint16(out, clientVersion);
    appendBytes(out, random, sizeof random);
}

template <class Generate>
IOStatus TLSExchangeKeyAlgorithm::withSeededGenerator(Generate &&generate) {
    std::uint8_t seed[SEED_OCTETS];
    for (;;) {
        if (!context || context->rbgFill(seed, sizeof seed) != 0) return IO_INTERNAL_ERROR;
        try {
            LaRbgHashIso18031 rbg;
            rbg.init(seed, sizeof seed);
            laSecureZero(seed, sizeof seed);
            generate(rbg);
            return IO_OK;
        } catch (const LaRbgCycleException &) {
            laSecureZero(seed, sizeof seed);
        } catch (const LaException &) {
            laSecureZero(seed, sizeof seed);
            return IO_INTERNAL_ERROR;
        }
    }
}

IOStatus TLSEcDheBase::generateKeyPair(const LaGeneralDsaKeyDomain *curve) {
    return withSeededGenerator([&](LaRbg &rbg) {
        auto pub = std::make_unique<LaGeneralDsaPublicKey>();
        auto priv = std::make_unique<LaGeneralDsaPrivateKey>();
        // One agreement per key: the signature check of a signing pair buys nothing here.
        generateAgreementKeyPair(*pub, *priv, curve, &rbg);
        ownPublic = std::move(pub);
        ownPrivate = std::move(priv);
        domain = curve;
    });
}

const LaDhGFpKeyDomain &TLSDhe::fixedGroup() {
    static const LaDhGFpKeyDomain *group = [] {
        auto *d = new LaDhGFpKeyDomain();
        d->setP("122376421007806563608688385131543929604404481643321333270565145596329866737862772859317178325311432748"
                "419680686614565203462304176544679610181137415090467589372304099693740713808363084453832540021417066"
                "276956475382787549284098895690269339442473344435730656407785419458028341207314542993572761862930428"
                "233106817");
        d->setQ("1172444180594897122241504255765472120671971126381");
        d->setG("312099015525307299376868439786545769652024292125159469927856576044483290165498767338347116192367848"
                "500655312711403523235318859451050830178000981305146605164280779977643143576089799901830743831119191"
                "739060449497464681484576350544017459847225970095369099696222632355720989604381992028801596652521790"
                "42731024967");
        // Keys bind only to a checked domain.
        if (!d->validate()) throw std::runtime_error("TLSDhe: the fixed group does not validate");
        return d;
    }();
    return *group;
}

namespace {

ByteVector octetsOf(const LaN &n) {
    ByteVector out(n.getOctetLen() ? n.getOctetLen() : 1);
    out.resize(n.getOctets(out.data(), static_cast<unsigned int>(out.size())));
    return out;
}

}  // namespace

IOStatus TLSDhe::generateExchangeKey(ServerDHParams *params) {
    if (!params) return IO_INTERNAL_ERROR;
    if (!isClient()) {
        const LaDhGFpKeyDomain &group = fixedGroup();
        const IOStatus status = withSeededGenerator([&](LaRbg &rbg) {
            auto pub = std::make_unique<LaDhGFpPublicKey>();
            auto priv = std::make_unique<LaDhGFpPrivateKey>();
            ::generateKeyPair(*pub, *priv, &group, &rbg);
            ownPublic = std::move(pub);
            ownPrivate = std::move(priv);
        });
        if (status != IO_OK) return status;
        try {
            TLSSecretBytes buffer(1024);
            const auto take = [&](unsigned int n, ByteVector &dst) {
                dst.insert(dst.end(), buffer.begin(), buffer.begin() + n);
                laSecureZero(buffer.data(), buffer.size());
            };
            take(group.getP(buffer.data(), static_cast<unsigned int>(buffer.size())), params->p);
            take(group.getG(buffer.data(), static_cast<unsigned int>(buffer.size())), params->g);
            take(ownPublic->getY(buffer.data(), static_cast<unsigned int>(buffer.size())), params->ys);
        } catch (const LaException &) {
            return IO_INTERNAL_ERROR;
        }
        return IO_OK;
    }
    if (params->p.empty() || params->g.empty() || params->ys.empty()) return IO_INVALID_LENGTH;
    auto secret = std::make_unique<LaDhGFpSecret_CTLSV1>();
    try {
        secret->setPeerValue(params->ys.data(), static_cast<int>(params->ys.size()));
        secret->setP(params->p.data(), static_cast<int>(params->p.size()));
        secret->setG(params->g.data(), static_cast<int>(params->g.size()));
    } catch (const LaException &) {
        return IO_DECODE_ERROR;
    }
    const IOStatus status = withSeededGenerator([&](LaRbg &rbg) { secret->generateKeyPair(clientValue, &rbg); });
    if (status != IO_OK) return status;
    clientSecret = std::move(secret);
    return IO_OK;
}

IOStatus TLSDhe::setDHClientPublicKey(const ByteVector &value) {
    if (value.empty()) return IO_INVALID_LENGTH;
    try {
        auto key = std::make_unique<LaDhGFpPublicKey>();
        key->setDomain(&fixedGroup());
        key->setY(value.data(), static_cast<unsigned int>(value.size()));
        clientPublic = std::move(key);
        return IO_OK;
    } catch (const LaException &) {
        return IO_DECODE_ERROR;
    }
}

ByteVector TLSDhe::getDHClientPublicKey() const {
    if (isClient()) return clientSecret ? octetsOf(clientValue.value) : ByteVector{};
    return ownPublic ? octetsOf(ownPublic->getY()) : ByteVector{};
}

IOStatus TLSDhe::generatePreMasterSecret(TLSSecretBytes &out) {
    try {
        if (isClient()) {
            if (!clientSecret) return IO_INTERNAL_ERROR;
            clientSecret->generateSecret();
            TLSSecretBytes z(clientSecret->getSecretOctets());
            z.resize(clientSecret->getSecret(z.data(), static_cast<unsigned int>(z.size())));
            out = std::move(z);
            return IO_OK;
        }
        if (!ownPrivate || !clientPublic) return IO_INTERNAL_ERROR;
        LaDhGFpSecret dh;
        dh.setPrivateKey(ownPrivate.get());
        dh.setPublicKey(clientPublic.get());
        dh.generateSecret();
        TLSSecretBytes z(dh.getSecretOctets());
        z.resize(dh.getSecret(z.data(), static_cast<unsigned int>(z.size())));
        out = std::move(z);
        return IO_OK;
    } catch (const LaException &) {
        return IO_INTERNAL_ERROR;
    }
}

IOStatus TLSEcDheBase::setPeer(const LaGeneralDsaKeyDomain *curve, const ByteVector &point, bool validate) {
    if (point.empty()) return IO_INVALID_LENGTH;
    if (!curve) return IO_DECODE_ERROR;
    try {
        auto peer = std::make_unique<LaGeneralDsaPublicKey>();
        peer->setDomain(curve);
        peer->setH(point.data(), static_cast<unsigned int>(point.size()));
        // The three named curves have prime order (cofactor 1): a point on the
        // curve other than the neutral one has the order n, so the partial
        // check decides what the full one (with its n * Q) would.
        if (validate && !peer->isPartiallyValid()) return IO_DECODE_ERROR;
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

IOStatus TLS13EcDhe::generateExchangeKey(TLS13KeyShare *entry) {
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
