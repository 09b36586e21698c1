#pragma once

// A snapshot of the X.509 certificates on the tokens of the profile's
// PKCS#11 libraries, handed out one entry at a time.

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/orvobject.h"

class PKCS11Device;
struct ORVctx;

// One certificate object; the text fields as PKCS#11 delivers them
// (blank-padded, not terminated).
struct Pkcs11TokenEntry {
    char slotDescription[64] = {};
    char manufacturerID[32] = {};
    char label[32] = {};
    SignedCertificate certificate;
    std::vector<std::uint8_t> keyId;
    // The library path followed by one zero byte.
    std::vector<std::uint8_t> libraryPath;
    char model[16] = {};
    char serialNumber[16] = {};
};

class Pkcs11TokenIterator : public ORVObject {
public:
    static constexpr std::int32_t kMaxEntries = 255;

    Pkcs11TokenIterator();
    ~Pkcs11TokenIterator() override;

    // Loads every library of the profile in force and records its tokens'
    // certificates (at most 255). Libraries and slots that fail are skipped;
    // OrvApiException EORV_PKCS11_ERR when a certificate's value cannot be read.
    void init(ORVctx *context, bool tokenPresentOnly);
    // The next entry's copies (each output may be null); false at the end.
    bool getNext(char *slotDescription, char *manufacturerID, char *label, std::uint8_t **keyId,
                 unsigned *keyIdLen, SignedCertificate **certificate, std::uint8_t **libraryPath,
                 unsigned *libraryPathLen, char *model, char *serialNumber);

    std::vector<Pkcs11TokenEntry> entries;
    std::list<std::unique_ptr<PKCS11Device>> devices;
    std::int32_t position = 0;
    std::int32_t count = 0;

private:
    // The certificates of the slots of one loaded device.
    void readSlots(PKCS11Device &device, const std::string &path);
};

int orvPkcs11GetTokenIteratorAPI(ORVctx *context, Pkcs11TokenIterator **it);
int orvPkcs11GetTokenInfoAPI(Pkcs11TokenIterator *it, char *slotDescription, char *manufacturerID, char *label,
                             std::uint8_t **keyId, unsigned *keyIdLen, SignedCertificate **certificate,
                             std::uint8_t **libraryPath, unsigned *libraryPathLen, char *model, char *serialNumber);
int orvUnloadPkcs11LibrariesAPI();
