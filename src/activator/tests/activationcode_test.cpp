// The activation-code reader over codes written by python3's cryptography:
// the forms, field counts, version words, IV, certificate and PIN fields
// and the message of every refusal.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <iterator>

#include "libx509/certificate.h"
#include "src/activator/activationcode.h"
#include "src/activator/tests/activationcodes.h"
#include "testsupport/tempdir.h"

namespace {

using namespace activatortest;
using nlohmann::json;

// Codes are built field by field with makeCode, read with readActivationCode into an
// ActivationRecord, and the returned error is compared together with what the record then holds.
// The table test runs the accepted and refused forms, the second test looks at single values, and
// the third changes the key and the leading mark. Two openssl certificates are made once for the
// suite and shared as statics, while the key is built anew for each test. That key has to equal
// the one makeCode encrypts with by default, or the certificate and PIN fields would not decrypt.
class ActivationCodeReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by pointer so that the directory is removed in TearDownTestSuite, not at static
        // destruction; the certificate paths below point into it and are good for just as long.
        dir_ = new orvalis::test::TempDir;
        first_ = makeCertificate(dir_->path(), "first", "Jan Kowalski", "digitalSignature,nonRepudiation");
        second_ = makeCertificate(dir_->path(), "second", "Pieczec", "digitalSignature");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static json c1() { return cert(first_); }
    static json c2() { return cert(second_); }

    // Same bytes as kKeyHex, makeCode's default key, so a code made without a second argument can
    // be read with it.
    ActivationCodeKey key_{testKey()};
    static orvalis::test::TempDir *dir_;
    static std::filesystem::path first_, second_;
};
orvalis::test::TempDir *ActivationCodeReader::dir_ = nullptr;
std::filesystem::path ActivationCodeReader::first_, ActivationCodeReader::second_;

