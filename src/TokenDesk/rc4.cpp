#include "src/TokenDesk/rc4.h"

#include <utility>

#include "labasic/lasecure.h"

namespace {

constexpr std::size_t kIndexI = 256;
constexpr std::size_t kIndexJ = 257;
constexpr std::size_t kKeyed = 258;
constexpr std::size_t kMaxKeyLength = 256;

}  // namespace

void Rc4Clear(Rc4State &state) { laSecureZero(state.data(), state.size()); }

bool Rc4SetKey(Rc4State &state, const std::uint8_t *key, std::size_t keyLength) {
    Rc4Clear(state);
    if (key == nullptr || keyLength == 0) return false;
    if (keyLength > kMaxKeyLength) keyLength = kMaxKeyLength;
    for (std::size_t k = 0; k < 256; ++k) state[k] = static_cast<std::uint8_t>(k);
    std::uint8_t j = 0;
    for (std::size_t k = 0; k < 256; ++k) {
        j = static_cast<std::uint8_t>(j + key[k % keyLength] + state[k]);
        std::swap(state[k], state[j]);
    }
    state[kIndexI] = 0;
    state[kIndexJ] = 0;
    state[kKeyed] = 1;
    return true;
}

bool Rc4Process(Rc4State &state, const std::uint8_t *input, std::size_t length, std::uint8_t *output) {
    if (state[kKeyed] != 1) return false;
    if (length == 0) return true;
    if (input == nullptr || output == nullptr) return false;
    std::uint8_t i = state[kIndexI];
    std::uint8_t j = state[kIndexJ];
    for (std::size_t n = 0; n < length; ++n) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + state[i]);
        std::swap(state[i], state[j]);
        output[n] = input[n] ^ state[static_cast<std::uint8_t>(state[i] + state[j])];
    }
    state[kIndexI] = i;
    state[kIndexJ] = j;
    return true;
}

bool Rc4ProcessInPlace(Rc4State &state, std::uint8_t *buffer, std::size_t length) {
    return Rc4Process(state, buffer, length, buffer);
}
