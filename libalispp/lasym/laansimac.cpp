/*
 * Finishes a CBC-MAC with two further block operations under two keys. The base class runs the
 * chain and the session; finish takes the chain value from closeChain, transforms it in place and
 * hands over to completeMac.
 */
#include "lasym/laansimac.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "lasym/labc.h"

namespace {

constexpr std::uint32_t ANSI_MAC_OID_ARCS[] = {6, 1, 0, 9797, 1, 3, 3};
constexpr LaOctet ANSI_MAC_OID_DER[] = {0x06, 0x06, 0x28, 0xCC, 0x45, 0x01, 0x03, 0x03};

}  // namespace

LaAnsiMac::LaAnsiMac(int cipherId, int padding) : LaEMac(cipherId, padding) {}

LaAnsiMac *LaAnsiMac::clone() const {
    return LA_NEW_OBJECT(LaAnsiMac, *this);
}

void LaAnsiMac::finish() {
    // The exceptions for closeChain to raise, so that its errors carry the name of this class's
    // method.
    static constexpr FinishTexts texts{
        LA_SITE(LaFsmException, "Nierozpoczęta sesja.", "LaAnsiMac::finish"),
        LA_SITE(LaEncryptionDecryptionException, "Niewłaściwa długość danych przy braku dopełnienia.",
                "LaAnsiMac::finish"),
        LA_SITE(LaInternalErrorException, "Funkcja laMacPad nie zwróciła pełnego bloku.", "LaAnsiMac::finish"),
    };
    LaOctet *mac = closeChain(texts);
    // The null output makes both calls work in place on mac, and their order matters. With equal
    // keys the two cancel out and the plain CBC-MAC value remains.
    cipher2->decryptBlock(mac, nullptr);
    cipher->encryptBlock(mac, nullptr);
    completeMac();
}

unsigned int LaAnsiMac::getId() const {
    return LA_MAC_ANSI_MAC;
}

const char *LaAnsiMac::getName() const {
    return "ANSI MAC";
}

const std::uint32_t *LaAnsiMac::getOidArcs() const {
    return ANSI_MAC_OID_ARCS;
}

const LaOctet *LaAnsiMac::getOidDer() const {
    return ANSI_MAC_OID_DER;
}
