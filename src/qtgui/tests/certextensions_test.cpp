// The extension branch and the qualified-statement texts over certificates
// made by `openssl x509 -extfile`.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/certextensionsmodel.h"
#include "src/qtgui/certextensionsqtreewidgetitem.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

using orvalis::test::opensslIssueEc;
using orvalis::test::TempDir;

namespace {

// The texts of a node's subtree, one per line, indented by depth.
QString dump(const CertTextNode &node, int depth = 0)
{
    // Only the descendants are written; the text of the node itself is left out. Children of the
    // starting node get no indent, and each level below adds two spaces, so a grandchild at depth
    // 2 starts after four.
    QString out;
    for (const CertTextNode &child : node.children)
        out += QString(depth * 2, QLatin1Char(' ')) + child.text + QLatin1Char('\n') + dump(child, depth + 1);
    return out;
}

// Tests describe extensions in openssl's configuration syntax, have a certificate issued with them
// and compare the resulting text nodes. No widget is needed for the branch itself, since
// fillExtensions works on plain CertTextNode trees. The directory and the counter are shared by
// both issuing helpers, so one test may make several certificates.
class CertExtensions : public testing::Test {
protected:
    // The extension branch of a certificate with `extensions` (openssl lines,
    // further sections after a blank line).
    CertTextNode branch(const std::string &extensions)
    {
        // Counted up before use, so the first certificate has serial 1 and later ones in the same
        // test get a name and serial of their own.
        ++serial;
        const auto cert = opensslIssueEc(dir.path(), "c" + std::to_string(serial), extensions, serial, nullptr);
        SignedCertificate *decoded = nullptr;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
        CertTextNode root;
        certextensions::fillExtensions(decoded, root);
        // The caller reads the node tree after the certificate is freed, so the nodes must hold
        // their own texts.
        orvDeleteObject(decoded);
        return root;
    }
    // The subtree of the extension titled `title`, dumped; "missing" when none.
    QString extension(const CertTextNode &root, const QString &title)
    {
        // The title includes the ending " - krytyczne" or " - niekrytyczne", so finding a child
        // also proves that the critical flag was read correctly. The first match is taken.
        for (const CertTextNode &child : root.children)
            if (child.text == title)
                return dump(child);
        // The whole branch is added to the answer, so a failed comparison shows which titles were
        // there instead.
        return QStringLiteral("missing:\n") + dump(root);
    }
    // Issues and decodes like branch(), but asks for the plain-text form of the qualified
    // statements. The return value of qcStatementsText goes to `appended`, the text is returned.
    QString statementsSummary(const std::string &extensions, bool &appended)
    {
        ++serial;
        const auto cert = opensslIssueEc(dir.path(), "s" + std::to_string(serial), extensions, serial, nullptr);
        SignedCertificate *decoded = nullptr;
        EXPECT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
        QString out;
        appended = CertExtensionsQTreeWidgetItem::qcStatementsText(decoded, out);
        orvDeleteObject(decoded);
        return out;
    }
    TempDir dir;
    int serial = 0;
};

// One certificate carries all eleven extensions, and each table row checks one of them in full, so
// an extra or missing child line fails the row.
TEST_F(CertExtensions, KnownExtensionsWithTheirValues)
{
    // Lines before the first bracketed section are the extensions; the sections after it are
    // referred to by name, such as @pol, dp1 or dirsect. The private key usage period is given as
    // DER with two GeneralizedTime values: 20240305070009Z has to come out as "2024-3-5 7:0:9",
    // without zero padding, and 20301231235959Z as "2030-12-31 23:59:59".
    const CertTextNode root = branch(
        "keyUsage = critical, digitalSignature, nonRepudiation\n"
        "basicConstraints = critical, CA:true, pathlen:3\n"
        "extendedKeyUsage = clientAuth, 1.2.3.4.5\n"
        "subjectAltName = email:a@b.pl, DNS:x.pl, IP:192.168.0.1, IP:::1, URI:http://u.pl/, RID:1.2.3, "
        "dirName:dirsect, otherName:1.3.6.1.4.1.311.20.2.3;UTF8:jan@x.pl\n"
        "certificatePolicies = 2.5.29.32.0, @pol\n"
        "policyConstraints = requireExplicitPolicy:2, inhibitPolicyMapping:4\n"
        "inhibitAnyPolicy = 7\n"
        "crlDistributionPoints = dp1, dp2, dp3\n"
        "authorityInfoAccess = OCSP;URI:http://ocsp.pl/, caIssuers;URI:http://ca.pl/, 1.2.3.9;URI:http://x/\n"
        "policyMappings = 1.2.3.1:1.2.3.2\n"
        "privateKeyUsagePeriod = DER:3022800F32303234303330353037303030395A810F32303330313233313233353935395A\n"
        "\n[dirsect]\nC = PL\nCN = Dir\n"
        "[pol]\npolicyIdentifier = 1.2.616.1\nCPS.1 = http://cps.pl/\nuserNotice.1 = @notice\n"
        "[notice]\norganization = Org\nnoticeNumbers = 1, 2, 3\n"
        "explicitText = \"UTF8:Pierwsza linia\"\n"
        "[dp1]\nfullname = URI:http://crl1.pl/\nreasons = keyCompromise, CACompromise\n"
        "[dp2]\nfullname = URI:http://crl2.pl/\n[dp3]\nfullname = URI:http://crl3.pl/\n");
    const struct {
        const char *title;
        const char *children;
    } table[] = {
        {"Zastosowanie klucza (KeyUsage) - krytyczne", "do podpisów,niezaprzeczalność,\n"},
        {"Podstawowe ograniczenia (BasicConstraints) - krytyczne",
         "Certyfikat urzędu\nMaksymalna długość ścieżki certyfikacji 3\n"},
        {"Rozszerzone zastosowania klucza (ExtendedKeyUsage) - niekrytyczne", "1.3.6.1.5.5.7.3.2\n1.2.3.4.5\n"},
        {"Nazwa alternatywna podmiotu (SubjectAltName) - niekrytyczne",
         "Adres poczty elektronicznej (e-mail): a@b.pl\nNazwa domeny internetowej DNS: x.pl\n"
         "Adres IP: 192.168.0.1\nAdres IP: 00000000000000000000000000000001\nIdentyfikator URI: http://u.pl/\n"
         "Zarejestrowany identyfikator: 1.2.3\nIdentyfikator wyróżniający: C=PL, CN=Dir\n"
         "Microsoft Principal Name: jan@x.pl\n"},
        {"Polityki certyfikatu (CertificatePolicies) - niekrytyczne",
         " (anyPolicy)\n 1.2.616.1\n  Kwalifikator typu CPS\n    http://cps.pl/\n"
         "  Kwalifikator typu UserNotice (powiadomienie użytkownika)\n    Organizacja: Org\n"
         "    Numery referencyjne: 1,2,3\n    Tekst powiadomienia:\n      Pierwsza linia\n"},
        {"Ograniczenia polityk (PolicyConstraints) - niekrytyczne",
         "Włączone wymuszanie obecności akceptowanych polityk na ścieżce począwszy od certyfikatu nr 2\n"
         "Włączony zakaz mapowania polityk na ścieżce począwszy od certyfikatu nr 4\n"},
        {"InhibitAnyPolicy (zabronione używanie identyfikatora ANY POLICY) - niekrytyczne",
         "Włączony zakaz używania identyfikatora ANY POLICY począwszy od certyfikatu nr 7\n"},
        {"Punkt dystrybucji list CRL (CrlDistibutionPoint) - niekrytyczne",
         "[1]Punkt dystrybucji CRL\n  Nazwa punktu dystrybucji (pełna nazwa)\n"
         "    Identyfikator URI: http://crl1.pl/\n  Przyczyny unieważnień w dystrybuowanych listach CRL\n"
         "    kompromitacja klucza\n    kompromitacja klucza urzędu\n"
         "[2]Punkt dystrybucji CRL\n  Nazwa punktu dystrybucji (pełna nazwa)\n    Identyfikator URI: http://crl2.pl/\n"
         "[3]Punkt dystrybucji CRL\n  Nazwa punktu dystrybucji (pełna nazwa)\n    Identyfikator URI: http://crl3.pl/\n"},
        {"Dostęp do informacji o wystawcy (AuthorityInfoAccess) - niekrytyczne",
         "Metoda dostępu: OCSP\n  Identyfikator URI: http://ocsp.pl/\n"
         "Metoda dostępu: wystawcy certyfikatów urzędu\n  Identyfikator URI: http://ca.pl/\n"
         "Metoda dostępu: nieznana\n  Identyfikator URI: http://x/\n"},
        {"Mapowanie polityk (PolicyMappings) - niekrytyczne", "Mapowanie polityki 1.2.3.1 na politykę 1.2.3.2\n"},
        {"Okres stosowania klucza prywatnego (PrivateKeyUsagePeriod) - niekrytyczne",
         "Od: 2024-3-5 7:0:9 (GMT)\nDo: 2030-12-31 23:59:59 (GMT)\n"},
    };
    // Both sides are compared as UTF-8 bytes, and the title is printed on failure to tell the rows
    // apart.
    for (const auto &row : table)
        EXPECT_EQ(extension(root, QString::fromUtf8(row.title)).toStdString(), row.children) << row.title;
}

// Puts each title at the margin and its subtree from depth 1, two spaces in. A searched fragment
// can then run from the end of one extension into the title of the next, which shows that nothing
// stands between them.
QString dumpWithTitles(const CertTextNode &root)
{
    QString all;
    for (const CertTextNode &child : root.children)
        all += child.text + QLatin1Char('\n') + dump(child, 1);
    return all;
}

// Most values here are raw DER, as openssl's own syntax would not produce them. In 0303060040 the
// BIT STRING has 6 unused bits and the octets 00 40, so bits 0 to 9 are present and only bit 9 is
// set, one past the last defined usage. The empty SEQUENCE 3000 leaves the CA flag at its default,
// false, hence the end-user text. The policy constraint holds 01 and eight zero octets, which is 2
// to the 64th, one more than 64 bits can hold.
TEST_F(CertExtensions, EdgeValuesAndValuesThatDoNotDecode)
{
    // Key usage with only bit 9; an empty basic constraints; AKI with only a
    // key id; an INTEGER of 9 octets as path length; a user notice whose
    // explicit text is an IA5String.
    const QString first = dumpWithTitles(branch(
        "keyUsage = DER:0303060040\n"
        "basicConstraints = DER:3000\n"
        "authorityKeyIdentifier = DER:30068004AABBCCDD\n"
        "policyConstraints = DER:300B8009010000000000000000\n"
        "certificatePolicies = DER:301D301B06022A033015301306082B060105050702023007160561736369" "69\n"
        "1.2.3.4 = ASN1:NULL\n"));
    // Fragments that end in the start of another title ("Ograniczenia", "Polityki") prove that the
    // extension has no further lines. The last one shows the fallback for an unknown extension:
    // its OID as the title and its raw value in hex, here the two octets 0500 of an ASN.1 NULL.
    const char *const firstParts[] = {
        "Zastosowanie klucza (KeyUsage) - niekrytyczne\n  nierozpoznany typ zastosowania\n",
        "Podstawowe ograniczenia (BasicConstraints) - niekrytyczne\n  Certyfikat użytkownika końcowego\n",
        "Identyfikator klucza wystawcy (AuthorityKeyIdentifier) - niekrytyczne\n  AABBCCDD\nOgraniczenia",
        // Wider than 64 bits: no children, nothing thrown.
        "Ograniczenia polityk (PolicyConstraints) - niekrytyczne\nPolityki",
        "    Kwalifikator typu UserNotice (powiadomienie użytkownika)\n      Tekst powiadomienia:\n"
        "        Nierozpoznane dane!\n",
        "1.2.3.4 - niekrytyczne\n  0500\n",
    };
    // Fragments are searched for separately, so their order in the array does not matter; the full
    // dump is printed when one is not found.
    for (const char *part : firstParts)
        EXPECT_TRUE(first.contains(QString::fromUtf8(part))) << part << "\nin:\n" << first.toStdString();

    // An authority serial of 30 octets with its issuer; a key usage that is no
    // BIT STRING.
    const QString second = dumpWithTitles(branch(
        "authorityKeyIdentifier = DER:3034A111A40F300D310B300906035504061302504C821F00"
        "0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E\n"
        "keyUsage = DER:0401FF\n"));
    // The serial is encoded in 31 octets (length 1F): a leading 00 and then 01 to 1E. The text
    // shows the 30 octets without the leading zero, so the number is not limited to the width of
    // an integer type. The key usage 0401FF is an OCTET STRING and must give its title alone.
    const char *const secondParts[] = {
        "Identyfikator klucza wystawcy (AuthorityKeyIdentifier) - niekrytyczne\n"
        "  Parametry certyfikatu wystawcy:\n"
        "    Numer seryjny: 0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E (HEX)\n"
        "    Nazwa wystawcy\n      Identyfikator wyróżniający: C=PL\n",
        "Zastosowanie klucza (KeyUsage) - niekrytyczne\n",
    };
    for (const char *part : secondParts)
        EXPECT_TRUE(second.contains(QString::fromUtf8(part))) << part << "\nin:\n" << second.toStdString();
    // Needed because the key usage fragment above would match even if a child line followed. A
    // value that does not decode gives no child, unlike a decoded one without a known bit, which
    // gives "nierozpoznany typ zastosowania".
    EXPECT_FALSE(second.contains(QStringLiteral("nierozpoznany")));
}

// The limit is where breaking begins, not a maximum length: a line ends at the first space found
// after it, so words are not cut.
TEST(CertExtensionsText, LongTextsWrapAfterSeventyFiveCharacters)
{
    // With 40-letter words the first space is at position 40, too early to break, and the next at
    // 81, where the line does break. Each wrapped line is therefore 81 characters long.
    const QByteArray word = QByteArray(40, 'a');
    CertTextNode node;
    certextensions::addWrappedTextItems(node, word + ' ' + word + "  " + word + ' ' + word + "\nkoniec\n");
    QStringList lines;
    for (const CertTextNode &line : node.children)
        lines << line.text;
    const QString a(40, QLatin1Char('a'));
    // Both blanks of the double space disappear at the break, so the second line starts with a
    // letter. A newline in the text starts a new line too, and the one at the very end leaves an
    // empty last line.
    EXPECT_EQ(lines, (QStringList{a + ' ' + a, a + ' ' + a, QStringLiteral("koniec"), QString()}));
    // Empty input adds no node at all, not even the empty line that a closing newline gives.
    CertTextNode empty;
    certextensions::addWrappedTextItems(empty, QByteArray());
    EXPECT_TRUE(empty.children.empty());
}

// A null certificate is accepted by the filling function and by the tree item's constructor; both
// end up without children.
TEST_F(CertExtensions, NoCertificateOrNoExtensionsGiveNoChildren)
{
    CertTextNode root;
    certextensions::fillExtensions(nullptr, root);
    EXPECT_TRUE(root.children.empty());
    CertExtensionsQTreeWidgetItem item(nullptr);
    EXPECT_EQ(item.childCount(), 0);
    // Zero is QTreeWidgetItem::Type, the ordinary item type, as opposed to the user types that
    // start at 1000.
    EXPECT_EQ(item.type(), 0);
}

// Statements written with OpenSSL's ASN1:SEQUENCE: syntax.
const char *const kStatements =
    "1.3.6.1.5.5.7.1.3 = ASN1:SEQUENCE:qcs\n"
    "\n[qcs]\n"
    "s1 = SEQUENCE:compliance\ns2 = SEQUENCE:qctype\ns3 = SEQUENCE:sscd\ns4 = SEQUENCE:pds\n"
    "s5 = SEQUENCE:limit24\ns6 = SEQUENCE:limit25\ns7 = SEQUENCE:limitneg\ns8 = SEQUENCE:limit787\n"
    "s9 = SEQUENCE:limit840\ns10 = SEQUENCE:retention\ns11 = SEQUENCE:national\ns12 = SEQUENCE:semantics\n"
    "s13 = SEQUENCE:unknown\ns14 = SEQUENCE:qctypeunknown\ns15 = SEQUENCE:limitbig\n"
    "[compliance]\nid = OID:0.4.0.1862.1.1\n"
    "[qctype]\nid = OID:0.4.0.1862.1.6\ntypes = SEQUENCE:types\n"
    "[types]\nt1 = OID:0.4.0.1862.1.6.2\nt2 = OID:0.4.0.1862.1.6.1\n"
    "[qctypeunknown]\nid = OID:0.4.0.1862.1.6\ntypes = SEQUENCE:othertypes\n[othertypes]\nt1 = OID:1.2.3\n"
    "[sscd]\nid = OID:0.4.0.1862.1.4\n"
    "[pds]\nid = OID:0.4.0.1862.1.5\nlocations = SEQUENCE:locations\n"
    "[locations]\nl1 = SEQUENCE:pdsen\nl2 = SEQUENCE:pdspl\n"
    "[pdsen]\nurl = IA5STRING:https://pds.pl/en\nlanguage = PRINTABLESTRING:en\n"
    "[pdspl]\nurl = IA5STRING:https://pds.pl/pl\nlanguage = PRINTABLESTRING:pl\n"
    "[limit24]\nid = OID:0.4.0.1862.1.2\nvalue = SEQUENCE:v24\n"
    "[v24]\ncurrency = PRINTABLESTRING:pln\namount = INTEGER:1\nexponent = INTEGER:24\n"
    "[limit25]\nid = OID:0.4.0.1862.1.2\nvalue = SEQUENCE:v25\n"
    "[v25]\ncurrency = PRINTABLESTRING:EUR\namount = INTEGER:1000\nexponent = INTEGER:25\n"
    "[limitneg]\nid = OID:0.4.0.1862.1.2\nvalue = SEQUENCE:vneg\n"
    "[vneg]\ncurrency = INTEGER:985\namount = INTEGER:5\nexponent = INTEGER:-2\n"
    "[limit787]\nid = OID:0.4.0.1862.1.2\nvalue = SEQUENCE:v787\n"
    "[v787]\ncurrency = INTEGER:787\namount = INTEGER:100\nexponent = INTEGER:0\n"
    "[limit840]\nid = OID:0.4.0.1862.1.2\nvalue = SEQUENCE:v840\n"
    "[v840]\ncurrency = INTEGER:840\namount = INTEGER:100\nexponent = INTEGER:2\n"
    "[limitbig]\nid = OID:0.4.0.1862.1.2\nvalue = SEQUENCE:vbig\n"
    "[vbig]\ncurrency = INTEGER:985\namount = INTEGER:1\nexponent = INTEGER:0x010000000000000000\n"
    "[retention]\nid = OID:0.4.0.1862.1.3\n"
    "[national]\nid = OID:1.2.616.1.101.3.1.1.2\nvalue = ENUMERATED:5\n"
    "[semantics]\nid = OID:1.3.6.1.5.5.7.11.2\ninfo = SEQUENCE:legal\n[legal]\nid = OID:0.4.0.194121.1.2\n"
    "[unknown]\nid = OID:1.2.3.4.5\n";

// The expected lines follow the order of the statements s1 to s15 in the certificate. One
// statement can give several lines: the single location statement lists two documents, English and
// Polish, and yields one line for each. The seal type is listed before the signature type and is
// also shown first, so types are not sorted. The unknown statement s13 and the unlisted type in
// s14 leave just one empty line between them.
TEST_F(CertExtensions, QualifiedStatementTexts)
{
    const CertTextNode root = branch(kStatements);
    // Amounts are written out for exponents from 0 to 24 among those tried: 1 with exponent 24
    // becomes 1 and 24 zeros, and 100 with exponent 2 becomes 10000. Exponent 25 and the negative
    // -2 keep the form 1000×10^25 and 5×10^-2. The last limit has exponent 2 to the 64th, too wide
    // for 64 bits, and gives the read error text. A currency given by letters keeps its spelling,
    // and "pln" is recognised in lower case; one given by number shows the name first.
    const QString expected = QString::fromUtf8(
        "Certyfikat jest certyfikatem kwalifikowanym\n"
        "Pieczęć elektroniczna, Podpis elektroniczny\n"
        "Klucz publiczny znajduje się na QSCD\n"
        "Lokalizacja polityki kwalifikowanych usług zaufania. Język: en, URL: https://pds.pl/en\n"
        "Lokalizacja polityki kwalifikowanych usług zaufania. Język: pl, URL: https://pds.pl/pl\n"
        "Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: 1000000000000000000000000 "
        "pln (złoty polski)\n"
        "Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: 1000×10^25 EUR (euro)\n"
        "Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: 5×10^-2 złoty polski (PLN)\n"
        "Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: 100 dolar amerykański (USD)\n"
        "Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: 10000 Nieznana waluta (kod "
        "waluty: 840)\n"
        "Okres przechowywania: brak informacji!\n"
        "Nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis\n"
        "Nierozpoznany typ informacji semantycznych: 0.4.0.194121.1.2\n"
        "\n"
        "Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: błąd odczytu wartości!\n");
    // The title ends in "niekrytyczne" because kStatements does not mark the extension critical.
    EXPECT_EQ(extension(root, QString::fromUtf8(
                                  "Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements) - niekrytyczne")),
              expected);
}

// In the DER strings each statement takes 10 octets, so one gives the outer length 0A and two give
// 14 hex, which is 20. The OID octets 8E46 stand for 14 * 128 + 70 = 1862, and the last octet
// tells the statements apart: 01 is compliance, 04 the QSCD statement.
TEST_F(CertExtensions, SummaryLeavesOutCompliance)
{
    // Starts as true so that the false expected below can only come from the call.
    bool appended = true;
    const QString heading = QString::fromUtf8("Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements):");
    // Compliance alone still gets the heading written; the false result says that no statement
    // line follows it.
    EXPECT_EQ(statementsSummary("1.3.6.1.5.5.7.1.3 = DER:300A3008060604008E460101\n", appended), heading);
    EXPECT_FALSE(appended);
    const QString summary = statementsSummary(
        "1.3.6.1.5.5.7.1.3 = DER:30143008060604008E4601013008060604008E460104\n", appended);
    EXPECT_TRUE(appended);
    // Each statement goes on a new line behind eight spaces. The compliance statement stands first
    // in this certificate, yet leaves neither text nor an empty line.
    EXPECT_EQ(summary, heading + QString::fromUtf8("\n        Klucz publiczny znajduje się na QSCD"));
    // Without a certificate not even the heading is added, and the caller's text stays as it was.
    QString untouched = QStringLiteral("x");
    EXPECT_FALSE(CertExtensionsQTreeWidgetItem::qcStatementsText(nullptr, untouched));
    EXPECT_EQ(untouched, QStringLiteral("x"));
}

}  // namespace
