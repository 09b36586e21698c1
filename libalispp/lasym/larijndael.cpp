/*
 * Runs Rijndael for blocks of 4 to 8 words through lookup tables. The constructor fixes the block
 * size and row shifts, _setKey derives the round count, and the expansion methods fill one
 * schedule per direction. Both directions share cryptBlock, which differs only in the schedule,
 * offsets and tables it is given. The matching schedule must be expanded before a block is
 * processed. cryptBlock works in the state member, so one object handles one block at a time.
 */
#include "lasym/larijndael.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/larijndael_tables.h"

using namespace larijndael;

namespace {

// Row-shift offsets C1, C2, C3 by block length Nb = 4 .. 8.
constexpr unsigned int SHIFT_OFFSETS[5][3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 4}, {1, 3, 4}};

const std::uint32_t OID_ARCS[] = {0};
const LaOctet OID_DER[] = {0x06, 0x00};

std::uint32_t loadWord(const LaOctet *p) { return packWord(p[0], p[1], p[2], p[3]); }

void storeWord(LaOctet *p, std::uint32_t w) {
    for (unsigned int k = 0; k < 4; ++k) p[k] = octetOf(w, k);
}

std::uint32_t subWord(std::uint32_t w) {
    return packWord(SBOX[octetOf(w, 0)], SBOX[octetOf(w, 1)], SBOX[octetOf(w, 2)], SBOX[octetOf(w, 3)]);
}

}  // namespace

LaRijndael::LaRijndael(unsigned int blockWords) : Nb(blockWords) {
    if (blockWords < 4) LA_THROW(LaArgumentRangeException, "Za mała długość bloku.", "LaRijndael::LaRijndael");
    if (blockWords > 8) LA_THROW(LaArgumentRangeException, "Za duża długość bloku.", "LaRijndael::LaRijndael");
    // Decryption shifts rows back by C, which modulo Nb equals going forward by Nb - C. For Nb = 8
    // the offsets 1, 3, 4 become 7, 5, 4, and no index goes negative.
    for (unsigned int k = 0; k < 3; ++k) {
        encOffsets[k] = SHIFT_OFFSETS[Nb - 4][k];
        decOffsets[k] = Nb - SHIFT_OFFSETS[Nb - 4][k];
    }
}

LaRijndael::~LaRijndael() {
    // Every array is wiped, expanded or not: a replaced key leaves its
    // schedules behind with the flags already cleared.
    laSecureZero(encSchedule, sizeof encSchedule);
    laSecureZero(decSchedule, sizeof decSchedule);
    laSecureZero(state, sizeof state);
}

LaBc *LaRijndael::clone() const { return LA_NEW_OBJECT(LaRijndael, *this); }
unsigned int LaRijndael::getId() const { return LA_BC_RIJNDAEL; }
const char *LaRijndael::getName() const { return "RIJNDAEL"; }
unsigned int LaRijndael::getBlockOctets() const { return 4 * Nb; }
unsigned int LaRijndael::getMinKeyOctets() const { return 16; }
unsigned int LaRijndael::getMaxKeyOctets() const { return 32; }
unsigned int LaRijndael::getStepKeyOctets() const { return 4; }
const std::uint32_t *LaRijndael::getOidArcs() const { return OID_ARCS; }
const LaOctet *LaRijndael::getOidDer() const { return OID_DER; }
bool LaRijndael::hasSeparateDecryptionKey() const { return true; }

void LaRijndael::_setKey(const LaOctet *externalKey, unsigned int keyOctets) {
    key = LaOctMem(externalKey, keyOctets);
    Nk = keyOctets / 4;
    // The longer of block and key sets the rounds: Nb = 4 with a 24-octet key gives Nk = 6 and Nr
    // = 12. The maximum, 8 x (14 + 1) = 120 words, just fills the schedule arrays.
    Nr = (Nb > Nk ? Nb : Nk) + 6;
}

