// The nodes' rows and rules over attributes stored in their caches, and the
// seeded generator.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/cspdataobj.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/seededrandom.h"

namespace {

void Store(CardObjectInfo &node, CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) {
    CK_ATTRIBUTE attribute{type, const_cast<void *>(value), length};
    ASSERT_EQ(node.GetPkcs11Object()->StoreTemplate(&attribute, 1), CKR_OK);
}

void StoreUlong(CardObjectInfo &node, CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
    Store(node, type, &value, sizeof value);
}

std::string Row(CardObjectInfo &node, const char *caption) {
    const ObjectProperties *row = node.properties.FindChild(QString::fromUtf8(caption));
    return row != nullptr ? row->GetValue().toStdString() : "<none>";
}

TEST(SecretKeyNode, LengthFromValueLen) {
    struct Case {
        CK_KEY_TYPE type;
        CK_ULONG valueLen;
        const char *shown;
    } cases[] = {
        {CKK_DES3, 24, "168 bitów"},
        {CKK_DES3, 24UL << 24, "168 bitów"},  // arrived byte-reversed
        {CKK_AES, 32, "256 bitów"},
        {CKK_GENERIC_SECRET, 0, "0 bitów"},
    };
    for (const Case &c : cases) {
        SecretKeyObj key;
        StoreUlong(key, CKA_KEY_TYPE, c.type);
        StoreUlong(key, CKA_VALUE_LEN, c.valueLen);
        key.isRead = 1;
        key.BuildProperties();
        EXPECT_EQ(Row(key, "Długość klucza"), c.shown) << c.valueLen;
        EXPECT_EQ(key.properties.GetCaption().toStdString(), "Klucz sekretny");
        EXPECT_EQ(Row(key, "Etykieta"), "<none>");
    }
}

TEST(DataNode, SizeRowsAndPlurals) {
    struct Case {
        std::int32_t objectSize;
        std::size_t valueLength;
        const char *size;
        const char *valueSize;
    } cases[] = {
        {1, 1, "1 bajt", "1 bajt"},       {2, 5, "2 bajty", "5 bajtów"},   {12, 22, "12 bajtów", "22 bajty"},
        {0, 25, "0 bajtów", "25 bajtów"}, {-1, 2, "<none>", "2 bajty"},
    };
    for (const Case &c : cases) {
        DataObj data;
        const std::vector<std::uint8_t> value(c.valueLength, 0x41);
        Store(data, CKA_VALUE, value.data(), value.size());
        const char label[] = "dane";
        Store(data, CKA_LABEL, label, 4);
        data.objectSize = c.objectSize;
        data.isRead = 1;
        data.BuildProperties();
        EXPECT_EQ(Row(data, "Rozmiar obiektu na karcie"), c.size);
        EXPECT_EQ(Row(data, "Rozmiar wartości obiektu"), c.valueSize);
        EXPECT_EQ(Row(data, "Identyfikator"), "<brak atrybutu>");
        EXPECT_EQ(data.properties.GetCaption().toStdString(), "Obiekt danych: dane");
        EXPECT_EQ(data.GetImageIndex(), 7);
    }
}

TEST(DataNode, CspDataObjectByApplicationAndIdentifier) {
    CSPDataObj_v11 record;
    CSPContainerObj_v11 *container = record.AddContainer();
    ASSERT_NE(container, nullptr);
    container->SetName(QStringLiteral("kontener"));
    container->SetDefault(true);
    const std::uint8_t id[] = {0xAB, 0x01};
    container->SetField(CSPContainerObj_v11::SignatureKeyId, id, sizeof id);
    std::vector<std::uint8_t> der;
    ASSERT_TRUE(record.Encode(der));
    struct Case {
        const char *application;
        const char *oid;  // null: no CKA_OBJECT_ID
        int parsed;
    } cases[] = {
        {"KALVEX CSP 1.1", nullptr, 1},
        {"KALVEX CSP 1.1", kCspDataObjectId, 1},
        {"KALVEX CSP 1.1", "1.3.6.1.4.1.32473.2.6.2", 0},
        {"KALVEX CSP", nullptr, 0},
    };
    for (const Case &c : cases) {
        DataObj data;
        data.application = QString::fromUtf8(c.application);
        if (c.oid != nullptr) {
            data.objectId = ASNobjectId(c.oid);
            data.hasObjectId = 1;
        }
        Store(data, CKA_VALUE, der.data(), der.size());
        CSPDataObj_v11 read;
        EXPECT_EQ(data.ParseCspDataObject(read), c.parsed) << c.application << " " << (c.oid ? c.oid : "-");
        EXPECT_EQ(data.cspObjectState, c.parsed);
        if (c.parsed == 0) continue;
        data.AddCspContainerRows(read);
        const ObjectProperties *group = data.properties.FindChild(QStringLiteral("Informacje o kontenerach"));
        ASSERT_NE(group, nullptr);
        const ObjectProperties *row = group->FindChild(QStringLiteral("kontener"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetValue().toStdString(), "<domyślny>");
        const ObjectProperties *key = row->FindChild(QStringLiteral("Identyfikator klucza do podpisywania"));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetValue().toStdString(), "AB 01");
        EXPECT_NE(key->FindChild(QStringLiteral("Brak certyfikatu klucza CSP")), nullptr);
    }
}

TEST(CertificateNode, UndecodableValueShowsItsErrorAndAttributes) {
    CertificateObj certificate;
    const std::uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x05};
    Store(certificate, CKA_VALUE, junk, sizeof junk);
    const std::uint8_t serial[] = {0x00, 0x12, 0x34};
    Store(certificate, CKA_SERIAL_NUMBER, serial, sizeof serial);
    StoreUlong(certificate, CKA_CERTIFICATE_TYPE, CKC_X_509);
    certificate.isRead = 1;
    EXPECT_EQ(certificate.DecodeValue(), 0);
    EXPECT_EQ(certificate.isDecoded, 0);
    certificate.BuildProperties();
    EXPECT_EQ(Row(certificate, "Wystąpił błąd podczas odczytu atrybutów obiektu"), "Nieprawidłowy format certyfikatu");
    EXPECT_EQ(Row(certificate, "Typ obiektu"), "Certyfikat X-509");
    EXPECT_EQ(Row(certificate, "Numer seryjny"), "4660");
    EXPECT_EQ(certificate.GetImageIndex(), 13);
    std::uint8_t hash[20];
    EXPECT_TRUE(certificate.ComputeHash(hash));
}

