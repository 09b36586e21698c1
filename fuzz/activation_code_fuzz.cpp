// The activation-code reader over arbitrary text, in both reading modes,
// under a fixed key.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "src/activator/activationcode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    static const ActivationCodeKey key(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    const bool codesOnly = data[0] & 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    ActivationRecord record;
    const ActivationCodeRead read = readActivationCode(text, codesOnly, key, record);
    (void)activationCodeMessage(read.error);
    return 0;
}
