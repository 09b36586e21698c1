/*
 * Reads, writes, hashes and compares an EC private key structure, signs digests with it and
 * derives its public point. The encoded members are the source: parsing and assignment drop the
 * cached domain pointer and the loaded flag, and prepare() rebuilds the key and the signer from
 * the members before the next signature. An optional member counts only while its presence flag is
 * set, since clearing the flag leaves the old contents behind. Deriving the public key works on a
 * separate key object, so the signing state stays as it is.
 */
#include "libx509/ecprvkey.h"

#include <memory>
#include <vector>

#include "labasic/laexception.h"
#include "libasn/asnany.h"
#include "libutils/src/vidid.h"
#include "libx509/intrun.h"

namespace {

// With one format octet and two equal coordinates this admits fields of up to 1023 octets: 1 + 2 *
// 1023 = 2047.
constexpr int kMaxPointOctets = 2048;
// Context-specific constructed tags; their low five bits are the member number, 0 or 1, that
// read_contents() tests.
constexpr std::uint8_t kParametersTag = 0xA0;
constexpr std::uint8_t kPublicKeyTag = 0xA1;

// The key domain of the parameters; a specified domain is built on first use.
LaGeneralDsaKeyDomain *keyDomainOf(ECDomainParameters &parameters) {
    // A failed build leaves keyDomain null, so its result code is not needed: the caller sees
    // null, and a later call tries again.
    if (parameters.m_chosenObject == &parameters.specified && parameters.specified.keyDomain == nullptr)
        parameters.specified.buildKeyDomain();
    return parameters.getKeyDomain();
}

// Reads the inner element of an explicit wrapper; 1 only when it fills the wrapper.
int readWrapped(ASNobject &inner, ASNany &wrapper) {
    MemFile in(wrapper.contentData(), wrapper.contentLen, false);
    const int r = inner.read(in, wrapper.contentLen, 0);
    if (r <= 0) return r;
    // Octets left over after the inner element make the wrapper malformed: an 8-octet element in a
    // 10-octet wrapper gives 0.
    return r == wrapper.contentLen ? 1 : 0;
}

}  // namespace

ECPrivateKey::ECPrivateKey(std::uint8_t t) : ASNsequenceF(t) { version.setUint64(1); }

ECPrivateKey::~ECPrivateKey() = default;

// The domain is borrowed from the parameters member or from a built-in curve, so it has to be
// dropped before the parameters change.
void ECPrivateKey::reset() {
    loaded = false;
    domain = nullptr;
}

void ECPrivateKey::assign(ECPrivateKey &other) {
    reset();
    version.copyFrom(other.version);
    privateKey.copyFrom(other.privateKey);
    parametersPresent = other.parametersPresent;
    if (parametersPresent) parameters.assign(other.parameters);
    publicKeyPresent = other.publicKeyPresent;
    if (publicKeyPresent) {
        publicKey.assign(other.publicKey);
        // Equality includes the tag, so it is copied with the bits.
        publicKey.tag = other.publicKey.tag;
    }
}

// Compares the encoded members only. The cached state plays no part, and an optional member absent
// on both sides is skipped whatever it still contains.
bool ECPrivateKey::operator==(ECPrivateKey &other) {
    if (!version.equals(other.version) || !privateKey.equals(other.privateKey)) return false;
    if (parametersPresent != other.parametersPresent || publicKeyPresent != other.publicKeyPresent) return false;
    if (parametersPresent && !parameters.equals(other.parameters)) return false;
    return !publicKeyPresent || (publicKey.tag == other.publicKey.tag && publicKey.equals(other.publicKey));
}

void ECPrivateKey::clear() {
    reset();
    version.setUint64(1);
    privateKey.clear();
    parametersPresent = false;
    publicKeyPresent = false;
}

