// Building a PKCS#12 file: certificates in one encrypted content, each key
// shrouded in its own data content, the bags of other types in one encrypted
// content, then the MAC over the authenticated safe.

#include <memory>
#include <stdexcept>

#include "labasic/laexception.h"
#include "libasn/asnoids.h"
#include "libpkcs12/pfx.h"
#include "libpkcs12/pfxmac.h"
#include "libpkcs12/pfxpbes2encryption.h"
#include "libutils/src/vidid.h"

namespace {

// A ContentInfo of `type` with the encoding of `content` appended to `safe`.
void appendContent(ASNsequenceList<ContentInfo<ASNany>> &safe, const ASNobjectId &type, ASNobject &content) {
    ContentInfo<ASNany> *info = safe.AddNew();
    if (!info) throw std::bad_alloc();
    info->contentType = type;
    info->content.inner.setFromObject(content);
    info->contentPresent = true;
}

// A data ContentInfo whose OCTET STRING holds a SafeContents of one copy of `bag`.
void appendSafeContents(ASNsequenceList<ContentInfo<ASNany>> &safe, SafeBag &bag) {
    ASNsequenceList<SafeBag> contents;
    SafeBag *copy = contents.AddNew();
    if (!copy) throw std::bad_alloc();
    copy->assign(bag);
    ASNoctstr octets;
    if (contents.encodeInto(octets) < 1) throw std::bad_alloc();
    appendContent(safe, oids::id_data, octets);
}

// Thrown out of the assembly when an encryption gives no result.
struct NoResult {};

template <class T>
std::unique_ptr<T> required(T *result) {
    if (!result) throw NoResult();
    return std::unique_ptr<T>(result);
}

}  // namespace

int Pfx::assemble(PfxEncryption &keyEncryption, PfxEncryption &certEncryption, PfxMac &mac) {
    authenticatedSafe.Clear();
    if (certBags) {
        auto data = required(certEncryption.encryptDataWithNewSalt(*certBags));
        appendContent(authenticatedSafe, oids::id_encryptedData, *data);
    }
    if (keys || keyBags) {
        if (!keys) keys = std::make_unique<ASNsequenceList<PrivateKeyInfo>>();
        if (!keyBags) keyBags = std::make_unique<ASNsequenceList<SafeBag>>();
        ASNsequenceList<PrivateKeyInfo> &keyList = *keys;
        ASNsequenceList<SafeBag> &bagList = *keyBags;
        ListPosition keyPos = keyList.GetHeadPosition();
        ListPosition bagPos = bagList.GetHeadPosition();
        while (keyPos && bagPos) {
            PrivateKeyInfo *key = keyList.GetNext(keyPos);
            SafeBag *bag = bagList.GetNext(bagPos);
            auto shrouded = required(keyEncryption.encryptPrivateKeyWithNewSalt(*key));
            bag->bagId = oids::pkcs8ShroudedKeyBag;
            bag->bagValue.inner.setFromObject(*shrouded);
            appendSafeContents(authenticatedSafe, *bag);
        }
    }
    if (secretBags) {
        // Bags of other types, as they are, in one encrypted content.
        auto data = required(certEncryption.encryptDataWithNewSalt(*secretBags));
        appendContent(authenticatedSafe, oids::id_encryptedData, *data);
    }
    ASNoctstr &content = authSafe.content.inner;
    if (authenticatedSafe.encodeInto(content) < 1) throw NoResult();
    authSafe.contentType = oids::id_data;
    authSafe.contentPresent = true;

    mac.advanceSalt();
    auto computed = required(mac.computeMacData(content.valueData(), content.length));
    std::vector<std::uint8_t> der;
    if (computed->encode(der) < 1 || macData.readFrom(der, 0) != static_cast<int>(der.size())) throw NoResult();
    return 1;
}

int Pfx::buildWithConfig(const PbeConfig &keyConfig, const PbeConfig &certConfig, const PfxMacConfig &macConfig,
                         const std::u16string &password, const std::uint8_t *salt, int saltLength) {
    if (saltLength < 0 || (!salt && saltLength > 0)) return 0;
    // Every use advances the salt first, so even an empty one starts a chain.
    PfxSaltBuffer saltBuffer(salt, salt + saltLength);
    try {
        std::unique_ptr<PfxEncryption> keyEncryption(createPfxEncryption(keyConfig, password, saltBuffer));
        std::unique_ptr<PfxEncryption> certEncryption(createPfxEncryption(certConfig, password, saltBuffer));
        PfxMac mac(macConfig, password, saltBuffer);
        return assemble(*keyEncryption, *certEncryption, mac);
    } catch (const LaException &e) {
        authenticatedSafe.Clear();
        throw VididException(e.what());
    } catch (...) {
        // Also the exceptions the encryption objects and the MAC raise themselves.
        authenticatedSafe.Clear();
        return 0;
    }
}

int Pfx::build(int cipher, const std::u16string &password, const std::uint8_t *salt, int saltLength) {
    if (cipher != 4 && cipher != 7) return 0;
    const PbeConfig config(PfxPbes1Config{2048, cipher == 4 ? 0 : 2});
    return buildWithConfig(config, config, PfxMacConfig{2048, 16, 0}, password, salt, saltLength);
}
