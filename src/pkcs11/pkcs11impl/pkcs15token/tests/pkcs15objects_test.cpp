/*
 * Puts a PKCS#11 token over a simulated smart card and checks how certificates are found, read,
 * hidden and guarded against change. The fixture writes a small PKCS#15 file tree into the card
 * model, connects a reader to it, parses the application from the card and offers it to the token
 * through a desk backend. Tests then search with find(), which gives each object a handle, and use
 * those handles for the other calls. Expected values come from a certificate made by OpenSSL on
 * the spot. The last two tests make the reader lose its protocol during the directory read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "app/tokendesk.h"
#include "libpkcs15/asnpkcs15dirrecord.h"
#include "libpkcs15/scpkcs15app.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "pkcs15_iso_app.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

using orvalis::test::Bytes;

// Hands the desk a ready application instead of looking for one on the card. Every refresh
// succeeds, so what the token sees depends on `application` alone.
class AppDesk : public STokenDeskBackend {
public:
    ScStatus RefreshReaderList(SCReaderInfoList &) override { return SC_OK; }
    ScStatus RefreshReaderInfo(SCReaderInfo &record, int, bool) override
    {
        // The same record may be refreshed many times; adding to an empty record only keeps the
        // application from being listed twice.
        if (record.ApplicationCount() == 0) record.AddApplication(application);
        return SC_OK;
    }
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}
    // Not owned here: the fixture keeps the application alive and sets this pointer once it has
    // been read.
    SCPkcs15App *application = nullptr;
};

// The token with the login state set directly (logging in is not its business here).
class LoggedToken : public CPkcs15Token {
public:
    // Sends nothing to the card, so the card itself has verified no PIN; only checks made by the
    // token notice the change.
    void setUser(CK_USER_TYPE user) { m_loggedInUser = user; }
};

// A self-signed certificate made by OpenSSL, with its subject, issuer and serial.
struct Certificate {
    Certificate()
    {
        EVP_PKEY *key = EVP_EC_gen("P-256");
        X509 *cert = X509_new();
        // Encoded below as a whole DER INTEGER, 02 04 01 23 45 67: tag, length, then four value
        // bytes.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 0x1234567);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        // Points into the certificate itself, so the entry added below lands in the subject
        // directly and the name must not be freed separately.
        X509_NAME *name = X509_get_subject_name(cert);
        // The text has letters outside ASCII, so the type must say the input is UTF-8. A length of
        // -1 means up to the terminator.
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Zażółć"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509_set_pubkey(cert, key);
        // Signing follows every other setter because the signature covers those fields; the DER
        // form is taken after it for the same reason.
        X509_sign(cert, key, EVP_sha256());
        der = encode(cert, i2d_X509);
        subject = encode(X509_get_subject_name(cert), i2d_X509_NAME);
        issuer = encode(X509_get_issuer_name(cert), i2d_X509_NAME);
        serial = encode(X509_get_serialNumber(cert), i2d_ASN1_INTEGER);
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    // With a null output pointer the i2d functions allocate the buffer themselves, which is why it
    // is freed with OPENSSL_free. A negative length, their error answer, gives empty bytes.
    template <class T, class F>
    static Bytes encode(T *object, F i2d)
    {
        unsigned char *out = nullptr;
        const int length = i2d(object, &out);
        Bytes bytes(out, out + (length > 0 ? length : 0));
        OPENSSL_free(out);
        return bytes;
    }
    Bytes der, subject, issuer, serial;
};

// Builds one directory record. `id` and `file` are hex text; "4f02" gives the value path
// 3f0050154f02, so the record refers to a certificate file and does not contain it. A private
// record also names authId 01, the identifier given to the PIN record in SetUp.
Bytes certificateRecord(const std::string &label, const std::string &id, const std::string &file, bool isPrivate)
{
    nlohmann::json common = {{"label", label}, {"flags", {isPrivate ? "private" : "modifiable"}}};
    if (isPrivate) common["authId"] = "01";
    return pkcs15test::pyEncode("X509CertificateObject",
                                {{"commonObjectAttributes", common},
                                 {"classAttributes", {{"iD", id}}},
                                 {"typeAttributes", {{"value", {{"indirect", {{"path", "3f005015" + file}}}}}}}});
}

// A reader over the model that loses the card's protocol as on another
// program's reset: at the selection of file `trigger`, while `resets` last,
// and from then on every command is refused until the card is connected
// again.
class UpsetReader : public cardtest::ModelReader {
public:
    using cardtest::ModelReader::ModelReader;
    // File identifier as one number, high byte first, such as 0x4403.
    std::uint16_t trigger = 0;
    // Losses still to come; at zero the reader behaves like its base class.
    int resets = 0;
    // Counts the connection made in SetUp too, so a test starts at 1.
    int connects = 0;

protected:
    ScStatus _Connect(std::uint32_t *flags) override
    {
        // The one place where a lost protocol is restored; repeating a command does not help.
        lost = false;
        ++connects;
        return cardtest::ModelReader::_Connect(flags);
    }
    ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength, std::uint8_t *response,
                           std::uint32_t *responseLength) override
    {
        // Offset just past the command data: five header bytes plus the length in the fifth. For a
        // selection with the data 44 03 that is 5 + 2 = 7, and bytes 5 and 6 are compared with the
        // trigger. Looking at the last two data bytes also catches a selection by a longer path,
        // and a trailing expected-length byte is left out.
        const std::uint32_t end = commandLength >= 5 ? 5u + command[4] : 0;
        // The length tests come first, so the bytes at `end` are not read beyond the command.
        const bool selectsTrigger = commandLength >= 7 && command[1] == 0xA4 && end <= commandLength &&
                                    command[end - 2] == (trigger >> 8) && command[end - 1] == (trigger & 0xFF);
        // A loss is spent only while the protocol is intact, so commands sent before the next
        // connect use up no further ones.
        if (!lost && resets > 0 && selectsTrigger) {
            --resets;
            lost = true;
        }
        // Comes after the trigger test, so the selection that causes the loss is refused itself
        // and does not reach the model.
        if (lost) return SC_E_CARD_PROTO_MISMATCH;
        return cardtest::ModelReader::_TransmitAPDU(command, commandLength, response, responseLength);
    }

private:
    bool lost = false;
};

// One card with a public and a private certificate, its application already parsed and the token
// bound to the reader by name. Members are built in order of declaration: the model has to precede
// the recorder made over it.
class TokenObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.addTransparentFile(0x5015, {});
        // The object directory leads to the other files: PIN records in 4401, certificate records
        // in 4403.
        model.addTransparentFile(0x5031, pkcs15test::cat({pkcs15test::odfRecord("authObjects", "3f0050154401"),
                                                          pkcs15test::odfRecord("certificates", "3f0050154403")}));
        model.addTransparentFile(0x5032, pkcs15test::tokenInfo());
        model.addTransparentFile(0x4401, pkcs15test::pinRecord("PIN", "01", {{"pinReference", 1}}));
        model.addTransparentFile(0x4403, pkcs15test::cat({certificateRecord("Publiczny", publicId, "4f02", false),
                                                          certificateRecord("Prywatny", "46", "4f03", true)}));
        // Both records lead to the same DER bytes, so the two certificates differ only in label,
        // identifier and protection.
        model.addTransparentFile(0x4F02, cert.der);
        model.addTransparentFile(0x4F03, cert.der);
        STokenDesk::Instance().SetBackend(&desk);
        reader = new UpsetReader(&recorder);
        ASSERT_EQ(reader->Init(0), SC_OK);
        ASSERT_EQ(reader->Connect(SC_CONNECT_ALLOW_GENERIC | SC_CONNECT_GENERIC_CARD), SC_OK);
        // The name and slot number must agree with those passed to Bind() below, by which the
        // token is tied to this record.
        SCReaderInfo *record = AddReaderInfo(STokenDesk::Instance().Readers(), "Model Reader 0");
        record->SetReader(reader);
        auto *card = dynamic_cast<SCCard *>(reader->GetCard());
        const std::vector<unsigned short> path{0x3F00, 0x5015};
        // The same place as the prefix 3f005015 in the certificate records, here as two 16-bit
        // identifiers.
        dir.setPkcs15(path.data(), 2, "Aplikacja");
        application = std::make_unique<SCPkcs15App>(card, &dir);
        // Does not yet read the certificate directory; the tests with a trigger depend on that, as
        // they set it after SetUp.
        ASSERT_EQ(application->Refresh(true), SC_OK);
        desk.application = application.get();
        token.Bind("Model Reader 0", 0);
    }
    void TearDown() override
    {
        // The token lets go first, while the reader record and application still exist. The desk
        // is shared between tests, so its list is emptied and its backend removed, or it would
        // keep pointers into a destroyed fixture.
        token.Unbind();
        STokenDesk::Instance().Readers().Clear();
        application.reset();
        STokenDesk::Instance().SetBackend(nullptr);
    }

    // The found objects given handles from 100 on, as the module object does.
    std::vector<CK_OBJECT_HANDLE> find(CK_ATTRIBUTE *templ, CK_ULONG count, CK_RV expected = CKR_OK)
    {
        PointerList found(8);
        // The result code is checked here, so callers look only at the handles; for an expected
        // failure they also check that there are none.
        EXPECT_EQ(token.FindObjects(templ, count, found, true), expected);
        std::vector<CK_OBJECT_HANDLE> handles;
        for (ListPosition pos = found.GetHeadPosition(); pos;) {
            auto *object = static_cast<CPkcs11Object *>(found.GetNext(pos));
            CK_OBJECT_HANDLE h = 0;
            EXPECT_EQ(token.GetHandle(object, &h), CKR_OK);
            // An object met before keeps its handle, which lets a test compare two searches by
            // their handles. New ones get 100, 101 and so on in the order found.
            if (h == 0) {
                h = nextHandle++;
                EXPECT_EQ(token.AssignHandle(object, h, false), CKR_OK);
            }
            handles.push_back(h);
        }
        return handles;
    }

    // Forty hex digits, so 20 bytes; the search by a long identifier depends on that length.
    const std::string publicId = "0102030405060708090a0b0c0d0e0f1011121314";
    Certificate cert;
    orvalis::test::IsoCard model{SCSIM_PROTOCOL_T1};
    pkcs15test::RecordingCard recorder{model};
    ASNPkcs15DIRRecord dir;
    std::unique_ptr<SCPkcs15App> application;
    UpsetReader *reader = nullptr;  // owned by the reader record
    AppDesk desk;
    LoggedToken token;
    CK_OBJECT_HANDLE nextHandle = 100;
};

// Reads every attribute in one call and compares the encoded ones with what OpenSSL produced for
// the same certificate.
TEST_F(TokenObjects, CertificateAttributesAgainstOpenSsl)
{
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_ATTRIBUTE search[] = {{CKA_CLASS, &certClass, sizeof certClass}};
    const auto handles = find(search, 1);
    ASSERT_EQ(handles.size(), 1u);  // the private one needs a login

    // Each buffer is larger than its value, so the real length has to come back in ulValueLen.
    Bytes label(64), id(64), subject(512), issuer(512), serial(64), value(2048), unknown(8);
    CK_OBJECT_CLASS objectClass = 0;
    CK_CERTIFICATE_TYPE certType = 99;
    CK_BBOOL onToken = CK_FALSE;
    CK_ATTRIBUTE templ[] = {
        {CKA_LABEL, label.data(), label.size()},       {CKA_ID, id.data(), id.size()},
        {CKA_SUBJECT, subject.data(), subject.size()}, {CKA_ISSUER, issuer.data(), issuer.size()},
        {CKA_SERIAL_NUMBER, serial.data(), serial.size()}, {CKA_VALUE, value.data(), value.size()},
        {CKA_CLASS, &objectClass, sizeof objectClass}, {CKA_CERTIFICATE_TYPE, &certType, sizeof certType},
        {CKA_TOKEN, &onToken, 1},                      {0x80007777, unknown.data(), unknown.size()},
    };
    // The unknown type in the last entry decides the answer for the whole call, yet the nine
    // entries before it must still be filled.
    EXPECT_EQ(token.GetAttributeValue(handles[0], templ, 10), CKR_ATTRIBUTE_TYPE_INVALID);
    // Takes the index of a template entry. The unavailable length is the largest CK_ULONG, so it
    // has to be caught before it is used as a range.
    auto bytes = [&](int i) {
        const auto *p = static_cast<const std::uint8_t *>(templ[i].pValue);
        return templ[i].ulValueLen == CK_UNAVAILABLE_INFORMATION ? Bytes{} : Bytes(p, p + templ[i].ulValueLen);
    };
    EXPECT_EQ(bytes(0), Bytes({'P', 'u', 'b', 'l', 'i', 'c', 'z', 'n', 'y'}));
    EXPECT_EQ(bytes(1).size(), 20u);
    EXPECT_EQ(bytes(2), cert.subject);
    EXPECT_EQ(bytes(3), cert.issuer);
    EXPECT_EQ(bytes(4), cert.serial);
    EXPECT_EQ(bytes(5), cert.der);
    EXPECT_EQ(objectClass, CKO_CERTIFICATE);
    EXPECT_EQ(certType, CKC_X_509);
    EXPECT_EQ(onToken, CK_TRUE);
    EXPECT_EQ(templ[9].ulValueLen, CK_UNAVAILABLE_INFORMATION);

    // A 256-byte identifier finds the certificate by its first 20 bytes.
    Bytes longId(256, 0xEE);
    // The other 236 bytes stay 0xEE and must not prevent the match.
    std::memcpy(longId.data(), bytes(1).data(), 20);
    CK_BBOOL yes = CK_TRUE;
    CK_CERTIFICATE_TYPE x509 = CKC_X_509;
    CK_ATTRIBUTE byLongId[] = {{CKA_CLASS, &certClass, sizeof certClass},
                               {CKA_TOKEN, &yes, 1},
                               {CKA_CERTIFICATE_TYPE, &x509, sizeof x509},
                               {CKA_ID, longId.data(), longId.size()}};
    // Equal handles prove it is the same object, not just one object.
    EXPECT_EQ(find(byLongId, 4), handles);
    // Objects of a qualified part only: none on this card.
    CK_ATTRIBUTE qualified[] = {{CKA_CLASS, &certClass, sizeof certClass}, {CKA_KALVEX_QUALIFIED_OBJECT, &yes, 1}};
    EXPECT_TRUE(find(qualified, 2).empty());
}

// The private certificate follows the public one, as in the card's directory, so handles[1] is the
// private one throughout; its label confirms this.
TEST_F(TokenObjects, PrivateObjectsNeedALogin)
{
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_ATTRIBUTE search[] = {{CKA_CLASS, &certClass, sizeof certClass}};
    token.setUser(CKU_USER);
    const auto handles = find(search, 1);
    ASSERT_EQ(handles.size(), 2u);
    Bytes label(64);
    CK_ATTRIBUTE read[] = {{CKA_LABEL, label.data(), label.size()}};
    ASSERT_EQ(token.GetAttributeValue(handles[1], read, 1), CKR_OK);
    EXPECT_EQ(std::string(label.begin(), label.begin() + read[0].ulValueLen), "Prywatny");
    CK_ULONG size = 0;
    EXPECT_EQ(token.GetObjectSize(handles[1], &size), CKR_OK);

    // The handles stay assigned, so the refusals below come from the missing login and not from a
    // forgotten handle.
    token.setUser(CPkcs11Token::kNoUser);
    // Reading treats the private object as if its handle did not exist, whereas the size query
    // admits that it exists and calls it sensitive.
    EXPECT_EQ(token.GetAttributeValue(handles[1], read, 1), CKR_OBJECT_HANDLE_INVALID);
    size = 0;
    EXPECT_EQ(token.GetObjectSize(handles[1], &size), CKR_INFORMATION_SENSITIVE);
    EXPECT_EQ(size, CK_UNAVAILABLE_INFORMATION);
    // Deleting needs a login even for the public certificate; an unknown handle is reported as
    // such before that.
    EXPECT_EQ(token.DestroyObject(handles[0]), CKR_USER_NOT_LOGGED_IN);
    EXPECT_EQ(token.DestroyObject(12345), CKR_OBJECT_HANDLE_INVALID);

    // Logging out forgets the handles of private objects only.
    token.PurgeHandles(true);
    EXPECT_EQ(token.CheckObjectHandle(handles[1]), CKR_OBJECT_HANDLE_INVALID);
    EXPECT_EQ(token.CheckObjectHandle(handles[0]), CKR_OK);
}

// Each refused change must be decided from the token's own data, which the equal command count at
// the end proves.
TEST_F(TokenObjects, ChangesRefusedBeforeTheCard)
{
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_ATTRIBUTE search[] = {{CKA_CLASS, &certClass, sizeof certClass}};
    const auto handles = find(search, 1);
    ASSERT_EQ(handles.size(), 1u);
    // Taken after the search, because the search itself reads from the card.
    const std::size_t commands = recorder.commands.size();
    Bytes value{0x30, 0x00};
    CK_ATTRIBUTE change[] = {{CKA_VALUE, value.data(), value.size()}};
    // With a modifiable application the attribute is what stands in the way; once the bit is
    // cleared, the write protection is reported instead.
    application->SetStateBits(SC_PKCS15_APP_MODIFIABLE);
    EXPECT_EQ(token.SetAttributeValue(handles[0], change, 1), CKR_ATTRIBUTE_READ_ONLY);
    application->ClearStateBits(SC_PKCS15_APP_MODIFIABLE);
    EXPECT_EQ(token.SetAttributeValue(handles[0], change, 1), CKR_TOKEN_WRITE_PROTECTED);

    CK_CERTIFICATE_TYPE x509 = CKC_X_509;
    CK_BBOOL yes = CK_TRUE;
    CK_ATTRIBUTE create[] = {{CKA_CLASS, &certClass, sizeof certClass},
                             {CKA_CERTIFICATE_TYPE, &x509, sizeof x509},
                             {CKA_VALUE, cert.der.data(), cert.der.size()},
                             {CKA_KALVEX_QUALIFIED_OBJECT, &yes, 1}};
    // All four entries ask for a qualified object and are refused for that value. The next call
    // passes three, leaving that entry out, and so gets as far as the handle.
    EXPECT_EQ(token.CreateObject(create, 4, 500), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(token.CreateObject(create, 3, handles[0]), CKR_OBJECT_HANDLE_INVALID);  // the handle is taken
    CK_ATTRIBUTE noClass[] = {{CKA_VALUE, cert.der.data(), cert.der.size()}};
    EXPECT_EQ(token.CreateObject(noClass, 1, 500), CKR_TEMPLATE_INCOMPLETE);
    EXPECT_EQ(recorder.commands.size(), commands);
}

// The certificate directory is read at the first search. Another program's
// reset under that read (the protocol lost until the card is connected
// again) is met over a new connection and the read tried again.
TEST_F(TokenObjects, DirectoryReadUpsetByAResetIsReadAgain)
{
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_ATTRIBUTE search[] = {{CKA_CLASS, &certClass, sizeof certClass}};
    reader->trigger = 0x4403;
    reader->resets = 1;
    EXPECT_EQ(find(search, 1).size(), 1u);
    EXPECT_EQ(reader->resets, 0);
    // One connection from SetUp and one after the loss.
    EXPECT_EQ(reader->connects, 2);
}

// An upset that outlasts the tries answers a device error, never a list
// without the card's objects; the next search reads the directory again.
TEST_F(TokenObjects, DirectoryReadUpsetThatLastsIsADeviceError)
{
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_ATTRIBUTE search[] = {{CKA_CLASS, &certClass, sizeof certClass}};
    reader->trigger = 0x4403;
    // More losses than the token has tries, so each new connection fails again at the same
    // selection.
    reader->resets = 99;
    EXPECT_TRUE(find(search, 1, CKR_DEVICE_ERROR).empty());
    // The connection from SetUp and four more made while trying again.
    EXPECT_EQ(reader->connects, 5);
    // Ends further losses; a protocol already lost still needs a new connection.
    reader->resets = 0;
    EXPECT_EQ(find(search, 1).size(), 1u);
}

}  // namespace
