// Store searches and the store rows over prepared store folders, and the
// key-generation summary.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "certstore/usercertstore.h"
#include "pkcs11.h"
#include "src/TokenDesk/certstores.h"
#include "src/TokenDesk/storerows.h"
#include "src/TokenDesk/tests/describe_support.h"
#include "testsupport/tempdir.h"

using describetest::Bytes;
using describetest::ReadFile;
using describetest::T;

namespace {

namespace fs = std::filesystem;

// "caption = value [summary]" lines, two blanks of indent a level, the
// given node included unless it has neither caption nor value.
void DumpNode(const ObjectProperties &node, int depth, std::string &out)
{
    if (depth >= 0) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        out += node.GetCaption().toStdString() + " = " + node.GetValue().toStdString();
        if (node.HasSummary())
            out += " [" + node.GetSummary().toStdString() + "]";
        out += '\n';
    }
    for (int i = 0; i < node.GetChildCount(); ++i)
        DumpNode(*node.GetChild(i), depth + 1, out);
}

std::string Dump(const ObjectProperties &node)
{
    std::string out;
    DumpNode(node, node.GetCaption().isEmpty() && node.GetValue().isEmpty() ? -1 : 0, out);
    return out;
}

// Store folders named by ORVALIS_CERTSTORE_<NAME> for the life of the test.
class StoreFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        cert = ReadFile("full_rsa.der");
        other = ReadFile("ca.der");
        for (const char *name : {"MY", "ROOT", "CA", "AUTHROOT", "TRUSTEDPEOPLE"}) {
            const std::string folder = (dir.path() / name).string();
            fs::create_directories(folder);
            setenv((std::string("ORVALIS_CERTSTORE_") + name).c_str(), folder.c_str(), 1);
        }
    }
    void TearDown() override
    {
        for (const char *name : {"MY", "ROOT", "CA", "AUTHROOT", "TRUSTEDPEOPLE"})
            unsetenv((std::string("ORVALIS_CERTSTORE_") + name).c_str());
    }
    // The certificate as a DER file of `store` with its properties.
    void Put(const char *store, const Bytes &der, const std::string &properties = "", const char *file = "c.der")
    {
        const fs::path path = dir.path() / store / file;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(der.data()), der.size());
        if (!properties.empty())
            std::ofstream(orvalis::platform::certPropertiesPath(path.string())) << properties;
    }
    static std::string Link(const std::string &provider, const std::string &container, int keySpec)
    {
        return "KeyProvInfo.ContainerName=" + container + "\nKeyProvInfo.ProviderName=" + provider +
               "\nKeyProvInfo.ProviderType=1\nKeyProvInfo.Flags=0\nKeyProvInfo.KeySpec=" + std::to_string(keySpec) +
               "\n";
    }
    std::string Describe(const char *storeNames, const char *caption = "")
    {
        ObjectProperties node;
        DescribeCertificateStores(&node, cert.data(), cert.size(), T(caption), T(storeNames));
        return Dump(node);
    }

    orvalis::test::TempDir dir;
    Bytes cert, other;
};

