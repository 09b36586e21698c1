/*
 * Supplies the AES block cipher as a Rijndael with a fixed four-word block, and sends the block
 * work to a table of kernels picked for the processor. The table is chosen on first use and then
 * shared by the objects, each of which holds a pointer to it. The overrides add the key schedule
 * and the round count Nr and check nothing themselves, so the needed schedule must be expanded
 * before they run.
 */
#include "cpu/cpuroutines.h"
#include "labasic/laalloc.h"
#include "lasym/aes_kernels.h"
#include "lasym/larijndael.h"

namespace {

const std::uint32_t OID_ARCS[] = {6, 1, 0, 18033, 3, 2, 1};
// The same identifier as OID_ARCS in DER form, tag and length first; the two must agree.
const LaOctet OID_DER[] = {0x06, 0x07, 0x28, 0x81, 0x8C, 0x71, 0x03, 0x02, 0x01};

// The highest set that the routine table allows (each set also checks the
// processor's own features).
const LaAesKernels &chooseKernels() {
    const orvalis::platform::CpuFeatures &f = orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::aes);
    // The tests run from the widest vectors down. A getter may return null although the flag is
    // set, and control then falls to the next test: with avx512f set but no kernels from
    // laAesVaesKernels, the 256-bit set is tried next.
    if (f.avx512f)
        if (const LaAesKernels *k = laAesVaesKernels()) return *k;
    if (f.avx2 && f.vaes)
        if (const LaAesKernels *k = laAesVaes256Kernels()) return *k;
    if (f.aesni)
        if (const LaAesKernels *k = laAesNiKernels()) return *k;
    // Returned by reference, so there is a usable set even when no flag is set.
    return laAesPortableKernels();
}

}  // namespace

const LaAesKernels &laAesKernels() {
    // Initialised once, on the first call; a later change of the routine table does not alter the
    // choice.
    static const LaAesKernels &chosen = chooseKernels();
    return chosen;
}

LaAes::LaAes() : LaRijndael(4), kernels(&laAesKernels()) {}

LaBc *LaAes::clone() const { return LA_NEW_OBJECT(LaAes, *this); }
unsigned int LaAes::getId() const { return LA_BC_AES; }
const char *LaAes::getName() const { return "AES"; }
unsigned int LaAes::getBlockOctets() const { return 16; }
unsigned int LaAes::getMinKeyOctets() const { return 16; }
unsigned int LaAes::getMaxKeyOctets() const { return 32; }
// With the limits 16 and 32, the check in LaBc::setKey accepts 16, 24 and 32 octets; 20 fails
// because 20 % 8 is 4.
unsigned int LaAes::getStepKeyOctets() const { return 8; }
const std::uint32_t *LaAes::getOidArcs() const { return OID_ARCS; }
const LaOctet *LaAes::getOidDer() const { return OID_DER; }

void LaAes::_encryptBlock(const LaOctet *input, LaOctet *output) {
    kernels->encryptBlock(encSchedule, Nr, input, output);
}

void LaAes::_decryptBlock(const LaOctet *input, LaOctet *output) {
    kernels->decryptBlock(decSchedule, Nr, input, output);
}

void LaAes::_encryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks) {
    kernels->encryptBlocks(encSchedule, Nr, in, out, blocks);
}

void LaAes::_decryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks) {
    kernels->decryptBlocks(decSchedule, Nr, in, out, blocks);
}

void LaAes::_cbcEncryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    kernels->cbcEncryptBlocks(encSchedule, Nr, iv, in, out, blocks);
}

void LaAes::_cbcDecryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    kernels->cbcDecryptBlocks(decSchedule, Nr, iv, in, out, blocks);
}

// Counter mode encrypts the counter in both directions, so it needs the encryption schedule even
// for decryption.
void LaAes::_ctr32EncryptBlocks(LaOctet *counter, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    kernels->ctr32EncryptBlocks(encSchedule, Nr, counter, in, out, blocks);
}

// False means that the kernel set has no GCM routine; counter, y and out are then untouched and
// the caller must do the work another way.
bool LaAes::_gcmCryptBlocks(bool decrypt, LaOctet *counter, const LaGhashTable &table, LaOctet *y,
                            const LaOctet *in, LaOctet *out, std::size_t blocks) {
    const auto crypt = decrypt ? kernels->gcmDecryptBlocks : kernels->gcmEncryptBlocks;
    if (crypt == nullptr) return false;
    // The encryption schedule serves decryption too, since GCM runs the cipher in counter mode.
    crypt(encSchedule, Nr, counter, table, y, in, out, blocks);
    return true;
}
