/*
 * Computes a CBC-MAC with one cipher and encrypts its last block with a second one, keyed by the
 * other half of the key. Chaining, padding and session handling come from LaCbcMac; this class
 * adds cipher2 and keeps it matched to cipher when the object is copied, the algorithm is replaced
 * or a key is set. A key must be in place before init, and finish completes the MAC.
 */
#include "lasym/laemac.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lasym/labadkeylength.h"
#include "lasym/labc.h"

namespace {

constexpr std::uint32_t EMAC_OID_ARCS[] = {6, 1, 0, 9797, 1, 3, 2};
constexpr LaOctet EMAC_OID_DER[] = {0x06, 0x06, 0x28, 0xCC, 0x45, 0x01, 0x03, 0x02};

}  // namespace

LaEMac::LaEMac() : LaEMac(LA_BC_AES, LA_MAC_PAD_ZERO) {}

// A virtual call made inside the base constructor would not reach LaEMac::installCipher, so
// cipher2 is created here.
LaEMac::LaEMac(int cipherId, int padding) : LaCbcMac(cipherId, padding), cipher2(laBcCreateObject(cipherId)) {}

// A unique_ptr cannot be copied, so the second cipher is cloned and each object owns its own.
LaEMac::LaEMac(const LaEMac &other) : LaCbcMac(other), cipher2(other.cipher2->clone()) {}

LaEMac *LaEMac::clone() const {
    return LA_NEW_OBJECT(LaEMac, *this);
}

void LaEMac::installCipher(int cipherId) {
    // Created before the base call, so that a failure in either step leaves cipher2 unchanged; the
    // final move cannot throw.
    std::unique_ptr<LaBc> second(laBcCreateObject(cipherId));
    LaCbcMac::installCipher(cipherId);
    cipher2 = std::move(second);
}

void LaEMac::setKey(const LaOctet *key, unsigned int keyOctets) {
    // The key is split in the middle: 32 octets give 16 to each cipher, while 33 are refused
    // before anything is cloned.
    if (keyOctets % 2 != 0) {
        LA_THROW_BAD_KEY_LENGTH_REASON("Długość klucza dla tego schematu musi być parzysta.", keyOctets,
                                       getMinKeyOctets(), getMaxKeyOctets(), getStepKeyOctets(), "LaEMac::setKey");
    }
    // Both halves are taken by copies first, so that a refused half
    // cannot leave the MAC with one new and one old key.
    const unsigned int half = keyOctets / 2;
    std::unique_ptr<LaBc> first(cipher->clone());
    std::unique_ptr<LaBc> second(cipher2->clone());
    first->setKey(key, half, LA_EXPAND_BOTH);
    second->setKey(key + half, half, LA_EXPAND_BOTH);
    cipher = std::move(first);
    cipher2 = std::move(second);
    // A session begun under the old key cannot go on, since its chain was encrypted with that key.
    processing = false;
    ready = false;
}

bool LaEMac::isKeySet() const {
    return hasKey(*cipher) && hasKey(*cipher2);
}

void LaEMac::init() {
    // The shared base routine gets its error texts from here, so that a failure names
    // LaEMac::init.
    static constexpr SessionTexts texts{
        LA_SITE(LaNotInitException, "Nie wprowadzono klucza.", "LaEMac::init"),
        LA_SITE(LaFsmException,
                "Przy dopełnieniu LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej instancji funkcji init.",
                "LaEMac::init"),
    };
    openSession(texts);
}

void LaEMac::init(unsigned int messageOctets) {
    static constexpr LengthSessionTexts texts{
        LA_SITE(LaNotInitException, "Nie wprowadzono klucza.", "LaEMac::init"),
        LA_SITE(LaFsmException,
                "Przy dopełnieniu innym niż LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej instancji "
                "funkcji init.",
                "LaEMac::init"),
        LA_SITE(LaArgumentRangeException,
                "Reprezentacja liczby oktetów jest dłuższa niż długość bloku schematu.", "LaEMac::init"),
    };
    openLengthSession(messageOctets, texts);
}

void LaEMac::finish() {
    static constexpr FinishTexts texts{
        LA_SITE(LaFsmException, "Nie rozpoczęta sesja.", "LaEMac::finish"),
        LA_SITE(LaEncryptionDecryptionException,
                "Wybrano brak dopełnienia ale dane nie są wielokrotnością długości bloku.", "LaEMac::finish"),
        LA_SITE(LaInternalErrorException, "Funkcja laMacPad zwróciła dopełnienie złej długości.",
                "LaEMac::finish"),
    };
    // The argument is evaluated first, so the chain is closed, and any failure in closing it
    // thrown, before cipher2 is used.
    cipher2->encryptBlock(closeChain(texts), nullptr);
    completeMac();
}

unsigned int LaEMac::getId() const {
    return LA_MAC_EMAC;
}

const char *LaEMac::getName() const {
    return "EMAC";
}

unsigned int LaEMac::getMinKeyOctets() const {
    // The limits describe the joined key: if the cipher takes 16 to 32 octets in steps of 8, this
    // class reports 32 to 64 in steps of 16.
    return 2 * cipher->getMinKeyOctets();
}

unsigned int LaEMac::getMaxKeyOctets() const {
    return 2 * cipher->getMaxKeyOctets();
}

unsigned int LaEMac::getStepKeyOctets() const {
    return 2 * cipher->getStepKeyOctets();
}

const std::uint32_t *LaEMac::getOidArcs() const {
    return EMAC_OID_ARCS;
}

const LaOctet *LaEMac::getOidDer() const {
    return EMAC_OID_DER;
}