bool ECPrivateKey::setPrivateKey(ASNoctstr &d) {
    // The next operation loads the new value; the domain in use stays.
    loaded = false;
    // A stored public key belongs to the old value, and getPublicKey() would hand it out before
    // deriving one. Without parameters, prepare() can only go on with a domain it found earlier;
    // if there is none, signing returns -4. Both flags stay cleared even if the copy fails.
    parametersPresent = false;
    publicKeyPresent = false;
    try {
        privateKey.copyFrom(d);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

int ECPrivateKey::read_contents(GenericFile &in, int length) {
    reset();
    parametersPresent = false;
    publicKeyPresent = false;
    int used = version.read(in, length, 0);
    if (used <= 0) return used;
    const int d = privateKey.read(in, length - used, 0);
    if (d <= 0) return d;
    used += d;
    // The optional elements may come in either order, each at most once. A repeated or unknown
    // number leaves result at 0 and ends the read, and a flag is set only once its wrapper has
    // parsed in full.
    while (used < length) {
        ASNany element(TAG_ANY);
        const int r = element.read(in, length - used, 0);
        if (r <= 0) return r;
        used += r;
        const int number = element.tag & 0x1F;
        int result = 0;
        if (number == 0 && !parametersPresent) {
            result = readWrapped(parameters, element);
            if (result > 0) parametersPresent = true;
        } else if (number == 1 && !publicKeyPresent) {
            result = readWrapped(publicKey, element);
            if (result > 0) publicKeyPresent = true;
        }
        if (result == EASN_MEM) return EASN_MEM;
        if (result <= 0) return 0;
    }
    return used == length ? 1 : 0;
}

// Emits tag, length and inner encoding; wrappedLength() counts the same three parts, and the two
// must agree for the outer length to be right.
int ECPrivateKey::writeWrapped(GenericFile &out, std::uint8_t wrapperTag, ASNobject &inner) {
    if (out.Write(1, &wrapperTag) != 0) return EASN_FILE;
    if (writeLength(out, inner.encodedLength()) <= 0) return EASN_FILE;
    return inner.write(out);
}

int ECPrivateKey::wrappedLength(ASNobject &inner) {
    const int n = inner.encodedLength();
    // A 10-octet inner element takes one tag octet and one length octet more, 12 in all.
    return 1 + lengthOfLengthField(n) + n;
}

int ECPrivateKey::write_contents(GenericFile &out) {
    int r = version.write(out);
    if (r <= 0) return r;
    r = privateKey.write(out);
    if (r <= 0) return r;
    if (parametersPresent && (r = writeWrapped(out, kParametersTag, parameters)) <= 0) return r;
    if (publicKeyPresent && (r = writeWrapped(out, kPublicKeyTag, publicKey)) <= 0) return r;
    return 1;
}

int ECPrivateKey::lenOfBody() {
    int n = version.encodedLength() + privateKey.encodedLength();
    if (parametersPresent) n += wrappedLength(parameters);
    if (publicKeyPresent) n += wrappedLength(publicKey);
    return n;
}

void ECPrivateKey::hashContents(LaHash *hash) {
    version.hashEncoding(hash);
    privateKey.hashEncoding(hash);
    // Feeds the octets that write_contents() emits for a wrapper, without building them in memory;
    // the header has room for the tag and seven length octets.
    const auto hashWrapped = [hash](std::uint8_t wrapperTag, ASNobject &inner) {
        std::uint8_t header[8];
        header[0] = wrapperTag;
        const int n = encodeLength(header + 1, inner.encodedLength());
        hashBytes(header, 1 + n, hash);
        inner.hashEncoding(hash);
    };
    if (parametersPresent) hashWrapped(kParametersTag, parameters);
    if (publicKeyPresent) hashWrapped(kPublicKeyTag, publicKey);
}

// Fills the caller's key and leaves the member key and its loaded flag alone.
int ECPrivateKey::loadPrivateKey(LaGeneralDsaPrivateKey &k) {
    const IntegerMagnitude d = integerMagnitude(privateKey);
    if (d.length == 0) return 2;
    try {
        k.setX(d.data, d.length);
    } catch (const std::bad_alloc &) {
        return 1;
    } catch (const LaException &) {
        return 2;
    }
    return 0;
}

bool ECPrivateKey::prepare() {
    // A domain found earlier is used before the parameters are looked at, which lets a value from
    // setPrivateKey() keep its curve.
    if (domain == nullptr) {
        if (!parametersPresent) return false;
        domain = keyDomainOf(parameters);
        if (domain == nullptr) return false;
    }
    if (!loaded) {
        const IntegerMagnitude d = integerMagnitude(privateKey);
        key.setX(d.data, d.length);
        key.setDomain(domain);
        signer.setPrivateKey(&key);
        // Set last, so that an exception in the steps above makes the next call load again.
        loaded = true;
    }
    return true;
}

bool ECPrivateKey::isValid() {
    try {
        return prepare() && key.isReadyToSign();
    } catch (const LaException &) {
        return false;
    }
}

int ECPrivateKey::signDigest(const std::uint8_t *digest, int digestLength, LaRbg *rbg, DSASignature &out) {
    VIDID_ASSERT(digest != NULL);
    try {
        if (!prepare()) return -4;
        if (!key.isReadyToSign()) return -3;
        if (rbg != nullptr) signer.setRbg(rbg);
        std::vector<std::uint8_t> signature;
        try {
            // Room for two integers of the order's size and 16 octets more: a 32-octet order gives
            // 2 * 32 + 16 = 80. A failed allocation is reported as 0, apart from the -3 of the
            // crypto library.
            signature.resize(2 * domain->getOrder().getOctetLen() + 16);
        } catch (const std::bad_alloc &) {
            return 0;
        }
        const unsigned int n = signer.sign(digest, static_cast<unsigned int>(digestLength), signature.data(),
                                           static_cast<unsigned int>(signature.size()));
        return out.readContentsFrom(signature.data(), static_cast<int>(n)) ? 1 : 0;
    } catch (const LaException &) {
        return -3;
    }
}

int ECPrivateKey::signDigest(const std::uint8_t *digest, int digestLength, int hashId, LaRbg *rbg,
                             DSASignature &out) {
    // Checked before the key is touched: a 20-octet digest with the id of a 32-octet hash gives
    // -1.
    if (digestLength != digestOctetsOf(hashId)) return -1;
    return signDigest(digest, digestLength, rbg, out);
}

bool ECPrivateKey::getPublicKey(ECPublicKey &out, ECDomainParameters *params) {
    // A stored public key wins, and params is then ignored.
    if (publicKeyPresent) {
        out.assign(publicKey);
        return true;
    }
    ECDomainParameters *use = params != nullptr ? params : (parametersPresent ? &parameters : nullptr);
    if (use == nullptr) return false;
    try {
        LaGeneralDsaPrivateKey k;
        LaGeneralDsaKeyDomain *keyDomain = nullptr;
        // If the value does not load or no domain is found, k is left without a domain and the
        // check after this block returns false.
        if (loadPrivateKey(k) == 0 && (keyDomain = keyDomainOf(*use)) != nullptr) {
            k.setDomain(keyDomain);
            const LaGroup *curve = keyDomain->getGroup();
            const LaGroupElem *generator = keyDomain->getGen();
            if (curve == nullptr || generator == nullptr) return false;
            // This is d·G, which the group interface expresses as an exponentiation of the
            // generator.
            const std::unique_ptr<LaGroupElem> point(curve->createExp(k.getX(), generator));
            k.setH(point.get());
        }
        if (k.getDomain() == nullptr || k.getH() == nullptr) return false;
        std::vector<std::uint8_t> encoding(kMaxPointOctets);
        const unsigned int n = k.get(encoding.data(), kMaxPointOctets);
        if (n == 0) return false;
        // Hybrid forms 6 and 7 carry both coordinates just as form 4 does, so changing the format
        // octet is enough to make them uncompressed. Forms 2 and 3 lack this bit and stay
        // compressed.
        if (encoding[0] & 0x04) encoding[0] = 4;
        // This also drops the domain of out, so the caller has to set one before verifying with
        // it.
        out.clear();
        return out.setBits(encoding.data(), static_cast<int>(n), 0) > 0;
    } catch (const LaException &) {
        return false;
    }
}

bool ECPrivateKey::getPublicPoint(ASNoctstr &out, ECDomainParameters *params) {
    ECPublicKey derived;
    return getPublicKey(derived, params) && derived.getPoint(out);
}
