// Finding the application's objects: by class over the chosen lists, the
// PINs of each kind, the PIN protecting an object, the certificate and
// public key of a private key, and attribute reads through the holding list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15status.h"
#include "libutils/src/vidid.h"
#include "pkcs15_iso_app.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::IsoApp;
using pkcs15test::odfRecord;
using pkcs15test::pinRecord;
using pkcs15test::pyEncode;
using pkcs15test::tokenInfo;

Bytes privateKey(const std::string &label, const std::string &id, json extra = json::object())
{
    json common = {{"label", label}, {"authId", "01"}};
    json classAttributes = {{"iD", id}, {"usage", json::array({"sign"})}, {"keyReference", 5}};
    json key = {{"commonObjectAttributes", common},
                {"classAttributes", classAttributes},
                {"typeAttributes", {{"value", {{"indirect", {{"path", "3f0050154f01"}}}}}, {"modulusLength", 1024}}}};
    for (auto &item : extra.items())
        key[item.key()] = item.value();
    return pyEncode("PrivateKeyType", {{"privateRSAKey", key}});
}

Bytes certificate(const std::string &label, const std::string &id)
{
    return pyEncode("X509CertificateObject", {{"commonObjectAttributes", {{"label", label}}},
                                              {"classAttributes", {{"iD", id}}},
                                              {"typeAttributes", {{"value", {{"indirect", {{"path", "3f0050154f02"}}}}}}}});
}

Bytes publicKey(const std::string &id)
{
    return pyEncode("PublicKeyType",
                    {{"publicRSAKey",
                      {{"commonObjectAttributes", {{"label", "Klucz publiczny"}}},
                       {"classAttributes", {{"iD", id}, {"usage", json::array({"verify"})}}},
                       {"typeAttributes", {{"value", {{"indirect", {{"path", "3f0050154f03"}}}}}, {"modulusLength", 1024}}}}}});
}

Bytes pins()
{
    return cat({pinRecord("PIN", "01", {{"pinReference", 1}}, "03"),
                pinRecord("SO PIN", "02", {{"pinFlags", {"soPin"}}, {"pinReference", 2}}, "04"),
                pinRecord("PUK SO", "04", {{"pinFlags", {"unblockingPin", "soPin"}}, {"pinReference", 4}}),
                pinRecord("PUK", "03", {{"pinFlags", {"unblockingPin"}}, {"pinReference", 3}})});
}

// Two private keys (iD 45 and 46), certificates of 45 in the CDF and the trusted CDF, a public key of 46.
struct KeysApp : IsoApp {
    KeysApp()
        : IsoApp(pins(), tokenInfo(),
                 cat({odfRecord("privateKeys", "3f0050154402"), odfRecord("certificates", "3f0050154404"),
                      odfRecord("trustedCertificates", "3f0050154405"), odfRecord("publicKeys", "3f0050154403")}))
    {
        model.addTransparentFile(0x4402, cat({privateKey("Podpis", "45"), privateKey("Szyfrowanie", "46"),
                                              privateKey("Bez identyfikatora", "")}));
        model.addTransparentFile(0x4404, certificate("Certyfikat", "45"));
        model.addTransparentFile(0x4405, certificate("Zaufany", "45"));
        model.addTransparentFile(0x4403, publicKey("46"));
        EXPECT_EQ(app.Refresh(true), SC_OK);
    }
    ASNobject *record(std::uint8_t tag, int index)
    {
        SCPkcs15PathObjectInfo *list = app.DirectoryFiles(tag).GetHead();
        ListPosition none = nullptr;
        list->FindObject(&none, nullptr, nullptr, false);
        TypedPointerList<ASNobject> *records = list->GetRecordList();
        return index < records->GetCount() ? records->GetAt(records->FindIndex(index)) : nullptr;
    }
};