TEST(KeyNodes, UnreadKeysShowUnknownLengthAndTheirLinksUnhook) {
    auto key = std::make_unique<PrvKey>();
    auto pub = std::make_unique<PublKey>();
    auto certificate = std::make_unique<CertificateObj>();
    key->pairedPublicKey = pub.get();
    pub->pairedPrivateKey = key.get();
    key->certificates.push_back(certificate.get());
    certificate->privateKey = key.get();
    key->BuildProperties();
    EXPECT_EQ(Row(*key, "Długość klucza"), "nieznana");
    EXPECT_EQ(Row(*key, "Wystąpił błąd podczas odczytu atrybutów obiektu"), "");
    EXPECT_EQ(key->GetImageIndex(), 14);
    certificate.reset();
    EXPECT_TRUE(key->certificates.empty());
    key.reset();
    EXPECT_EQ(pub->pairedPrivateKey, nullptr);
}

TEST(SeededRandom, CallerSeedNeverStandsAlone) {
    const std::uint8_t seed[32] = {1, 2, 3};
    std::uint8_t a[32] = {}, b[32] = {};
    ASSERT_TRUE(FillRandomFromSeed(a, sizeof a, seed, sizeof seed));
    ASSERT_TRUE(FillRandomFromSeed(b, sizeof b, seed, sizeof seed));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
    ASSERT_TRUE(FillRandomFromSeed(a, sizeof a, nullptr, 0));
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

}  // namespace