// Field counts follow from the form. Kalvex: four leading fields, two per certificate and label,
// one empty at the end, so 5, 7 and 9 are accepted and 6, 8 and 11 refused. IDPrime, whose third
// field is empty: four, any pair, three PINs, so 7 or 9. Legacy: code and IV, then one bare
// certificate (3) or two pairs (6); 5 and 8 are refused.
TEST_F(ActivationCodeReader, FormsCountsAndMessages) {
    using E = ActivationCodeError;
    // One value for three places: as the last field it gives the final ";", as the third it makes
    // the code an IDPrime one, and in the IV's place it leads to EmptyIv.
    const json empty = text("");
    // The same padding fault is reported differently by place: Decryption for a certificate field,
    // PinDecryption for a PIN field.
    const json badCert = {{"cert", first_.string()}, {"pad", "bad"}};
    const json badPin = {{"pin", "123456"}, {"iv", kPinIvHex}, {"pad", "bad"}};
    struct Row {
        const char *what;
        json fields;
        bool codesOnly;
        E error;
        // Certificates in the record after the read, counted for refused codes too: the nine-field
        // and three-token rows end in FieldCount with two already stored.
        int certificates;
        int several;  // -1: not written
        QStringList labels;
    };
    // With codesOnly the seven-field Kalvex row passes with PINs after the IV and stores no
    // certificate, while eight fields are still refused. The 16 and 17 character rows separate two
    // PIN errors: 16 Base64 characters give PinLength, 17 already fail as PinDecryption.
    const Row rows[] = {
        {"Kalvex, five fields, no certificate", {text("V1"), text("S1"), text("KOD"), iv(), empty}, false, E::None, 0, 0,
         {}},
        {"Kalvex, one pair and final ;", {text("V2"), text("S1"), text("KOD"), iv(), c1(), text("KALVEX"), empty},
         false, E::None, 1, 0, {"KALVEX"}},
        {"Kalvex, six fields", {text("V1"), text("S1"), text("KOD"), iv(), c1(), text("KALVEX")}, false, E::FieldCount,
         0, -1, {}},
        {"Kalvex, eight fields", {text("V1"), text("S1"), text("KOD"), iv(), c1(), text("A"), c2(), text("B")}, false,
         E::FieldCount, 0, -1, {}},
        {"Kalvex, two pairs and final ;",
         {text("V1"), text("S1"), text("KOD"), iv(), c1(), text("KALVEX"), c2(), text("KALVEX 2"), empty}, false,
         E::None, 2, 1, {"KALVEX", "KALVEX 2"}},
        // The count rule does not test parity from 9 fields on; the last
        // certificate field then has no label.
        {"Kalvex, nine fields, last certificate without label",
         {text("V1"), text("S1"), text("KOD"), iv(), c1(), text("A"), c2(), text("B"), c1()}, false, E::FieldCount, 2,
         -1, {"A", "B"}},
        {"Kalvex, three tokens",
         {text("V1"), text("S1"), text("KOD"), iv(), c1(), text("A"), c2(), text("B"), c1(), text("C"), empty}, false,
         E::FieldCount, 2, -1, {"A", "B"}},
        {"Kalvex, certificate of no Base64 characters",
         {text("V1"), text("S1"), text("KOD"), iv(), text("!!!*"), text("A"), empty}, false, E::EmptyCertificate, 0, -1,
         {}},
        {"Kalvex, bad padding", {text("V1"), text("S1"), text("KOD"), iv(), badCert, text("A"), empty}, false,
         E::Decryption, 0, -1, {}},
        {"empty IV", {text("V1"), text("S1"), text("KOD"), empty, c1(), text("A"), empty}, false, E::EmptyIv, 0, -1, {}},
        {"lower-case version word: legacy, five fields",
         {text("v1"), text("S1"), text("KOD"), iv(), empty}, false, E::FieldCount, 0, -1, {}},
        {"Kalvex, codes only", {text("V1"), text("S1"), text("KOD"), iv(), pin("1"), pin("2"), pin("3")}, true, E::None,
         0, 0, {}},
        {"codes only, eight fields", {text("V1"), text("S1"), text("KOD"), iv(), c1(), text("A"), c2(), text("B")},
         true, E::FieldCount, 0, -1, {}},
        {"IDPrime, seven fields", {text("V1"), text("S1"), empty, iv(), pin("1234"), pin("123456"), pin("12345678")},
         false, E::None, 0, -1, {}},
        {"IDPrime, one pair",
         {text("V1"), text("S1"), empty, iv(), c1(), text("Token Digital"), pin("1234"), pin("123456"),
          pin("12345678")},
         false, E::None, 1, -1, {"Token Digital"}},
        {"IDPrime, codes only", {text("V1"), text("S1"), empty, iv(), pin("1234"), pin("123456"), pin("12345678")},
         true, E::None, 0, -1, {}},
        {"IDPrime, PIN of 16 characters",
         {text("V1"), text("S1"), empty, iv(), json{{"raw_b64_chars", 16}}, pin("1"), pin("2")}, false, E::PinLength, 0,
         -1, {}},
        {"IDPrime, PIN of 17 characters",
         {text("V1"), text("S1"), empty, iv(), json{{"raw_b64_chars", 17}}, pin("1"), pin("2")}, false,
         E::PinDecryption, 0, -1, {}},
        {"IDPrime, PIN with bad padding", {text("V1"), text("S1"), empty, iv(), pin("1"), badPin, pin("2")}, false,
         E::PinDecryption, 0, -1, {}},
        {"legacy, three fields", {text("KOD"), iv(), c1()}, false, E::None, 1, 0, {}},
        {"legacy, two pairs", {text("KOD"), iv(), c1(), text("A"), c2(), text("B")}, false, E::None, 2, 1, {"A", "B"}},
        {"legacy, five fields", {text("KOD"), iv(), c1(), text("A"), c2()}, false, E::FieldCount, 0, -1, {}},
        {"legacy, three pairs", {text("KOD"), iv(), c1(), text("A"), c2(), text("B"), c1(), text("C")}, false,
         E::FieldCount, 0, -1, {}},
        // The legacy IV is looked at only after a non-empty certificate field.
        {"legacy, empty IV, empty certificate", {text("KOD"), empty, empty, text("A")}, false, E::EmptyCertificate, 0,
         -1, {}},
        {"legacy, empty IV", {text("KOD"), empty, c1(), text("A")}, false, E::EmptyIv, 0, -1, {}},
    };
    for (const Row &row : rows) {
        // The checks below do not stop the loop, so a failure needs the row's name to be traced to
        // its code.
        SCOPED_TRACE(row.what);
        // A new record for each row, since a refused read may leave certificates and labels behind
        // that would be counted in the next row.
        ActivationRecord record;
        const QString code = makeCode(row.fields);
        const ActivationCodeRead read = readActivationCode(code, row.codesOnly, key_, record);
        EXPECT_EQ(read.error, row.error);
        EXPECT_EQ(record.certificates.size(), row.certificates);
        EXPECT_EQ(record.labels, row.labels);
        // The optional becomes a number for the comparison: -1 when the reader left it unset,
        // otherwise 0 for false and 1 for true. Accepted IDPrime codes leave it unset as well, so
        // an empty value is no sign of failure.
        EXPECT_EQ(read.severalCertificates.has_value() ? int(*read.severalCertificates) : -1, row.several);
        // The code's text is kept whole even when the read is refused, so a caller has to wipe the
        // record after a failure too.
        EXPECT_EQ(record.text, code);
        if (row.error != E::None) {
            // Holds for the errors in this table; NotACode, which has no text, is tested apart in
            // KeysAndNonCodes.
            EXPECT_FALSE(activationCodeMessage(row.error).isEmpty());
        }
    }
}