TEST(Pkcs15Find, ObjectsByClass)
{
    KeysApp c;
    struct Case {
        std::uint32_t objectClass;
        ScStatus expected;
    } cases[] = {
        {0, 6},               // every list but the AODF
        {0x000100, 4},        // keys: private and public
        {0x010100, 3},        {0x020100, 1},    {0x030100, 0},
        {0x000200, 2},        // both certificate lists
        {0x000600, 0},        {0x000700, 4},    // the PINs only when asked for
        {0x000300, SC_E_PKCS15_INVALID_ATTR},
        {0x01000700, 4},      // only bits 8-23 choose the lists
    };
    for (const Case &test : cases) {
        SCPkcs15ObjectAttributeList templ;
        if (test.objectClass != 0)
            templ.AddInt(SC_PKCS15_ATTR_CLASS, test.objectClass);
        TypedPointerList<ASNobject> found(0);
        EXPECT_EQ(c.app.FindObjects(&templ, found, false), test.expected) << std::hex << test.objectClass;
        EXPECT_EQ(found.GetCount(), test.expected > 0 ? test.expected : 0) << std::hex << test.objectClass;
    }
    // A template of a label finds the one record in list order.
    SCPkcs15ObjectAttributeList byLabel;
    ASSERT_TRUE(byLabel.NewAttribute(SC_PKCS15_ATTR_LABEL)->SetString("Zaufany"));
    ASNobject *trusted = nullptr;
    EXPECT_EQ(c.app.FindFirstObject(c.app.DirectoryFiles(0xA4), &byLabel, &trusted, false),
              SC_E_PKCS15_ATTR_NOT_FOUND);
    EXPECT_EQ(c.app.FindFirstObject(c.app.DirectoryFiles(0xA5), &byLabel, &trusted, false), SC_OK);
    EXPECT_EQ(trusted, c.record(0xA5, 0));
}

TEST(Pkcs15Find, PinsOfEachKind)
{
    struct Case {
        const char *what;
        Bytes aodf;
        int kind;
        ScStatus expected;
        int index;  // of the PIN found
    };
    const Case cases[] = {
        {"user PIN", pins(), SC_PKCS15_USER_PIN, SC_OK, 0},
        // The user PIN's authId names the PUK, not an SO PIN: the flag search finds it.
        {"SO PIN", pins(), SC_PKCS15_SO_PIN, SC_OK, 1},
        // The first unblocking PIN is the SO PIN's: the template skips it.
        {"user PUK", pins(), SC_PKCS15_USER_PUK, SC_OK, 3},
        {"only an SO PIN: no user PIN", pinRecord("SO", "02", {{"pinFlags", {"soPin"}}}), SC_PKCS15_USER_PIN,
         SC_E_PKCS15_ATTR_NOT_FOUND, -1},
        {"only an SO PIN", pinRecord("SO", "02", {{"pinFlags", {"soPin"}}}), SC_PKCS15_SO_PIN, SC_OK, 0},
        {"no PUK", pinRecord("PIN", "01", {}), SC_PKCS15_USER_PUK, SC_E_PKCS15_PIN_NOT_FOUND, -1},
    };
    for (const Case &test : cases) {
        IsoApp c(test.aodf);
        ASNobject *wanted = test.index >= 0 ? c.pin(test.index) : (c.pin(0), nullptr);
        ASNobject *found = &c.dir;
        EXPECT_EQ(c.app.GetAuthObjectInfo(test.kind, &found), test.expected) << test.what;
        EXPECT_EQ(found, wanted) << test.what;
    }
}

