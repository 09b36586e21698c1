/*
 * Walks the authenticated safe of a decoded PKCS#12 file and collects the settings of its first
 * shrouded key, its first encrypted content and its MAC. The three are looked for independently,
 * so one that is absent or can't be decoded stays empty while the others are still found. Nothing
 * is decrypted, so key bags inside encrypted contents are not seen.
 */
#include "libpkcs12/pfxprotection.h"

#include <new>

#include "libasn/asnoids.h"
#include "libcms/pkcs12pbeparams.h"
#include "libpkcs12/pfx.h"
#include "libpkcs12/pfxdecryptor.h"

namespace {

void keysOf(ASNoctstr &octets, PfxProtection &protection) {
    ASNsequenceList<SafeBag> bags;
    // The bag list must fill the octets exactly; with trailing bytes keys stays empty.
    if (bags.readFrom(octets.valueData(), octets.length, 0) != octets.length) return;
    for (ListPosition pos = bags.GetHeadPosition(); pos && !protection.keys;) {
        SafeBag *bag = bags.GetNext(pos);
        if (bag->bagId != oids::pkcs8ShroudedKeyBag) continue;
        EncryptedPrivateKeyInfo shrouded;
        if (shrouded.decodeFromAny(bag->bagValue.inner) == 1)
            protection.keys = pbeConfigOf(shrouded.encryptionAlgorithm);
    }
}

}  // namespace

PfxProtection pfxProtectionOf(Pfx &pfx) {
    PfxProtection protection;
    try {
        for (ListPosition pos = pfx.authenticatedSafe.GetHeadPosition(); pos;) {
            ContentInfo<ASNany> *info = pfx.authenticatedSafe.GetNext(pos);
            if (info->contentType == oids::id_data && !protection.keys) {
                ASNoctstr octets;
                if (octets.decodeFromAny(info->content.inner) == 1) keysOf(octets, protection);
            } else if (info->contentType == oids::id_encryptedData && !protection.contents) {
                EncryptedData data;
                if (data.decodeFromAny(info->content.inner) == 1)
                    protection.contents = pbeConfigOf(data.encryptedContentInfo.contentEncryptionAlgorithm);
            }
        }
        // The index here is the number stored in PfxMacConfig::Hash (SHA-256 gives 2), so the
        // order must not change.
        static const ASNobjectId *const hashes[] = {&oids::id_sha1, &oids::id_sha224, &oids::id_sha256,
                                                    &oids::id_sha384, &oids::id_sha512};
        for (int i = 0; i < 5; ++i) {
            if (*hashes[i] != pfx.macData.mac.digestAlgorithm.algorithm) continue;
            PfxMacConfig mac;
            mac.Hash = i;
            mac.Iterations = pbePositiveInt(pfx.macData.iterations);
            mac.SaltLength = pfx.macData.macSalt.length;
            if (mac.Iterations > 0 && mac.SaltLength > 0) protection.mac = mac;
        }
    } catch (const std::bad_alloc &) {
    }
    // After running out of memory this returns what was found until then.
    return protection;
}