TEST_F(StoreFolders, FindSplitsTheListSkipsUpToAfterAndMatchesExactBytes)
{
    Put("CA", cert);
    Put("TRUSTEDPEOPLE", cert, "FriendlyName=Jan\nDescription=Karta\n" + Link("Kalvex CSP", "k1", 2));
    Put("ROOT", other);
    StoredCertificate found;
    struct Case {
        const char *names;
        const char *after;
        const char *expected;
    } cases[] = {
        {"Root;CA", "", "CA"},
        {"Root,TrustedPeople", "", "TrustedPeople"},
        {"Root/CA|TrustedPeople", "CA", "TrustedPeople"},
        {"ca|trustedpeople", "TRUSTEDPEOPLE", ""},
        {";;|Root", "", ""},
        {"", "", "CA"},           // the system stores of the enumeration
        {"", "ca", ""},           // AuthRoot follows CA and holds nothing
        {"Nieznany;CA", "", "CA"},  // a store that cannot be opened is passed over
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FindCertificateInStores(cert.data(), cert.size(), T(c.names), kCertStoreReadOnly, T(c.after), &found)
                      .toStdString(),
                  c.expected)
            << c.names << " after " << c.after;
    }
    ASSERT_EQ(FindCertificateInStores(cert.data(), cert.size(), T("TrustedPeople"), 0, T(""), &found),
              QStringLiteral("TrustedPeople"));
    EXPECT_EQ(GetCertificateTextProperty(found, kCertFriendlyNamePropId), QStringLiteral("Jan"));
    EXPECT_EQ(GetCertificateTextProperty(found, kCertDescriptionPropId), QStringLiteral("Karta"));
    EXPECT_TRUE(GetCertificateTextProperty(found, 99).isEmpty());
    CString provider, container;
    std::uint32_t keySpec = 0, type = 0;
    ASSERT_TRUE(GetCertificateKeyProvInfo(found, provider, container, keySpec, type));
    EXPECT_EQ(provider, QStringLiteral("Kalvex CSP"));
    EXPECT_EQ(container, QStringLiteral("k1"));
    EXPECT_EQ(keySpec, 2u);
    EXPECT_EQ(type, 1u);

    // One byte less is another certificate; nothing for no bytes.
    EXPECT_TRUE(FindCertificateInStores(cert.data(), cert.size() - 1, T("CA"), 0, T(""), &found).isEmpty());
    EXPECT_TRUE(FindCertificateInStores(nullptr, 0, T("CA"), 0, T(""), &found).isEmpty());
}

TEST_F(StoreFolders, StoreDisplayNamesIgnoreCase)
{
    EXPECT_EQ(GetStoreDisplayName(T("my")).toStdString(), "Osobisty");
    EXPECT_EQ(GetStoreDisplayName(T("ROOT")).toStdString(), "Zaufane główne urzędy certyfikacji");
    EXPECT_EQ(GetStoreDisplayName(T("Spc")).toStdString(), "Zaufani wydawcy");
    EXPECT_EQ(GetStoreDisplayName(T("AddressBook")).toStdString(), "Inne osoby");
    EXPECT_EQ(GetStoreDisplayName(T("Inny")).toStdString(), "Inny");
}

TEST_F(StoreFolders, OnePersonalStoreWithAKeyOfACsp)
{
    Put("MY", cert, "FriendlyName=Podpis\n" + Link("Kalvex CSP", "kontener", 3));
    EXPECT_EQ(Describe("MY"),
              "Magazyn certyfikatów = Osobisty\n"
              "  Przyjazna nazwa = Podpis\n"
              "  Klucz prywatny =  [Kalvex CSP, kontener]\n"
              "    Dostawca CSP = Kalvex CSP\n"
              "    Nazwa kontenera = kontener\n"
              "    Typ klucza = uniwersalny (AT_KEYEXCHANGE, AT_SIGNATURE)\n");
}

TEST_F(StoreFolders, TwoStoresListBothAndMoveTheFirstStoresRows)
{
    Put("MY", cert, Link("Kalvex CSP", "", 0));
    Put("TRUSTEDPEOPLE", cert, "Description=Opis osoby\n");
    EXPECT_EQ(Describe("MY;TrustedPeople"),
              "Magazyny certyfikatów =  [Osobisty, Zaufane osoby]\n"
              "  Osobisty =  [Kalvex CSP, ]\n"
              "    Klucz prywatny =  [Kalvex CSP, ]\n"
              "      Dostawca CSP = Kalvex CSP\n"
              "      Nazwa kontenera = <domyślny>\n"
              "      Typ klucza = uniwersalny (0)\n"
              "  Zaufane osoby = \n"
              "    Opis = Opis osoby\n");
    // A linked key in the second store is named in its summary.
    Put("TRUSTEDPEOPLE", cert, Link("P", "c", 1));
    EXPECT_NE(Describe("MY;TrustedPeople").find("  Zaufane osoby =  [Klucz prywatny: P, c]\n"), std::string::npos);
}

