// The key and certificate entries against the independent reader and
// writer (pkcs15_asn1.py): entries our setters make decode there with the
// same values, and entries it encodes read with ours.

#include <gtest/gtest.h>

#include "keyentry_fixtures.h"
#include "libpkcs15/asnpkcs15certificateattributes.h"
#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/asnpkcs15publickeytype.h"
#include "libpkcs15/asnpkcs15secretkeytype.h"
#include "pkcs15test.h"

namespace {

using namespace keyentry;
using nlohmann::json;
using pkcs15test::pyDecode;
using pkcs15test::pyEncode;

const unsigned short kKeyPath[] = {0x3F00, 0x5015, 0x4402};

// Label, private flag and PIN of the object; identifier, usage and key
// reference of the key.
void fillCommon(ASNPkcs15CommonObjectAttributes &object, ASNPkcs15CommonKeyAttributes &key, const Bytes &id,
                std::uint32_t usage) {
    const std::uint8_t pin = 0x01;
    ASSERT_TRUE(object.set("Podpis kwalifikowany", 0x1, &pin, 1, 0));
    ASSERT_EQ(key.iD.setValue(id.data(), static_cast<int>(id.size())), 1);
    key.usage.setFromUint(usage);
    key.setKeyReference(2);
}

void expectCommon(const json &entry, const std::string &idHex, const json &usage) {
    EXPECT_EQ(entry["commonObjectAttributes"]["label"], "Podpis kwalifikowany");
    EXPECT_EQ(entry["commonObjectAttributes"]["flags"], json::array({"private"}));
    EXPECT_EQ(entry["commonObjectAttributes"]["authId"], "01");
    EXPECT_EQ(entry["classAttributes"]["iD"], idHex);
    EXPECT_EQ(entry["classAttributes"]["usage"], usage);
    EXPECT_EQ(entry["classAttributes"]["keyReference"], 2);
}

json commonJson(const std::string &idHex, const json &usage) {
    return {{"commonObjectAttributes", {{"label", "Klucz"}, {"flags", {"private"}}, {"authId", "02"}}},
            {"classAttributes", {{"iD", idHex}, {"usage", usage}, {"keyReference", 5}}}};
}

TEST(KeyEntryInterop, PrivateKeysOurs) {
    ASNPkcs15PrivateKeyType rsa;
    fillCommon(rsa.getCommonObjectAttributes(), rsa.getCommonKeyAttributes(), fromHex("45"), 0x206);
    ASSERT_TRUE(rsa.getCommonPrivateKeyAttributes().keyIdentifiers.add(4, octets(20, 0xAB).data(), 20));
    rsa.getCommonPrivateKeyAttributes().wasKeyIdentifiers = true;
    ASSERT_TRUE(rsa.setSubClassAttributesPresent(true));
    ASSERT_TRUE(rsa.setValuePath(kKeyPath, 3));
    rsa.rsaTypeAttributes().modulusLength.setUint64(2048);
    const json decoded = pyDecode("PrivateKeyType", asntest::encoded(rsa));
    ASSERT_TRUE(decoded.contains("privateRSAKey")) << decoded.dump();
    const json &entry = decoded["privateRSAKey"];
    expectCommon(entry, "45", json::array({"decrypt", "nonRepudiation", "sign"}));
    EXPECT_EQ(entry["subClassAttributes"]["keyIdentifiers"][0]["idType"], 4);
    EXPECT_EQ(entry["typeAttributes"]["modulusLength"], 2048);
    EXPECT_EQ(entry["typeAttributes"]["value"]["indirect"]["path"], "3f0050154402");

    // An RSA key held in the entry.
    ASNPkcs15PrivateKeyType direct;
    fillCommon(direct.getCommonObjectAttributes(), direct.getCommonKeyAttributes(), fromHex("46"), 0x2);
    direct.setValueChoice(1);
    const Bytes n = fromHex("C35A"), e = fromHex("010001");
    direct.getRSAPrivateKeyObject()->set(n.data(), 2, e.data(), 3, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                         nullptr, 0, nullptr, 0);
    direct.rsaTypeAttributes().modulusLength.setUint64(16);
    const json key = pyDecode("PrivateKeyType", asntest::encoded(direct))["privateRSAKey"]["typeAttributes"];
    EXPECT_EQ(key["value"]["direct"]["modulus"], 0xC35A);
    EXPECT_EQ(key["value"]["direct"]["publicExponent"], 65537);
    EXPECT_FALSE(key["value"]["direct"].contains("privateExponent"));

    ASNPkcs15PrivateKeyType ec;
    ec.selectKeyType(1);
    fillCommon(ec.getCommonObjectAttributes(), ec.getCommonKeyAttributes(), fromHex("47"), 0x4);
    ASSERT_TRUE(ec.setValuePath(kKeyPath, 3));
    ASNPkcs15PrivateECKeyAttributes &attributes = ec.ecTypeAttributes();
    ASSERT_EQ(attributes.keyInfo.paramsAndOps.parameters.namedCurve.set("1.2.840.10045.3.1.7"), 1);
    attributes.keyInfo.paramsAndOps.parameters.setChosen(&attributes.keyInfo.paramsAndOps.parameters.namedCurve);
    attributes.wasKeyInfo = true;
    const json ecEntry = pyDecode("PrivateKeyType", asntest::encoded(ec))["privateECKey"];
    expectCommon(ecEntry, "47", json::array({"sign"}));
    EXPECT_EQ(ecEntry["typeAttributes"]["keyInfo"]["paramsAndOps"]["parameters"]["named"], "1.2.840.10045.3.1.7");
}

TEST(KeyEntryInterop, PrivateKeysTheirs) {
    json entry = commonJson("48", {"sign", "nonRepudiation"});
    entry["subClassAttributes"] = {{"keyIdentifiers", {{{"idType", 4}, {"idValue", toHex(tlv(0x04, octets(20, 7)))}}}}};
    entry["typeAttributes"] = {{"value", {{"direct", 0x1234}}},
                               {"keyInfo", {{"paramsAndOps", {{"parameters", {{"named", "1.2.840.10045.3.1.7"}}}}}}}};
    const Bytes der = pyEncode("PrivateKeyType", {{"privateECKey", entry}});
    ASNPkcs15PrivateKeyType key;
    ASSERT_EQ(readAll(key, der), 1);
    EXPECT_EQ(key.chosenIndex(), 1);
    EXPECT_EQ(key.getKeyLength(), 256);
    EXPECT_EQ(key.getCommonKeyAttributes().getKeyReference(), 5);
    EXPECT_EQ(key.getCommonKeyAttributes().usage.toUint(), 0x204u);
    EXPECT_EQ(key.getCommonObjectAttributes().authId.length, 1);
    ASSERT_NE(key.getDirectECValue(), nullptr);
    EXPECT_TRUE(key.getDirectECValue()->equalsUint64(0x1234));
    EXPECT_EQ(key.getCommonPrivateKeyAttributes().keyIdentifiers.GetCount(), 1);
    EXPECT_EQ(toHex(asntest::encoded(key)), toHex(der));
}

TEST(KeyEntryInterop, PublicKeys) {
    ASNPkcs15PublicKeyType ec(0xA0);
    fillCommon(ec.getCommonObjectAttributes(), ec.getCommonKeyAttributes(), fromHex("47"), 0x40);
    ASNPkcs15CommonPublicKeyAttributes &sub = *ec.getCommonPublicKeyAttributes();
    ASSERT_EQ(sub.domainParameters.namedCurve.set("1.2.840.10045.3.1.7"), 1);
    sub.domainParameters.setChosen(&sub.domainParameters.namedCurve);
    sub.wasDomainParameters = true;
    const Bytes point = concat({Bytes{0x04}, octets(64, 0x5C)});
    ASSERT_EQ(sub.publicKeyData.setValue(point.data(), 65), 1);
    sub.wasPublicKeyData = true;
    sub.trustedUsage.keyUsage.setFromUint(0x1);
    sub.trustedUsage.wasKeyUsage = true;
    sub.wasTrustedUsage = true;
    ASSERT_TRUE(ec.setSubClassAttributesPresent(true));
    ASNPkcs15PublicECKeyAttributes &type = ec.ecTypeAttributes();
    type.value.chooseByIndex(1);
    type.value.direct.chooseByIndex(0);
    ASSERT_EQ(type.value.direct.raw.setValue(point.data(), 65), 1);
    const json decoded = pyDecode("PublicKeyType", asntest::encoded(ec));
    ASSERT_TRUE(decoded.contains("publicECKey")) << decoded.dump();
    const json &entry = decoded["publicECKey"];
    expectCommon(entry, "47", json::array({"verify"}));
    EXPECT_EQ(entry["subClassAttributes"]["domainParameters"]["named"], "1.2.840.10045.3.1.7");
    EXPECT_EQ(entry["subClassAttributes"]["publicKeyData"], toHex(point));
    EXPECT_EQ(entry["subClassAttributes"]["trustedUsage"]["keyUsage"], json::array({"digital_signature"}));
    EXPECT_EQ(entry["typeAttributes"]["value"]["direct"]["raw"], toHex(point));

    json rsa = commonJson("49", {"verify"});
    rsa["typeAttributes"] = {{"value", {{"direct", {{"raw", {{"modulus", 3233}, {"public_exponent", 17}}}}}}},
                             {"modulusLength", 12}};
    const Bytes der = pyEncode("PublicKeyType", {{"publicRSAKey", rsa}});
    ASNPkcs15PublicKeyType key;
    ASSERT_EQ(readAll(key, der), 1);
    ASNPkcs15PublicRSAKeyAttributes *attributes = key.getPublicRSAKeyAttributes();
    ASSERT_NE(attributes, nullptr);
    RSAPublicKey *raw = attributes->value.direct.getRawKey();
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->modulus.equalsUint64(3233));
    EXPECT_TRUE(raw->publicExponent.equalsUint64(17));
    EXPECT_FALSE(key.hasSubClassAttributes());
    EXPECT_EQ(toHex(asntest::encoded(key)), toHex(der));
}