TEST(Pkcs15Find, ThePinOfAnObject)
{
    KeysApp c;
    ASNobject *key = c.record(0xA0, 0);
    ASNobject *userPin = c.record(0xA8, 0);
    ASNobject *found = nullptr;
    EXPECT_EQ(c.app.FindAuthObjectOf(key, &found, false), SC_OK);
    EXPECT_EQ(found, userPin);
    // The user PIN is protected by its PUK.
    EXPECT_EQ(c.app.FindAuthObjectOf(userPin, &found, true), SC_OK);
    EXPECT_EQ(found, c.record(0xA8, 3));
    // A certificate without authId: 0, the out record untouched.
    found = &c.dir;
    EXPECT_EQ(c.app.FindAuthObjectOf(c.record(0xA4, 0), &found, false), SC_OK);
    EXPECT_EQ(found, &c.dir);
    ASNany stranger;
    EXPECT_EQ(c.app.FindAuthObjectOf(&stranger, &found, false), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(c.app.FindAuthObjectOf(nullptr, &found, false), SC_E_PKCS15_INVALID_HANDLE);
}

TEST(Pkcs15Find, CertificateAndPublicKeyOfAPrivateKey)
{
    KeysApp c;
    ASNobject *signing = c.record(0xA0, 0);
    ASNobject *encryption = c.record(0xA0, 1);
    ASNobject *noId = c.record(0xA0, 2);
    ASNobject *found = nullptr;
    EXPECT_EQ(c.app.FindCertificateForKey(signing, &found, SC_PKCS15_MATCH_ID), SC_OK);
    EXPECT_EQ(found, c.record(0xA4, 0));
    EXPECT_EQ(c.app.FindPublicKeyForKey(encryption, &found, SC_PKCS15_MATCH_ID), SC_OK);
    EXPECT_EQ(found, c.record(0xA1, 0));
    EXPECT_EQ(c.app.FindCertificateForKey(encryption, &found, SC_PKCS15_MATCH_ID), SC_E_PKCS15_ATTR_NOT_FOUND);
    EXPECT_EQ(found, nullptr);

    c.recorder.commands.clear();
    EXPECT_EQ(c.app.FindCertificateForKey(noId, &found, SC_PKCS15_MATCH_ID), SC_E_PKCS15_ATTR_NOT_FOUND);
    EXPECT_TRUE(c.recorder.commands.empty());
    // Method 4 is a certificate method only; without key identifiers methods 2 and 4 find nothing.
    EXPECT_EQ(c.app.FindPublicKeyForKey(encryption, &found, SC_PKCS15_MATCH_SUBJECT_KEY_ID),
              SC_E_PKCS15_ATTR_NOT_FOUND);
    EXPECT_EQ(c.app.FindCertificateForKey(signing, &found, SC_PKCS15_MATCH_KEY_HASH | SC_PKCS15_MATCH_SUBJECT_KEY_ID),
              SC_E_PKCS15_ATTR_NOT_FOUND);
    // Only a private key record has a certificate.
    EXPECT_EQ(c.app.FindCertificateForKey(c.record(0xA4, 0), &found, 0xF), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(c.app.FindPublicKeyForKey(c.record(0xA8, 0), &found, 0xF), SC_E_PKCS15_INVALID_HANDLE);
}

TEST(Pkcs15Find, AttributesThroughTheHoldingList)
{
    KeysApp c;
    ASNobject *key = c.record(0xA0, 0);
    SCPkcs15ObjectAttributeList attributes;
    attributes.NewAttribute(SC_PKCS15_ATTR_LABEL);
    attributes.NewAttribute(0x7F7F7F);
    attributes.NewAttribute(SC_PKCS15_ATTR_AUTH_ID);
    const ScStatus first = c.app.GetAttributes(key, attributes);
    EXPECT_LT(first, 0);
    ListPosition at = attributes.GetHeadPosition();
    SCPkcs15ObjectAttribute *label = attributes.GetNext(at);
    SCPkcs15ObjectAttribute *unknown = attributes.GetNext(at);
    SCPkcs15ObjectAttribute *authId = attributes.GetNext(at);
    EXPECT_EQ(label->m_result, SC_OK);
    EXPECT_EQ(unknown->m_result, first);
    EXPECT_EQ(authId->m_result, SC_OK);

    SCPkcs15ObjectAttribute single(SC_PKCS15_ATTR_LABEL);
    EXPECT_EQ(c.app.GetAttribute(c.record(0xA4, 0), &single), SC_OK);
    EXPECT_EQ(c.app.GetObjectType(key) & 0x00FFFF00, 0x00010100);
    EXPECT_GT(c.app.GetObjectSize(c.record(0xA8, 0)), 0);
    ASNany stranger;
    EXPECT_EQ(c.app.GetAttribute(&stranger, &single), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(c.app.GetObjectType(&stranger), SC_E_PKCS15_INVALID_HANDLE);
    EXPECT_EQ(c.app.GetObjectSize(&stranger), SC_E_PKCS15_INVALID_HANDLE);
}

}  // namespace