void LaRijndael::_expandEncryptionKey() {
    const LaOctet *k = key.getBuffer();
    const unsigned int total = Nb * (Nr + 1);
    for (unsigned int i = 0; i < Nk; ++i) encSchedule[i] = loadWord(k + 4 * i);
    LaOctet rcon = 1;
    for (unsigned int i = Nk; i < total; ++i) {
        std::uint32_t t = encSchedule[i - 1];
        if (i % Nk == 0) {
            // RotWord: the low octet moves to the top.
            t = subWord(rotl32(t, 24)) ^ rcon;
            // Doubling in GF(2^8) keeps the constant in one octet: after 0x80 comes 0x1B. Nb = 8
            // with Nk = 4 goes that far, as it uses 29 constants.
            rcon = xtime(rcon);
        } else if (Nk > 6 && i % Nk == 4) {
            // Keys of 7 or 8 words get an extra substitution in mid-group, for Nk = 8 at i = 12,
            // 20 and so on.
            t = subWord(t);
        }
        encSchedule[i] = encSchedule[i - Nk] ^ t;
    }
}

void LaRijndael::_expandDecryptionKey() {
    // The decryption schedule is computed from the encryption one, which must therefore exist
    // first.
    if (!encryptionKeyExpanded) {
        _expandEncryptionKey();
        encryptionKeyExpanded = 1;
    }
    for (unsigned int r = 0; r <= Nr; ++r) {
        const std::uint32_t *src = encSchedule + (Nr - r) * Nb;
        std::uint32_t *dst = decSchedule + r * Nb;
        // The inner decryption rounds apply InvMixColumns before adding the round key, so these
        // keys need the same transform. The initial key addition and the last round have no such
        // step, and their keys are copied as they are.
        const bool outer = r == 0 || r == Nr;
        for (unsigned int j = 0; j < Nb; ++j) dst[j] = outer ? src[j] : invMixColumn(src[j]);
    }
}

void LaRijndael::cryptBlock(const std::uint32_t *schedule, const unsigned int *offsets, bool decrypt,
                            const LaOctet *input, LaOctet *output) {
    const RoundTables &t = decrypt ? TD : TE;
    const std::array<std::uint32_t, 256> &last = decrypt ? INV_SBOX_WORDS : SBOX_WORDS;
    const unsigned int c1 = offsets[0], c2 = offsets[1], c3 = offsets[2];

    std::uint32_t *cur = state[0];
    std::uint32_t *next = state[1];
    // The second copy at j + Nb serves the shifted reads below: with Nb = 4, j = 3 and offset 1,
    // cur[4] is word 0 again.
    for (unsigned int j = 0; j < Nb; ++j) cur[j] = cur[j + Nb] = loadWord(input + 4 * j) ^ schedule[j];

    for (unsigned int r = 1; r < Nr; ++r) {
        const std::uint32_t *rk = schedule + r * Nb;
        for (unsigned int j = 0; j < Nb; ++j) {
            next[j] = next[j + Nb] = t[0][octetOf(cur[j], 0)] ^ t[1][octetOf(cur[j + c1], 1)] ^
                                     t[2][octetOf(cur[j + c2], 2)] ^ t[3][octetOf(cur[j + c3], 3)] ^ rk[j];
        }
        std::uint32_t *swap = cur;
        cur = next;
        next = swap;
    }

    // The last round leaves out the column mixing, so each mask takes one substituted octet in its
    // own position. No round follows, so the copy at j + Nb is not needed.
    const std::uint32_t *rk = schedule + Nr * Nb;
    for (unsigned int j = 0; j < Nb; ++j) {
        next[j] = (last[octetOf(cur[j], 0)] & 0x000000FFu) ^ (last[octetOf(cur[j + c1], 1)] & 0x0000FF00u) ^
                  (last[octetOf(cur[j + c2], 2)] & 0x00FF0000u) ^ (last[octetOf(cur[j + c3], 3)] & 0xFF000000u) ^
                  rk[j];
    }
    // The input has been read in full by now, so output may be the same buffer.
    for (unsigned int j = 0; j < Nb; ++j) storeWord(output + 4 * j, next[j]);
}

void LaRijndael::_encryptBlock(const LaOctet *input, LaOctet *output) {
    cryptBlock(encSchedule, encOffsets, false, input, output);
}

void LaRijndael::_decryptBlock(const LaOctet *input, LaOctet *output) {
    // decSchedule already holds the round keys in reverse order, so cryptBlock walks forward
    // through it too.
    cryptBlock(decSchedule, decOffsets, true, input, output);
}