TEST(KeyEntryInterop, SecretKeys) {
    ASNPkcs15SecretKeyType aes;
    ASNPkcs15Path keyPath;
    ASSERT_TRUE(keyPath.set(kKeyPath, 3, 0, 0));
    ASSERT_TRUE(aes.selectKeyType(15, -1, &keyPath));
    ASSERT_EQ(aes.chosenKind, 1);
    ASSERT_EQ(aes.otherKey.keyType.set("2.16.840.1.101.3.4.1.42"), 1);
    fillCommon(*aes.getCommonObjectAttributes(), *aes.getCommonKeyAttributes(), fromHex("50"), 0x3);
    aes.otherKey.keyAttr.subClassAttributes.keyLen.setUint64(256);
    aes.otherKey.keyAttr.subClassAttributes.wasKeyLen = true;
    aes.otherKey.keyAttr.wasSubClassAttributes = true;
    const json decoded = pyDecode("SecretKeyType", asntest::encoded(aes));
    ASSERT_TRUE(decoded.contains("otherKey")) << decoded.dump();
    EXPECT_EQ(decoded["otherKey"]["keyType"], "2.16.840.1.101.3.4.1.42");
    const json &object = decoded["otherKey"]["keyAttr"];
    expectCommon(object, "50", json::array({"decrypt", "encrypt"}));
    EXPECT_EQ(object["subClassAttributes"]["keyLen"], 256);
    EXPECT_EQ(object["typeAttributes"]["value"]["indirect"]["path"], "3f0050154402");

    json des = commonJson("51", {"encrypt", "decrypt"});
    des["typeAttributes"] = {{"value", {{"direct", "0102030405060708"}}}};
    const Bytes der = pyEncode("SecretKeyType", {{"desKey", des}});
    ASNPkcs15SecretKeyType key;
    ASSERT_EQ(readAll(key, der), 1);
    EXPECT_EQ(key.chosenKind, 0);
    EXPECT_EQ(key.getKeyType(), 3);
    EXPECT_EQ(key.getKeyLength(), 64);
    EXPECT_EQ(key.getCommonKeyAttributes()->getKeyReference(), 5);
    EXPECT_EQ(toHex(asntest::encoded(key)), toHex(der));
}

