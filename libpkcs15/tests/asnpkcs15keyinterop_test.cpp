// Records our setters make, read by the independent Python reader, and
// records it writes, read by ours.

#include <gtest/gtest.h>

#include <string>

#include "libasn/asnbool.h"
#include "libpkcs15/asnpkcs15commonauthenticationobjectattributes.h"
#include "libpkcs15/asnpkcs15commondataobjectattributes.h"
#include "libpkcs15/asnpkcs15commonkeyattributes.h"
#include "libpkcs15/asnpkcs15dataobjectattributes.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/asnpkcs15keyidentifier.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15pinattributes.h"
#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/asnsiggdirrecord.h"
#include "libpkcs15/tests/pkcs15test.h"

using nlohmann::json;
using pkcs15test::encoded;
using pkcs15test::fromHex;
using pkcs15test::pyDecode;
using pkcs15test::pyEncode;
using pkcs15test::readAll;
using pkcs15test::toHex;

namespace {

using AuthObject = ASNPkcs15Object<ASNPkcs15CommonAuthObjectAttributes, ASNnull, ASNPkcs15PinAttributes>;
using DataObject = ASNPkcs15Object<ASNPkcs15CommonDataObjectAttributes, ASNnull, ASNPkcs15DataObjectAttributes>;

// Each block fills one record through its setter and compares what the Python reader makes of the
// bytes with expected JSON. Members of a JSON object compare in any order, but arrays such as the
// flag names must match in order too.
TEST(Pkcs15KeyInterop, SettersDecodeInTheIndependentReader) {
    // Two-byte file identifiers, written high byte first: 0x3F00 and 0x5015 become the path
    // 3f005015.
    const unsigned short ids[] = {0x3F00, 0x5015};

    ASNPkcs15PinAttributes pin;
    // The 0 before the stored length 8 and the maximum 12 comes out as minLength 4, so the setter
    // supplies that value itself. 0x30 is 0x10 | 0x20, two flags beside the local one, which gives
    // three names in the result. The reference 0x81 is read as 129.
    ASSERT_TRUE(pin.set(0x30 | PKCS15_PIN_LOCAL, PKCS15_PIN_TYPE_UTF8, ids, 2, 0, 8, 12, 0x81, 0xFF));
    EXPECT_EQ(pyDecode("PinAttributes", encoded(pin)),
              json::parse(R"({"pinFlags": ["initialized", "local", "needs-padding"], "pinType": 2, "minLength": 4,
                  "storedLength": 8, "maxLength": 12, "pinReference": 129, "padChar": "ff",
                  "path": {"path": "3f005015"}})"));

    ASNPkcs15CommonAuthObjectAttributes auth;
    const std::uint8_t authId[] = {0x01};
    // 0x81 has its top bit set, so as a DER INTEGER it needs a leading zero byte. Without it the
    // reader would see -127 and not 129.
    ASSERT_TRUE(auth.set(authId, 1, 0x81, 2));
    EXPECT_EQ(pyDecode("CommonAuthenticationObjectAttributes", encoded(auth)),
              json::parse(R"({"authId": "01", "authReference": 129, "seIdentifier": 2})"));

    ASNPkcs15DIRRecord dir;
    // The caller gives only the path and the label; the application identifier in the expected
    // record comes from the setter.
    ASSERT_TRUE(dir.setPkcs15(ids, 2, "Podpis"));
    EXPECT_EQ(pyDecode("DIRRecord", encoded(dir)),
              json::parse(R"({"aid": "a000000063504b43532d3135", "label": "Podpis", "path": "3f005015"})"));

    ASNSigGDirRecord sigG;
    // Only the label is passed here. Both the application identifier and the path 3f00df01 are
    // filled in by the setter.
    ASSERT_TRUE(sigG.setSigG("SigG"));
    EXPECT_EQ(pyDecode("SigGDirRecord", encoded(sigG)),
              json::parse(R"({"aid": "d27600006601", "label": "SigG", "path": "3f00df01"})"));

    ASNPkcs15TokenInfo info;
    const std::uint8_t serial[] = {0x12, 0x34};
    // The argument order differs from the order in the record: the manufacturer comes first and
    // the serial number, with its byte count 2, only after the label. Version 0 is not passed but
    // is still expected.
    ASSERT_TRUE(info.set("Producent", PKCS15_TOKEN_LOGIN_REQUIRED | PKCS15_TOKEN_PRN_GENERATION, "Karta", serial, 2,
                         "Wystawca", "Posiadacz"));
    EXPECT_EQ(pyDecode("TokenInfo", encoded(info)),
              json::parse(R"({"version": 0, "serialNumber": "1234", "manufacturerID": "Producent", "label": "Karta",
                  "tokenflags": ["loginRequired", "prnGeneration"], "issuerId": "Wystawca",
                  "holderId": "Posiadacz"})"));

    ASNPkcs15KeyIdentifiers keyIds;
    const auto hash = fromHex("00112233445566778899aabbccddeeff00112233");
    const auto key = fromHex("300c020500c1c2c3c50203010001");
    // The 20 bare hash bytes come back as 0414 and the hash, because the setter wraps them,
    // whereas the key below is already a complete element and is stored as it is.
    ASSERT_TRUE(keyIds.add(PKCS15_KEYID_SUBJECT_KEY_HASH, hash.data(), static_cast<int>(hash.size())));
    ASSERT_TRUE(keyIds.add(PKCS15_KEYID_PUBLIC_KEY, key.data(), static_cast<int>(key.size())));
    EXPECT_EQ(pyDecode("KeyIdentifiers", encoded(keyIds)),
              json::parse(R"([{"idType": 4, "idValue": "041400112233445566778899aabbccddeeff00112233"},
                  {"idType": 9999, "idValue": "300c020500c1c2c3c50203010001"}])"));

    ASNPkcs15CommonKeyAttributes keyAttributes;
    const std::uint8_t keyId[] = {0x45};
    // These fields are filled one by one, and they report success differently: the OCTET STRING
    // setter returns 1, while setKeyReference returns a value tested as true.
    ASSERT_EQ(keyAttributes.iD.setValue(keyId, 1), 1);
    keyAttributes.usage.setFromUint(PKCS15_USAGE_SIGN | PKCS15_USAGE_NON_REPUDIATION);
    ASSERT_TRUE(keyAttributes.setKeyReference(3));
    EXPECT_EQ(pyDecode("CommonKeyAttributes", encoded(keyAttributes)),
              json::parse(R"({"iD": "45", "usage": ["nonRepudiation", "sign"], "keyReference": 3})"));
}

// The Python writer produces each record from JSON, our class reads it, and writing it again must
// give the same bytes. The rows fill many optional fields, and the two data objects cover a value
// held in place and one referred to by a path.
TEST(Pkcs15KeyInterop, IndependentRecordsReadAndWriteBackUnchanged) {
    struct {
        const char *type;
        const char *values;
        // Creates an empty object of the class that matches the type name. The lambdas cast to
        // ASNobject * because a lambda converts to this function pointer only if its return type
        // is exactly the same.
        ASNobject *(*make)();
    } cases[] = {
        {"CommonKeyAttributes",
         R"({"iD": "45", "usage": ["sign", "nonRepudiation"], "native": false, "accessFlags": ["sensitive", "local"],
             "keyReference": 5, "startDate": "20240101000000Z", "endDate": "20300101000000Z",
             "algReference": [1, 2]})",
         [] { return static_cast<ASNobject *>(new ASNPkcs15CommonKeyAttributes()); }},
        {"DIRRecord",
         R"({"aid": "a000000063504b43532d3135", "label": "Podpis", "path": "3f005015",
             "ddo": {"oid": "1.3.6.1.4.1.32473.2.7", "odfPath": {"path": "3f0050155031"},
                     "tokenInfoPath": {"path": "3f0050155032"}}})",
         [] { return static_cast<ASNobject *>(new ASNPkcs15DIRRecord()); }},
        {"TokenInfo",
         R"({"version": 1, "serialNumber": "0102", "manufacturerID": "M", "label": "L", "tokenflags": ["readonly"],
             "seInfo": [{"se": 1, "owner": "1.3.6.1.4.1.32473.2.9.1", "aid": "a0000000"}],
             "recordInfo": {"prKDFRecordLength": 128, "aODFRecordLength": 64},
             "supportedAlgorithms": [{"reference": 1, "algorithm": 3, "parameters": "0500",
                                      "supportedOperations": ["compute-signature"], "algId": "1.2.840.113549.1.1.1",
                                      "algRef": 2}],
             "issuerId": "I", "holderId": "H", "lastUpdate": "20240101000000Z", "preferredLanguage": "pl",
             "extensionElements": ["0500"]})",
         [] { return static_cast<ASNobject *>(new ASNPkcs15TokenInfo()); }},
        {"AuthenticationObject",
         R"({"commonObjectAttributes": {"label": "PIN", "flags": ["private"]},
             "classAttributes": {"authId": "01"},
             "typeAttributes": {"pinFlags": ["initialized", "local"], "pinType": 2, "minLength": 4,
                                "storedLength": 8, "pinReference": 1, "lastPinChange": "20240101000000Z",
                                "path": {"path": "3f005015"}}})",
         [] { return static_cast<ASNobject *>(new AuthObject()); }},
        {"DataObject",
         R"({"commonObjectAttributes": {"label": "dane"},
             "classAttributes": {"applicationName": "app", "applicationOID": "1.2.3.4", "iD": "07"},
             "typeAttributes": {"direct": "0102"}})",
         [] { return static_cast<ASNobject *>(new DataObject()); }},
        {"DataObject",
         R"({"commonObjectAttributes": {"flags": ["modifiable"]}, "classAttributes": {"applicationOID": "1.2.3.4"},
             "typeAttributes": {"indirect": {"path": "3f0050154401", "index": 0, "length": 16}}})",
         [] { return static_cast<ASNobject *>(new DataObject()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const auto der = pyEncode(c.type, json::parse(c.values));
        // The factory hands over a new object, and the smart pointer frees it even when the ASSERT
        // below leaves the test early.
        std::unique_ptr<ASNobject> ours(c.make());
        ASSERT_GT(readAll(*ours, der), 0) << toHex(der);
        EXPECT_EQ(toHex(encoded(*ours)), toHex(der));
        // When the byte comparison fails, this one shows which field differs, or that the two
        // encodings mean the same to the Python reader.
        EXPECT_EQ(pyDecode(c.type, encoded(*ours)), pyDecode(c.type, der));
    }
}

