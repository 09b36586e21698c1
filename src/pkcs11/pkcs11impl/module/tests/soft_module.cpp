// The test build of the module: its readers are software tokens, "Reader A"
// with one card application holding an RSA signing key ("01", made per
// process unless ORVALIS_SOFT_KEY names a PEM file with the key to hold) and
// an RSA key that needs its PIN before each use ("02"). With
// ORVALIS_SOFT_STATE naming a folder the token keeps its user PIN and the
// key pairs it generates there, so that one client run sees what an earlier
// one changed.

#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "soft_token.h"

namespace {

namespace fs = std::filesystem;

EVP_PKEY *readKey(const fs::path &file)
{
    FILE *in = std::fopen(file.c_str(), "r");
    EVP_PKEY *key = in ? PEM_read_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
    if (in) std::fclose(in);
    return key;
}

EVP_PKEY *signingKey()
{
    const char *file = std::getenv("ORVALIS_SOFT_KEY");
    EVP_PKEY *key = file && *file ? readKey(file) : nullptr;
    return key ? key : EVP_RSA_gen(2048);
}

std::string readText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

std::string unhex(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::strtol(text.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

// The user PIN as "pin", each generated key as "<hex id>.pem" with its label
// in "<hex id>.label".
void saveState(const fs::path &dir, SoftToken &token)
{
    std::ofstream(dir / "pin", std::ios::binary) << token.userPin.value;
    for (const SoftToken::GeneratedKey &made : token.generated) {
        std::ofstream(dir / (hex(made.id) + ".label"), std::ios::binary) << made.label;
        FILE *out = std::fopen((dir / (hex(made.id) + ".pem")).c_str(), "w");
        if (!out) continue;
        PEM_write_PrivateKey(out, made.key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
    }
}

void loadState(const fs::path &dir, SoftToken &token)
{
    if (fs::exists(dir / "pin")) token.userPin.value = readText(dir / "pin");
    std::set<fs::path> keys;
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir, ec))
        if (entry.path().extension() == ".pem") keys.insert(entry.path());
    for (const fs::path &file : keys) {
        EVP_PKEY *key = readKey(file);
        fs::path label = file;
        if (key) token.AddKey(key, unhex(file.stem().string()), readText(label.replace_extension(".label")), false);
    }
}

__attribute__((constructor)) void installSoftDesk() {
    // A client that exits without C_Finalize has the module release its
    // readers after this file's statics are gone: the desk detaches itself
    // first (the reader desk, made before it, outlives it).
    struct InstalledDesk : SoftDesk {
        ~InstalledDesk() { STokenDesk::Instance().SetBackend(nullptr); }
    };
    STokenDesk::Instance();
    static InstalledDesk desk;
    desk.readers.push_back({"Reader A", 1, 0});
    desk.factory = [](const std::string &reader, int application) {
        auto *token = new SoftToken(reader + " #" + std::to_string(application));
        token->AddKey(signingKey(), "01", "sign", false);
        token->AddKeyPair(true, "02", "always", true);
        token->tokenData[CKA_LABEL] = "soft card";
        const char *state = std::getenv("ORVALIS_SOFT_STATE");
        if (state && *state) {
            const fs::path dir = state;
            loadState(dir, *token);
            token->stateChanged = [dir](SoftToken &changed) { saveState(dir, changed); };
        }
        return token;
    };
    STokenDesk::Instance().SetBackend(&desk);
}

}  // namespace
