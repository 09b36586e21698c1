#pragma once

// What the recipient of an `openssl cms -encrypt` envelope gives the key
// manager: the session-key data of its one recipient, the originator's key
// of a key agreement, and the content with its IV and cipher name.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/encntinf.h"
#include "libcms/envdata.h"
#include "libx509/algid.h"
#include "libx509/ecpubkey.h"
#include "src/engine/keymanager.h"
#include "testsupport/hex.h"

namespace orvalis::test {

inline constexpr std::int32_t kSha1 = 1;
inline constexpr std::int32_t kSha256 = 3;

inline Bytes octets(ASNoctstr &value) { return Bytes(value.valueData(), value.valueData() + value.length); }

// What a recipient of an OpenSSL envelope gives the key manager.
struct OpenedEnvelope {
    ContentInfo<EnvelopedData> info;
    SesKeyData data;
    std::shared_ptr<ECPublicKey> originator;
    Bytes iv;
    Bytes content;
    std::string cipher;  // the EVP name of the content cipher
};

inline void readEnvelope(const Bytes &der, OpenedEnvelope &out) {
    ASSERT_EQ(out.info.readFrom(der, 0), static_cast<int>(der.size()));
    EnvelopedData &env = out.info.content.inner;
    ASSERT_EQ(env.recipientInfos.GetCount(), 1);
    RecipientInfo *recipient = env.recipientInfos.GetHead();
    EncryptedContentInfo &content = env.encryptedContentInfo;
    out.content = octets(content.encryptedContent);
    ASNoctstr iv;
    ASSERT_GT(iv.readFromAny(content.contentEncryptionAlgorithm.parameters), 0);
    out.iv = octets(iv);
    const ASNobjectId &algorithm = content.contentEncryptionAlgorithm.algorithm;
    out.cipher = algorithm == oids::id_aes128_CBC   ? "AES-128-CBC"
                 : algorithm == oids::id_aes256_CBC ? "AES-256-CBC"
                                                    : "DES-EDE3-CBC";
    if (recipient->chosenIndex() == 0) {
        out.data.encryptedKey = octets(recipient->ktri.encryptedKey);
        out.data.bcAlgo = algorithm;
        return;
    }
    ASSERT_EQ(recipient->chosenIndex(), 1);
    KeyAgreeRecipientInfo &kari = recipient->kari;
    out.data.encryptedKey = octets(kari.recipientEncryptedKeys.GetHead()->encryptedKey);
    const ASNobjectId &scheme = kari.keyEncryptionAlgorithm.algorithm;
    out.data.hashAlgo = scheme == oids::dhSinglePass_stdDH_sha256kdf_scheme ? kSha256 : kSha1;
    out.data.kdfKind = 2;
    auto shared = std::make_shared<SharedInfo>();
    ASSERT_GT(shared->keyInfo.readFromAny(kari.keyEncryptionAlgorithm.parameters), 0);
    ASSERT_TRUE(shared->setKeyWrapAlgorithm(shared->keyInfo));
    out.data.bcAlgo = shared->keyInfo.algorithm;
    out.data.sharedInfo = shared;
    out.originator = std::make_shared<ECPublicKey>();
    out.originator->copyFrom(kari.originator.inner.originatorKey.publicKey);
}

}  // namespace orvalis::test
