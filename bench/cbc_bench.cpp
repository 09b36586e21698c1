// AES over 16 KiB messages without padding, CBC and ECB through LaCbc and
// LaEcb (init, one step, finish) against EVP (IV reset, one update, final)
// with the same key and IV; counter mode through LaAes's bulk routine
// against EVP's AES-CTR.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "lasym/laecb.h"
#include "lasym/larijndael.h"
#include "lasym/lasymenc.h"
#include "routines.h"

namespace {

// A multiple of the 16-octet block, 1024 blocks in all, as the modes without padding need whole
// blocks.
constexpr unsigned int MESSAGE_OCTETS = 16 * 1024;

constexpr LaOctet KEY[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                             0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                             0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
// The CBC rows chain from this value, and the counter rows use it as their first counter block.
constexpr LaOctet IV[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                            0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

// The factor 31 is odd, so the octets run through all 256 values before repeating: 7, 38, 69 and
// so on, with index 8 giving 255 and index 9 wrapping to 30. The decrypt rows take the same octets
// as ciphertext, which works because without padding there is nothing in the plaintext to check.
std::vector<LaOctet> message() {
    std::vector<LaOctet> m(MESSAGE_OCTETS);
    for (unsigned int i = 0; i < MESSAGE_OCTETS; ++i) m[i] = static_cast<LaOctet>(i * 31 + 7);
    return m;
}

// Mode is LaCbc or LaEcb, which share the constructor and the calls used here. A direction of 0
// encrypts and 1 decrypts. The key is set once outside the loop, so its setup is not timed.
template <class Mode>
void ours(benchmark::State &state, unsigned int keyOctets, int direction) {
    state.SetLabel(benchroutines::aes());
    Mode mode(LA_BC_AES, LA_SYM_PAD_NONE);
    mode.setKey(KEY, keyOctets);
    const std::vector<LaOctet> in = message();
    std::vector<LaOctet> out(MESSAGE_OCTETS + 16);
    for (auto _ : state) {
        // Starting anew in each iteration keeps the runs alike: in CBC the first block is again
        // chained to IV and not to the end of the previous message. ECB has no chaining, but gets
        // the same arguments because the template is shared.
        mode.init(direction, IV, 16);
        const unsigned int n = mode.step(in.data(), MESSAGE_OCTETS, out.data());
        // The count returned by step is the offset at which finish may go on writing; the 16 spare
        // octets of the buffer leave room for one more block there.
        mode.finish(out.data() + n);
        benchmark::DoNotOptimize(out.data());
        // DoNotOptimize is given only the pointer; the clobber makes the compiler treat the octets
        // behind it as read, so the writes must really take place.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MESSAGE_OCTETS);
}

void openssl(benchmark::State &state, const EVP_CIPHER *cipher, int direction) {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    // EVP counts the other way round: its flag is 1 to encrypt and 0 to decrypt, so direction 0
    // becomes 1.
    const int enc = direction == 0 ? 1 : 0;
    if (ctx == nullptr || EVP_CipherInit_ex(ctx, cipher, nullptr, KEY, IV, enc) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        state.SkipWithError("EVP_CipherInit_ex failed");
        return;
    }
    const std::vector<LaOctet> in = message();
    std::vector<LaOctet> out(MESSAGE_OCTETS + 16);
    for (auto _ : state) {
        int n = 0, last = 0;
        // A null cipher and key keep those set before the loop, so only the IV is reset and the
        // key schedule is not computed again.
        EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, IV, enc);
        EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(MESSAGE_OCTETS));
        // After whole blocks without padding this adds no output and leaves last at 0; it is
        // called so that both sides go through a complete message.
        EVP_CipherFinal_ex(ctx, out.data() + n, &last);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MESSAGE_OCTETS);
}

// The counter's low 32 bits do not wrap within a message.
void oursCtr(benchmark::State &state, unsigned int keyOctets) {
    // Counter mode encrypts counter blocks in both directions, so the encryption schedule is the
    // one needed. No finishing call follows, hence an output buffer of exactly the message size.
    state.SetLabel(benchroutines::aes());
    LaAes aes;
    aes.setKey(KEY, keyOctets, LA_EXPAND_ENCRYPT);
    const std::vector<LaOctet> in = message();
    std::vector<LaOctet> out(MESSAGE_OCTETS);
    LaOctet counter[16];
    for (auto _ : state) {
        // The routine gets a writable counter, so it is filled from IV each time and every
        // iteration starts at the same block. Read big-endian, its last four octets are
        // 0x0c0d0e0f, and 1024 blocks later 0x0c0d120f, far from wrapping.
        std::copy(IV, IV + 16, counter);
        aes._ctr32EncryptBlocks(counter, in.data(), out.data(), MESSAGE_OCTETS / 16);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MESSAGE_OCTETS);
}

// These wrappers fix the mode, key size and direction, since the functions registered below take
// only the state.
void oursAes128Encrypt(benchmark::State &state) { ours<LaCbc>(state, 16, 0); }
void oursAes256Encrypt(benchmark::State &state) { ours<LaCbc>(state, 32, 0); }
void oursAes128Decrypt(benchmark::State &state) { ours<LaCbc>(state, 16, 1); }
void oursAes256Decrypt(benchmark::State &state) { ours<LaCbc>(state, 32, 1); }
void oursAes256EcbEncrypt(benchmark::State &state) { ours<LaEcb>(state, 32, 0); }
void oursAes256EcbDecrypt(benchmark::State &state) { ours<LaEcb>(state, 32, 1); }
void oursAes128Ctr(benchmark::State &state) { oursCtr(state, 16); }
void oursAes256Ctr(benchmark::State &state) { oursCtr(state, 32); }
void opensslAes128Encrypt(benchmark::State &state) { openssl(state, EVP_aes_128_cbc(), 0); }
void opensslAes256Encrypt(benchmark::State &state) { openssl(state, EVP_aes_256_cbc(), 0); }
void opensslAes128Decrypt(benchmark::State &state) { openssl(state, EVP_aes_128_cbc(), 1); }
void opensslAes256Decrypt(benchmark::State &state) { openssl(state, EVP_aes_256_cbc(), 1); }
void opensslAes256EcbEncrypt(benchmark::State &state) { openssl(state, EVP_aes_256_ecb(), 0); }
void opensslAes256EcbDecrypt(benchmark::State &state) { openssl(state, EVP_aes_256_ecb(), 1); }
void opensslAes128Ctr(benchmark::State &state) { openssl(state, EVP_aes_128_ctr(), 0); }
void opensslAes256Ctr(benchmark::State &state) { openssl(state, EVP_aes_256_ctr(), 0); }

}  // namespace

BENCHMARK(oursAes128Encrypt)->Name("Ours/AES-128-CBC-encrypt/16KiB");
BENCHMARK(opensslAes128Encrypt)->Name("OpenSSL/AES-128-CBC-encrypt/16KiB");
BENCHMARK(oursAes256Encrypt)->Name("Ours/AES-256-CBC-encrypt/16KiB");
BENCHMARK(opensslAes256Encrypt)->Name("OpenSSL/AES-256-CBC-encrypt/16KiB");
BENCHMARK(oursAes128Decrypt)->Name("Ours/AES-128-CBC-decrypt/16KiB");
BENCHMARK(opensslAes128Decrypt)->Name("OpenSSL/AES-128-CBC-decrypt/16KiB");
BENCHMARK(oursAes256Decrypt)->Name("Ours/AES-256-CBC-decrypt/16KiB");
BENCHMARK(opensslAes256Decrypt)->Name("OpenSSL/AES-256-CBC-decrypt/16KiB");
BENCHMARK(oursAes256EcbEncrypt)->Name("Ours/AES-256-ECB-encrypt/16KiB");
BENCHMARK(opensslAes256EcbEncrypt)->Name("OpenSSL/AES-256-ECB-encrypt/16KiB");
BENCHMARK(oursAes256EcbDecrypt)->Name("Ours/AES-256-ECB-decrypt/16KiB");
BENCHMARK(opensslAes256EcbDecrypt)->Name("OpenSSL/AES-256-ECB-decrypt/16KiB");
BENCHMARK(oursAes128Ctr)->Name("Ours/AES-128-CTR/16KiB");
BENCHMARK(opensslAes128Ctr)->Name("OpenSSL/AES-128-CTR/16KiB");
BENCHMARK(oursAes256Ctr)->Name("Ours/AES-256-CTR/16KiB");
BENCHMARK(opensslAes256Ctr)->Name("OpenSSL/AES-256-CTR/16KiB");