TEST(KeyEntryInterop, Certificates) {
    ASNPkcs15X509CertificateObject ours;
    const std::uint8_t pin = 0x01;
    ASSERT_TRUE(ours.commonObjectAttributes.set("Certyfikat", 0x2, &pin, 1, 0));
    ASNPkcs15CommonCertificateAttributes &common = ours.classAttributes;
    ASSERT_EQ(common.iD.setValue(fromHex("45").data(), 1), 1);
    common.authority.set(true);
    common.wasAuthority = true;
    common.trustedUsage.keyUsage.setFromUint(0x41);
    common.trustedUsage.wasKeyUsage = true;
    common.wasTrustedUsage = true;
    ASSERT_TRUE(common.identifiers.add(4, octets(20, 0x66).data(), 20));
    common.wasIdentifiers = true;
    ASNPkcs15X509CertificateAttributes &x509 = ours.typeAttributes;
    ASSERT_TRUE(x509.value.indirect.set(kKeyPath, 3, 0, 0));
    ASSERT_EQ(readAll(x509.subject, name("Jan Kowalski")), 1);
    x509.wasSubject = true;
    x509.serialNumber.setUint64(0x1234);
    x509.wasSerialNumber = true;
    const json decoded = pyDecode("X509CertificateObject", asntest::encoded(ours));
    EXPECT_EQ(decoded["commonObjectAttributes"]["label"], "Certyfikat");
    EXPECT_EQ(decoded["classAttributes"]["authority"], true);
    EXPECT_EQ(decoded["classAttributes"]["trustedUsage"]["keyUsage"], json::array({"crl_sign", "digital_signature"}));
    EXPECT_EQ(decoded["classAttributes"]["identifiers"][0]["idType"], 4);
    EXPECT_EQ(decoded["typeAttributes"]["value"]["indirect"]["path"], "3f0050154402");
    EXPECT_EQ(decoded["typeAttributes"]["serialNumber"], 0x1234);

    const json theirs = {
        {"commonObjectAttributes", {{"label", "CA"}}},
        {"classAttributes", {{"iD", "46"}, {"implicitTrust", true}}},
        {"typeAttributes",
         {{"value", {{"indirect", {{"path", "3f004301"}, {"index", 0}, {"length", 512}}}}},
          {"serialNumber", 7}}},
    };
    const Bytes der = pyEncode("X509CertificateObject", theirs);
    ASNPkcs15X509CertificateObject record;
    ASSERT_EQ(readAll(record, der), 1);
    EXPECT_TRUE(record.classAttributes.wasImplicitTrust);
    EXPECT_EQ(record.classAttributes.implicitTrust.value(), -1);
    EXPECT_FALSE(record.typeAttributes.wasIssuer || record.typeAttributes.wasSubject);
    EXPECT_TRUE(record.typeAttributes.value.indirect.wasLength);
    EXPECT_TRUE(record.typeAttributes.serialNumber.equalsUint64(7));
    EXPECT_EQ(toHex(asntest::encoded(record)), toHex(der));
}

}  // namespace