TEST_F(StoreFolders, KeysAreReportedMissingOnlyInThePersonalStore)
{
    Put("MY", cert);
    EXPECT_EQ(Describe("MY"), "Magazyn certyfikatów = Osobisty\n  <brak klucza prywatnego CSP> = \n");
    EXPECT_EQ(Describe("Root;CA"), "");
    Put("CA", cert, "FriendlyName=F\n");
    EXPECT_EQ(Describe("CA"), "Magazyn certyfikatów = Pośrednie urzędy certyfikacji\n  Przyjazna nazwa = F\n");
    // Two stores: the personal one without a key gets "<brak klucza>".
    EXPECT_NE(Describe("MY,CA").find("  Osobisty =  [<brak klucza>]\n"), std::string::npos);
}

TEST_F(StoreFolders, CaptionedNodeListsStoresOrMarksTheUnregistered)
{
    Put("CA", cert, Link("P", "c", 2));
    EXPECT_EQ(Describe("CA", "Magazyny"),
              "Magazyny = \n"
              "  Pośrednie urzędy certyfikacji =  [Klucz prywatny: P, c]\n"
              "    Klucz prywatny =  [P, c]\n"
              "      Dostawca CSP = P\n"
              "      Nazwa kontenera = c\n"
              "      Typ klucza = do podpisów elektronicznych (AT_SIGNATURE)\n");
    ObjectProperties node;
    node.AddChild(T("Magazyny"), T("?"));
    DescribeCertificateStores(&node, cert.data(), cert.size(), T("Magazyny"), T("Root"));
    EXPECT_EQ(Dump(node), "Magazyny = <certyfikat niezarejestrowany w magazynach systemowych>\n");
    ObjectProperties untouched;
    DescribeCertificateStores(&untouched, cert.data(), cert.size(), T("Magazyny"), T("Root"));
    EXPECT_EQ(Dump(untouched), "");
}

TEST(KeyGenerationSummary, RowsByObjectKindAndIdentifierMode)
{
    ObjectProperties pair;
    DescribeKeyGeneration(&pair, T(""), true, CKK_RSA, 2048, kKeyIdNone, T(""), T(""));
    EXPECT_EQ(Dump(pair),
              "Typ obiektów = Klucze RSA (prywatny i publiczny)\n"
              "Długość klucza (w bitach) = 2048\n"
              "Identyfikator klucza = <brak>\n");

    ObjectProperties single;
    ObjectProperties *rows =
        DescribeKeyGeneration(&single, T("Mój"), false, CKK_EC, 256, kKeyIdPublicKeyHash, T("0A 0B"), T("Klucz"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetCaption(), QStringLiteral("Klucz"));
    EXPECT_EQ(Dump(single),
              "Klucz = \n"
              "  Typ obiektu = Klucz prywatny EC\n"
              "  Dostęp do obiektu = prywatny\n"
              "  Etykieta klucza = Mój\n"
              "  Długość klucza (w bitach) = 256\n"
              "  Tymczasowy identyfikator klucza = Skrót z klucza publicznego\n"
              "    Zostanie zmieniony po wygenerowaniu klucza = 0A 0B\n");

    struct Case {
        int mode;
        const char *text;
        const char *rows;
    } cases[] = {
        {kKeyIdRandom, "01", "Identyfikator klucza = losowy\n  Wartość = 01\n"},
        {kKeyIdRandom, "", "Identyfikator klucza = losowy\n"},
        {kKeyIdHidden, "x", ""},
        {kKeyIdModulusHash, "FF", "Tymczasowy identyfikator klucza = Skrót z modułu RSA klucza publicznego\n"
                                  "  Zostanie zmieniony po wygenerowaniu klucza = FF\n"},
        {kKeyIdGivenValue, "01 02", "Identyfikator klucza = podany\n  01 02 = \n"},
        {kKeyIdGivenText, "abc", "Identyfikator klucza = podany tekst\n  abc = \n"},
        {kKeyIdLabel, "e", "Identyfikator klucza = taki jak etykieta\n  L = \n"},
        {9, "x", ""},
    };
    const std::string head = "Typ obiektów = Klucze DSA (prywatny i publiczny)\nEtykiety kluczy = L\n"
                             "Długość klucza (w bitach) = 2048\n";
    for (const Case &c : cases) {
        ObjectProperties node;
        DescribeKeyGeneration(&node, T("L"), true, CKK_DSA, 2048, c.mode, T(c.text), T(""));
        EXPECT_EQ(Dump(node), head + c.rows) << c.mode;
    }
}

}  // namespace