TEST_F(ActivationCodeReader, ValuesOfTheRecord) {
    ActivationRecord record;
    // Nine fields: four leading ones with an empty activation code, one certificate with its
    // label, three PINs. The PINs come in the order user, signature, PUK, as the three different
    // values below show.
    ASSERT_TRUE(readActivationCode(makeCode({text("V1"), text("SN 01"), text(""), iv(), c1(), text("Digital"),
                                             pin("1234"), pin("123456"), pin("87654321")}),
                                   false, key_, record)
                    .ok());
    // The space inside the serial number is kept.
    EXPECT_EQ(record.cardSerial, "SN 01");
    EXPECT_TRUE(record.activationCode.isEmpty());
    EXPECT_EQ(record.userPin, "1234");
    EXPECT_EQ(record.signaturePin, "123456");
    EXPECT_EQ(record.puk, "87654321");
    EXPECT_TRUE(record.codeLoaded);
    EXPECT_FALSE(record.codeNeeded);
    EXPECT_TRUE(record.certificatesShown);
    ASSERT_EQ(record.certificates.size(), 1);
    std::vector<std::uint8_t> der;
    // encode returns the length of the DER, so the check for more than 0 rules out comparing the
    // file with an empty buffer.
    ASSERT_GT(record.certificates[0]->encode(der), 0);
    std::ifstream file(first_, std::ios::binary);
    // The certificate must come back byte for byte as openssl wrote it, which covers the
    // decryption and the re-encoding at once. The braces are the end-of-stream iterator.
    EXPECT_EQ(der, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));

    // The legacy form keeps the serial number and the flags of the window.
    ActivationRecord legacy;
    // A value set beforehand tells "left alone" from "cleared": a legacy code has no serial field,
    // and a reader that emptied the member would fail here.
    legacy.cardSerial = "before";
    const ActivationCodeRead read = readActivationCode(makeCode({text("KOD 7"), iv(), c1()}), false, key_, legacy);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read.showFirstCertificate);
    EXPECT_EQ(legacy.cardSerial, "before");
    EXPECT_EQ(legacy.activationCode, "KOD 7");
    EXPECT_FALSE(legacy.certificatesShown);

    // Wiped on the way out.
    record.wipeSecrets();
    // The whole text is wiped along with the PINs, since it carries them in encrypted form.
    EXPECT_TRUE(record.userPin.isEmpty() && record.puk.isEmpty() && record.text.isEmpty());
}

TEST_F(ActivationCodeReader, KeysAndNonCodes) {
    ActivationRecord record;
    // Another key: the certificate does not decrypt; no key: nothing does.
    const QString code = makeCode({text("V1"), text("S"), text("K"), iv(), c1(), text("A"), text("")});
    // The key is of the proper 16 byte length but of other bytes, so the refusal comes from
    // decrypting the certificate and not from the key's size.
    EXPECT_EQ(readActivationCode(code, false, ActivationCodeKey(QByteArray(16, 'x')), record).error,
              ActivationCodeError::Decryption);
    EXPECT_EQ(readActivationCode(code, false, ActivationCodeKey(), record).error, ActivationCodeError::Decryption);
    // The very same code reads well with the right key, which shows that the two refusals above
    // were due to the key.
    EXPECT_EQ(readActivationCode(code, false, key_, record).error, ActivationCodeError::None);
    // Text without the leading ";" is no code and has no message.
    EXPECT_EQ(readActivationCode("V1;S;K", false, key_, record).error, ActivationCodeError::NotACode);
    EXPECT_TRUE(activationCodeMessage(ActivationCodeError::NotACode).isEmpty());
    // A lone ";" does have the leading mark, so it counts as a code and is refused for its fields,
    // with a message, unlike the text above.
    EXPECT_EQ(readActivationCode(";", false, key_, record).error, ActivationCodeError::FieldCount);
    EXPECT_EQ(activationCodeMessage(ActivationCodeError::PinLength),
              QString::fromUtf8("Nieprawidłowy format pliku z kodem aktywacyjnym (błędna długość PIN'u)"));
}

}  // namespace
