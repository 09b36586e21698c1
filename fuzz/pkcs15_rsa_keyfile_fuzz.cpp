// RSA key files from outside: the file image decoded as a private key
// (the PKCS#15 object or a PKCS#1 RSAPrivateKey) and as a public key
// (RSAPublicKey or a SubjectPublicKeyInfo tagged [1] either way). A value
// that decodes encodes again in its form and decodes back to the same form
// and modulus; small private keys run the software decryption over the
// image's tail.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libutils/src/memfile.h"

namespace {

using fuzz::Bytes;

// Files larger than a card's are not read.
constexpr std::size_t kMaxFile = 0x10000;

void fill(MemFile &file, const std::uint8_t *data, std::size_t size)
{
    if (size != 0)
        file.Write(static_cast<std::int32_t>(size), data);
    file.Seek(0);
}

Bytes modulusOf(ASNinteger &value)
{
    Bytes out(value.data, value.data + (value.data != nullptr ? value.length : 0));
    while (!out.empty() && out.front() == 0)
        out.erase(out.begin());
    return out;
}

template <class Key>
void roundTrip(Key &key)
{
    const std::int32_t form = key.GetValueForm();
    if (form < SC_PKCS15_VALUE_OBJECT)
        return;
    MemFile out;
    const ScStatus encoded = key.Encode(out);
    FUZZ_CHECK(encoded > 0);
    Key again(nullptr);
    MemFile in;
    fill(in, out.GetPointer(0), static_cast<std::size_t>(out.GetSize()));
    FUZZ_CHECK(again.Decode(in, out.GetSize()) > 0);
    FUZZ_CHECK(again.GetValueForm() == form);
    FUZZ_CHECK(modulusOf(again.Value().modulus) == modulusOf(key.Value().modulus));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxFile)
        return 0;
    {
        SCPkcs15PrivateRsaKeyObject key(nullptr);
        MemFile in;
        fill(in, data, size);
        const ScStatus rv = key.Decode(in, static_cast<std::int32_t>(size));
        if (rv > 0) {
            FUZZ_CHECK(static_cast<std::size_t>(rv) <= size);
            roundTrip(key);
            ASNPkcs15RSAPrivateKeyObject &value = key.Value();
            const Bytes n = modulusOf(value.modulus);
            if (!n.empty() && n.size() <= 128 && size >= n.size()) {
                Bytes out(n.size());
                std::uint32_t length = static_cast<std::uint32_t>(out.size());
                const ScStatus plain = SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(
                    value, 2, data + size - n.size(), static_cast<std::uint32_t>(n.size()), out.data(), &length);
                FUZZ_CHECK(plain != SC_OK || length <= n.size() - 11);
            }
        }
    }
    {
        SCPkcs15PublicRsaKeyObject key(nullptr);
        MemFile in;
        fill(in, data, size);
        const ScStatus rv = key.Decode(in, static_cast<std::int32_t>(size));
        if (rv > 0) {
            FUZZ_CHECK(static_cast<std::size_t>(rv) <= size);
            roundTrip(key);
        }
    }
    return 0;
}