// A round trip alone would not notice a value put into the wrong member, so here the members
// themselves are compared with the JSON that was written.
TEST(Pkcs15KeyInterop, IndependentValuesSeenThroughOurFields) {
    ASNPkcs15TokenInfo info;
    ASSERT_GT(readAll(info, pyEncode("TokenInfo", json::parse(R"({"version": 0, "serialNumber": "99",
        "tokenflags": ["loginRequired"], "lastUpdate": "20240102030405Z", "preferredLanguage": "pl"})"))),
              0);
    // The was... members tell whether an optional element was present in the record that was read.
    EXPECT_TRUE(info.wasLastUpdate);
    // The time starts 2024 01 02 03, so month, day and hour all differ and a shifted field would
    // show.
    EXPECT_EQ(info.lastUpdate.day, 2);
    EXPECT_EQ(info.tokenflags.toUint(), PKCS15_TOKEN_LOGIN_REQUIRED);
    EXPECT_TRUE(info.wasPreferredLanguage);

    ASNPkcs15CommonKeyAttributes key;
    ASSERT_GT(readAll(key, pyEncode("CommonKeyAttributes", json::parse(R"({"iD": "45",
        "usage": ["decrypt", "unwrap"], "keyReference": 2147483646})"))),
              0);
    EXPECT_EQ(key.usage.toUint(), PKCS15_USAGE_DECRYPT | PKCS15_USAGE_UNWRAP);
    // 2147483646 is 0x7FFFFFFE, one below the largest 32-bit signed value, so a reference this
    // large must pass through unharmed.
    EXPECT_EQ(key.getKeyReference(), 0x7FFFFFFE);
    // The JSON has no native member, so this checks the value assumed when the element is absent.
    EXPECT_TRUE(key.isNative());
}

}  // namespace
