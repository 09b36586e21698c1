// RSA key objects: key files in every form made by OpenSSL, card keys,
// public keys written to card key files or as DER files, the deletion of a
// private key, and software RSA checked with `openssl pkeyutl`.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_smalg.h"
#include "libutils/src/memfile.h"
#include "pkcs15_app_fake.h"
#include "pkcs15_key_card_fake.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::runCommand;
using orvalis::test::toHex;
using orvalis::test::writeFile;
using pkcs15test::KeyCard;

// The count is in identifiers, not octets: 3F00/5015/4401 gives three.
SCPath pathOf(std::vector<std::uint16_t> ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

// Copies the whole file from offset 0, so the result stays valid after the MemFile is gone.
Bytes bytesOf(MemFile &file)
{
    return Bytes(file.GetPointer(0), file.GetPointer(0) + file.GetSize());
}

// A DER integer whose top bit is set carries a zero in front, so 00 C5 has to compare equal to C5.
// A value of zero comes out empty.
Bytes valueOf(ASNinteger &value)
{
    Bytes out(value.data, value.data + value.length);
    while (!out.empty() && out.front() == 0)
        out.erase(out.begin());
    return out;
}

// One 1024-bit key in every file form, made by OpenSSL.
struct KeyFiles {
    // Every form is derived from the single key.pem, so one modulus serves as the expected value
    // for all of them. The PEM file has to be made first.
    KeyFiles()
    {
        runChecked({"openssl", "genrsa", "-out", path("key.pem"), "1024"});
        // -traditional asks for the bare PKCS#1 private key; without it newer OpenSSL releases
        // write a PKCS#8 wrapper, which is a different form.
        runChecked({"openssl", "rsa", "-in", path("key.pem"), "-traditional", "-outform", "DER", "-out", path("pkcs1.der")});
        runChecked({"openssl", "rsa", "-in", path("key.pem"), "-RSAPublicKey_out", "-outform", "DER", "-out",
                    path("rsapub.der")});
        runChecked({"openssl", "pkey", "-in", path("key.pem"), "-pubout", "-outform", "DER", "-out",
                    path("spki.der")});
        std::string text = runChecked({"openssl", "rsa", "-in", path("key.pem"), "-noout", "-modulus"});
        // For "Modulus=ABCD\n" the equals sign is at 7 and the line end at 12, and 12-7-1 leaves
        // the four hex digits.
        const std::string hex = text.substr(text.find('=') + 1, text.find_first_of("\r\n") - text.find('=') - 1);
        modulus = fromHex(hex);
        // Spells out a SubjectPublicKeyInfo: the algorithm with its NULL, then a bit string that
        // wraps the sequence of modulus and exponent.
        const std::string spki = "[spki]\nalg=SEQUENCE:alg\nkey=BITWRAP,SEQUENCE:rsakey\n"
                                 "[alg]\noid=OID:rsaEncryption\nnull=NULL\n"
                                 "[rsakey]\nn=INTEGER:0x" + hex + "\ne=INTEGER:65537\n";
        // IMPLICIT replaces the outer sequence tag 30 by A1, while EXPLICIT keeps the 30 and puts
        // an A1 header in front of it. The asn1 line must precede the first bracketed section,
        // because openssl looks for it in the default section.
        genconf("implicit", "asn1=IMPLICIT:1C,SEQUENCE:spki\n" + spki);
        genconf("explicit", "asn1=EXPLICIT:1C,SEQUENCE:spki\n" + spki);
        // A private key object with nothing but modulus and public exponent, under the context
        // tags 0 and 1. It loads without a private exponent or CRT values.
        genconf("p15prv", "asn1=SEQUENCE:k\n[k]\nn=IMPLICIT:0C,INTEGER:0x" + hex + "\ne=IMPLICIT:1C,INTEGER:65537\n");
    }
    std::string path(const std::string &name) { return dir.file(name).string(); }
    Bytes file(const std::string &name) { return readFileBytes(dir.file(name)); }
    // Writes the description to a .cnf file and has openssl encode it into the .der file of the
    // same name; -noout only suppresses the text dump.
    void genconf(const std::string &name, const std::string &conf)
    {
        writeFile(dir.file(name + ".cnf"), conf);
        runChecked({"openssl", "asn1parse", "-genconf", path(name + ".cnf"), "-noout", "-out", path(name + ".der")});
    }

    orvalis::test::TempDir dir;
    Bytes modulus;
};

// One set of files for the whole process. Later tests also put their hashes, signatures and
// messages into its directory, so file names there must not collide with the key files.
KeyFiles &keys()
{
    static KeyFiles files;
    return files;
}

// A key object bound to the fake card, its file at 3F00/5015/4401.
template <class Key>
struct KeyOn {
    KeyOn() : key(&card.card())
    {
        key.SetPath(pathOf({0x3F00, 0x5015, 0x4401}), 0, 0);
        key.SetPkcs15App(&app);
    }
    // The order of these members matters: app and key are built from the card, and key is also
    // given the address of app. Destruction runs backwards, so key goes first.
    KeyCard card;
    pkcs15test::FakeApp app{&card.card()};
    Key key;
};

// Leading zeros do not count, but zeros after the first set bit do: 00 00 01 has 1 bit, 80 00 has
// 16, and 01 00 01 has two full octets and one bit, 17. For the empty value the pointer may be
// null, so length 0 must be answered without reading.
TEST(BitLength, CountsSignificantBits)
{
    const struct {
        Bytes value;
        std::uint32_t bits;
    } cases[] = {{{}, 0}, {{0x00, 0x00}, 0}, {{0x00, 0x00, 0x01}, 1}, {{0x80, 0x00}, 16}, {{0x01, 0x00, 0x01}, 17}};
    for (const auto &c : cases)
        EXPECT_EQ(BitLength(c.value.data(), static_cast<std::uint32_t>(c.value.size())), c.bits) << toHex(c.value);
}

// Loads each form, checks that it was recognised, and encodes it again. The octets must come back
// identical, so the form found while loading decides how the key is written.
TEST(RsaKeyFile, EveryFormLoadsFromATransparentFile)
{
    const struct {
        const char *file;
        bool isPrivate;
        std::int32_t form;
    } cases[] = {
        {"pkcs1.der", true, SC_PKCS15_VALUE_PKCS1_PRIVATE},  {"p15prv.der", true, SC_PKCS15_VALUE_OBJECT},
        {"rsapub.der", false, SC_PKCS15_VALUE_OBJECT},       {"implicit.der", false, SC_PKCS15_VALUE_SPKI_IMPLICIT},
        {"explicit.der", false, SC_PKCS15_VALUE_SPKI_EXPLICIT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes content = keys().file(c.file);
        if (c.isPrivate) {
            KeyOn<SCPkcs15PrivateRsaKeyObject> on;
            on.card.card().content = content;
            ASSERT_EQ(on.key.Load(false), SC_OK);
            EXPECT_EQ(on.key.GetValueForm(), c.form);
            EXPECT_EQ(valueOf(on.key.Value().modulus), keys().modulus);
            EXPECT_TRUE(on.key.Value().wasPublicExponent);
            // Only the PKCS#1 file has the CRT values; the other private form stops after the
            // public exponent.
            EXPECT_EQ(on.key.Value().wasCoefficient, c.form == SC_PKCS15_VALUE_PKCS1_PRIVATE);
            EXPECT_NE(on.key.GetState() & SC_PKCS15_STATE_LOADED, 0u);
            // Written back in the form it was read.
            MemFile out;
            // A positive result means success; on failure the same return value carries an SC_E
            // status, as the next test shows.
            ASSERT_GT(on.key.Encode(out), 0);
            EXPECT_EQ(toHex(bytesOf(out)), toHex(content));
        } else {
            KeyOn<SCPkcs15PublicRsaKeyObject> on;
            on.card.card().content = content;
            ASSERT_EQ(on.key.Load(false), SC_OK);
            EXPECT_EQ(on.key.GetValueForm(), c.form);
            EXPECT_EQ(valueOf(on.key.Value().modulus), keys().modulus);
            MemFile out;
            ASSERT_GT(on.key.Encode(out), 0);
            EXPECT_EQ(toHex(bytesOf(out)), toHex(content));
        }
    }
    // The implicit form is OpenSSL's SubjectPublicKeyInfo with the outer tag A1.
    Bytes spki = keys().file("spki.der");
    // Implicit tagging changes only the tag, while length and contents stay. One octet therefore
    // turns OpenSSL's own encoding into the generated one and confirms the hand-written
    // description.
    spki[0] = 0xA1;
    EXPECT_EQ(toHex(spki), toHex(keys().file("implicit.der")));
}

// A file that is no key at all, and then a loaded key that has become incomplete for its form.
TEST(RsaKeyFile, UndecodableAndMissingValues)
{
    {
        // No header: a content that does not decode is not a key file.
        KeyOn<SCPkcs15PublicRsaKeyObject> on;
        // A complete octet string with a correct length, so the refusal is due to its type and not
        // to truncated data.
        on.card.card().content = {0x04, 0x03, 'a', 'b', 'c'};
        EXPECT_EQ(on.key.Load(false), SC_E_INVALID_FILE_TYPE);
        EXPECT_EQ(on.key.GetLastStatus(), SC_E_INVALID_FILE_TYPE);
    }
    {
        KeyOn<SCPkcs15PrivateRsaKeyObject> on;
        on.card.card().content = keys().file("pkcs1.der");
        ASSERT_EQ(on.key.Load(false), SC_OK);
        // Only the flag is cleared and the coefficient itself is left alone: encoding goes by the
        // flags, and the PKCS#1 form cannot do without this field.
        on.key.Value().wasCoefficient = false;
        MemFile out;
        EXPECT_EQ(on.key.Encode(out), SC_E_INSUFFICIENT_DATA);
        // The coefficient is still marked absent, yet the status changes, so the form is judged
        // before the fields.
        on.key.SetValueForm(SC_PKCS15_VALUE_UNKNOWN);
        EXPECT_EQ(on.key.Encode(out), SC_E_BAD_USAGE);
    }
}

TEST(RsaCardKey, ReadByReferenceFromADirectory)
{
    // A DF-addressed key with a reference: the public values come from the card.
    KeyOn<SCPkcs15PrivateRsaKeyObject> on;
    // 6F 07 frames seven octets: 82 01 38 is the descriptor of a directory, and 83 02 5015 its
    // file identifier. The selected object thus has no content that could be decoded as a key
    // file.
    on.card.card().fci = fromHex("6F0782013883025015");
    on.card.card().cardModulus = Bytes(1500, 0xC5);
    on.card.card().cardExponent = {0x01, 0x00, 0x01};
    // A directory without a key reference leaves nothing to read a key by; the reference set next
    // makes the same path usable.
    EXPECT_EQ(on.key.Load(false), SC_E_NOT_FILE);
    on.key.SetKeyReference(3);
    ASSERT_EQ(on.key.Load(true), SC_OK);
    EXPECT_TRUE(on.key.IsCardKey());
    EXPECT_TRUE(on.key.IsLocal());
    EXPECT_EQ(valueOf(on.key.Value().modulus), Bytes(1500, 0xC5));
    EXPECT_EQ(valueOf(on.key.Value().publicExponent), Bytes({0x01, 0x00, 0x01}));
    // A larger key than the first buffers: asked a second time.
    EXPECT_EQ(std::count(on.card.card().log.begin(), on.card.card().log.end(), "readpub"), 2);

    KeyOn<SCPkcs15PublicRsaKeyObject> empty;
    empty.card.card().fci = fromHex("6F0782013883025015");
    // The card returns a modulus but no exponent was set for it, and half a public key counts as
    // no data.
    empty.card.card().cardModulus = Bytes(128, 0xC5);
    empty.key.SetKeyReference(3);
    EXPECT_EQ(empty.key.Load(false), SC_E_KEY_CONTAINS_NO_DATA);
}

// A denied selection leads to one new login and a second try. If that login fails, its status is
// what the caller gets.
TEST(RsaCardKey, OneReloginAfterAccessDenied)
{
    KeyOn<SCPkcs15PublicRsaKeyObject> on;
    on.card.card().content = keys().file("rsapub.der");
    // Only the first selection is denied; the one after the new login goes through and the file
    // loads normally.
    on.card.card().selectResults = {SC_E_ACCESS_DENIED};
    on.app.reverifyResult = SC_OK;
    ASSERT_EQ(on.key.Load(false), SC_OK);
    EXPECT_EQ(on.app.reverifies, 1);

    KeyOn<SCPkcs15PublicRsaKeyObject> refused;
    refused.card.card().selectResults = {SC_E_ACCESS_DENIED, SC_E_ACCESS_DENIED};
    refused.app.reverifyResult = SC_E_PKCS15_NOT_LOGGED_IN;
    EXPECT_EQ(refused.key.Load(false), SC_E_PKCS15_NOT_LOGGED_IN);
}

// SetCreationTemplate takes the address of the profile, so it is static and outlives the key
// objects made in the tests.
SCCardProfile &secAttrs()
{
    static SCCardProfile profile;
    return profile;
}

// The card's log is compared entry by entry, since the order of commands matters as much as the
// result: the parent directory is selected first, and a file made by a failing call is taken away
// again.
TEST(RsaWritePublicKey, CardKeyFilesAndDerFiles)
{
    const Bytes exponent{0x01, 0x00, 0x01};
    const Bytes &n = keys().modulus;
    // The creation template is set before each write, so that a missing key file can be created.
    const auto write = [&](auto &on) {
        on.key.SetCreationTemplate(0, 0x11, &secAttrs());
        return on.key.WritePublicKey(n.data(), static_cast<std::uint32_t>(n.size()), exponent.data(), 3);
    };
    {
        // rsaCaps 0x8: a card key file, the existing one written.
        KeyOn<SCPkcs15PublicRsaKeyObject> on;
        on.card.card().rsaCaps = SC_PKCS15_CAP_PUBLIC_KEY_FILES;
        ASSERT_EQ(write(on), SC_OK);
        // 1024/17 are the bit lengths of modulus and exponent; 01 00 01 has 17 significant bits.
        // The import succeeds at once, so no create command appears.
        EXPECT_EQ(on.card.card().log, (std::vector<std::string>{"select 3F00/5015", "import 4401 1024/17 +"}));
        EXPECT_TRUE(on.key.IsCardKey());
        EXPECT_EQ(valueOf(on.key.Value().modulus), n);
    }
    {
        // Type 112 refused, 110 created, the write into it fails: the new file goes again.
        KeyOn<SCPkcs15PublicRsaKeyObject> on;
        on.card.card().rsaCaps = SC_PKCS15_CAP_PUBLIC_KEY_FILES;
        // The results are used up in order. The first import finds no file, which starts the
        // creation; the second, into the file just created, fails and triggers the clean-up.
        on.card.card().importResults = {SC_E_FILE_NOT_FOUND, SC_E_CRYPT_ERROR};
        on.card.card().createResults = {SC_E_INVALID_FILE_TYPE, SC_OK};
        EXPECT_EQ(write(on), SC_E_CRYPT_ERROR);
        // The parent is selected again before the deletion, since the file is deleted by its
        // identifier from the directory that holds it.
        EXPECT_EQ(on.card.card().log,
                  (std::vector<std::string>{"select 3F00/5015", "import 4401 1024/17 +", "create 112 4401",
                                            "create 110 4401", "import FFFF 1024/17", "select 3F00/5015",
                                            "delete 4401"}));
        // After a failed write the object must not keep a modulus that no file on the card holds.
        EXPECT_EQ(on.key.Value().modulus.length, 0);
    }
    {
        // The parent DF cannot be selected: nothing is created.
        KeyOn<SCPkcs15PublicRsaKeyObject> on;
        on.card.card().rsaCaps = SC_PKCS15_CAP_PUBLIC_KEY_FILES;
        on.card.card().selectResults = {SC_E_FILE_NOT_FOUND};
        EXPECT_EQ(write(on), SC_E_FILE_NOT_FOUND);
        EXPECT_EQ(on.card.card().log, (std::vector<std::string>{"select 3F00/5015"}));
    }
    {
        KeyOn<SCPkcs15PublicRsaKeyObject> on;
        on.card.card().rsaCaps = SC_PKCS15_CAP_PUBLIC_KEY_FILES;
        // Only a file that was not found leads to creation. Any other import error, such as this
        // exponent, ends the write, so the log stops after the selection and the import.
        on.card.card().importResults = {SC_E_UNSUPPORTED_EXPONENT};
        EXPECT_EQ(write(on), SC_E_UNSUPPORTED_EXPONENT);
        EXPECT_EQ(on.card.card().log.size(), 2u);
    }
    {
        // Without card key files the DER RSAPublicKey goes into a new transparent file.
        KeyOn<SCPkcs15PublicRsaKeyObject> on;
        // rsaCaps is left alone here, so the write takes the route of an ordinary file, and the
        // failing selection makes it create one.
        on.card.card().selectEfResults = {SC_E_FILE_NOT_FOUND};
        ASSERT_EQ(write(on), SC_OK);
        EXPECT_EQ(on.key.GetValueForm(), SC_PKCS15_VALUE_OBJECT);
        EXPECT_EQ(toHex(on.card.card().written), toHex(keys().file("rsapub.der")));
    }
    {
        KeyOn<SCPkcs15PublicRsaKeyObject> on;
        // This call comes before SetCreationTemplate and is refused as bad usage. The next one has
        // the template but a modulus of four zeros, which has no significant bit. Neither sends a
        // command to the card.
        EXPECT_EQ(on.key.WritePublicKey(n.data(), 1, exponent.data(), 3), SC_E_BAD_USAGE);
        const Bytes zeros(4, 0);
        on.key.SetCreationTemplate(0, 0x11, &secAttrs());
        EXPECT_EQ(on.key.WritePublicKey(zeros.data(), 4, exponent.data(), 3), SC_E_INSUFFICIENT_DATA);
        EXPECT_TRUE(on.card.card().log.empty());
    }
}

// Whether the key is a file or a reference inside a directory decides the commands. Without
// SC_PKCS15_CAP_KEY_AS_FILE the file is deleted from its parent, with or without a reference; with
// it, 4401 is selected first and the key is deleted by its number.
TEST(RsaPrivateKeyDelete, ByFileByReferenceAndNeither)
{
    const struct {
        std::uint32_t rsaCaps;
        std::uint8_t ref;
        ScStatus result;
        std::vector<std::string> log;
    } cases[] = {
        {0, 0xFF, SC_OK, {"select 3F00/5015", "delete 4401"}},
        {0, 3, SC_OK, {"select 3F00/5015", "delete 4401"}},
        {SC_PKCS15_CAP_KEY_AS_FILE, 3, SC_OK, {"select 3F00/5015/4401", "delkey 3"}},
        // Addressed as a file without a reference: nothing to delete by, nothing sent.
        {SC_PKCS15_CAP_KEY_AS_FILE, 0xFF, SC_E_BAD_USAGE, {}},
    };
    for (const auto &c : cases) {
        KeyOn<SCPkcs15PrivateRsaKeyObject> on;
        on.card.card().rsaCaps = c.rsaCaps;
        on.key.SetKeyReference(c.ref);
        EXPECT_EQ(on.key.DeleteFile(), c.result);
        EXPECT_EQ(on.card.card().log, c.log);
        // After a deletion the object reports its file as not found, so it no longer passes for
        // loaded. The refused call has sent nothing and leaves -1.
        EXPECT_EQ(on.key.GetLastStatus(), c.result == SC_OK ? SC_E_FILE_NOT_FOUND : -1);
    }
    // ClassIC: the key's directory goes with the key; one that still holds files stays.
    KeyOn<SCPkcs15PrivateRsaKeyObject> on;
    on.card.card().rsaCaps = SC_PKCS15_CAP_KEY_AS_FILE;
    on.card.card().family = SC_CARD_TYPE_CLASSIC;
    // The key itself is already deleted when the directory turns out not to be empty, so this
    // status must not turn the result into a failure.
    on.card.card().deleteDfResults = {SC_E_DIR_NOT_EMPTY};
    on.key.SetKeyReference(3);
    EXPECT_EQ(on.key.DeleteFile(), SC_OK);
    EXPECT_EQ(on.card.card().log,
              (std::vector<std::string>{"select 3F00/5015/4401", "delkey 3", "select 3F00/5015", "deletedf 4401"}));
}

// The loaded software key of the OpenSSL key files.
ASNPkcs15RSAPrivateKeyObject &softwareKey()
{
    static KeyOn<SCPkcs15PrivateRsaKeyObject> on;
    // The private exponent flag marks the key as loaded, so later calls skip the load. The static
    // object has to stay alive because the result refers into it. EXPECT is used since the ASSERT
    // macros need a function that returns void.
    if (!on.key.Value().wasPrivateExponent) {
        on.card.card().content = keys().file("pkcs1.der");
        EXPECT_EQ(on.key.Load(false), SC_OK);
    }
    return on.key.Value();
}

// A failing command is recorded with its error text, but the output so far is still returned, so
// callers check the size where it matters.
Bytes run(std::vector<std::string> argv)
{
    const auto result = runCommand(argv);
    EXPECT_TRUE(result.ok()) << result.err;
    return Bytes(result.out.begin(), result.out.end());
}

// Signs in software and lets openssl judge the result, then walks through the inputs that must be
// refused.
TEST(SoftwareRsa, SignaturesVerifyWithOpenssl)
{
    const Bytes hash = orvalis::test::digest("SHA256", {'d', 'a', 't', 'a'});
    Bytes signature(128);
    std::uint32_t length = 0;
    // A null output pointer asks for the size only: 1024 bits give 128 octets, and no signature is
    // written.
    ASSERT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareSign(softwareKey(), 258, SC_HASH_ALGO_SHA256, hash.data(), 32,
                                                        nullptr, &length),
              SC_OK);
    EXPECT_EQ(length, 128u);
    // The length is both the space offered and the size returned. One octet too few must be
    // refused, and the value has to be set again before each call.
    length = 127;
    EXPECT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareSign(softwareKey(), 258, SC_HASH_ALGO_SHA256, hash.data(), 32,
                                                        signature.data(), &length),
              SC_E_INSUFFICIENT_BUFFER);
    length = 128;
    ASSERT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareSign(softwareKey(), 258, SC_HASH_ALGO_SHA256, hash.data(), 32,
                                                        signature.data(), &length),
              SC_OK);
    // openssl is given the hash, not the message. With digest:sha256 it expects the signature to
    // contain that hash inside a SHA-256 DigestInfo, so this also checks the prefix added in mode
    // 258.
    writeFile(keys().dir.file("hash.bin"), hash);
    writeFile(keys().dir.file("sig.bin"), signature);
    const auto verified = runCommand({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                                      keys().path("spki.der"), "-in", keys().path("hash.bin"), "-sigfile",
                                      keys().path("sig.bin"), "-pkeyopt", "digest:sha256"});
    EXPECT_TRUE(verified.ok()) << verified.out << verified.err;

    // Mode 2: the type-1 padding over the caller's data.
    const Bytes data = fromHex("00112233445566778899");
    length = 128;
    ASSERT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareSign(softwareKey(), 2, 0, data.data(), 10, signature.data(),
                                                        &length),
              SC_OK);
    writeFile(keys().dir.file("sig2.bin"), signature);
    // No digest is named here, so openssl strips the padding and returns exactly the ten octets,
    // which shows that mode 2 adds no DigestInfo.
    EXPECT_EQ(toHex(run({"openssl", "pkeyutl", "-verifyrecover", "-pubin", "-keyform", "DER", "-inkey",
                         keys().path("spki.der"), "-in", keys().path("sig2.bin")})),
              toHex(data));

    // Each row breaks one rule: a SHA-256 hash must have 32 octets, mode 2 needs at least one
    // octet, and mode 1 takes no more than the 128 of the block. In mode 2 the frame 00 01 and 00
    // uses three octets, so 125 of data would leave no room for padding.
    const struct {
        int mode;
        int hash;
        std::uint32_t length;
        ScStatus result;
    } errors[] = {{258, SC_HASH_ALGO_SHA256, 31, SC_E_INVALID_DATA_LENGTH},
                  {258, 99, 32, SC_E_UNSUPPORTED_HASH_ALGO},
                  {2, 0, 0, SC_E_INVALID_DATA_LENGTH},
                  {2, 0, 125, SC_E_INVALID_DATA_LENGTH},
                  {1, 0, 129, SC_E_BAD_PARAMS},
                  {3, 0, 20, SC_E_UNSUPPORTED_RSA_ALGO}};
    // Longer than the largest length in the table, 129, so the refused calls stay inside the
    // buffer even if they read it.
    const Bytes filler(200, 0x5A);
    for (const auto &e : errors) {
        length = 128;
        EXPECT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareSign(softwareKey(), e.mode, e.hash, filler.data(), e.length,
                                                            signature.data(), &length),
                  e.result)
            << e.mode << " " << e.length;
    }
}

TEST(SoftwareRsa, DecryptsWhatOpensslEncrypted)
{
    // The first message begins with a zero octet, which must survive: the padding ends at the
    // first zero after it, and no further zeros may be stripped.
    for (const Bytes &message : {fromHex("000102030405060708090a0b0c0d0e0f"), fromHex("0a0b0c")}) {
        writeFile(keys().dir.file("msg.bin"), message);
        const Bytes cryptogram = run({"openssl", "pkeyutl", "-encrypt", "-pubin", "-keyform", "DER", "-inkey",
                                      keys().path("spki.der"), "-in", keys().path("msg.bin")});
        ASSERT_EQ(cryptogram.size(), 128u);
        Bytes plain(128);
        // Two octets are too few for either message, 16 or 3 long. The call fails but reports the
        // size needed, which the check after it relies on.
        std::uint32_t length = 2;
        EXPECT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(softwareKey(), 2, cryptogram.data(), 128,
                                                               plain.data(), &length),
                  SC_E_INSUFFICIENT_BUFFER);
        EXPECT_EQ(length, message.size());
        length = 128;
        ASSERT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(softwareKey(), 2, cryptogram.data(), 128,
                                                               plain.data(), &length),
                  SC_OK);
        plain.resize(length);
        EXPECT_EQ(toHex(plain), toHex(message));
    }
    // A type-2 block with fewer than eight padding octets is refused.
    ASNPkcs15RSAPrivateKeyObject &key = softwareKey();
    // The zero at index 5 ends the padding, so only the octets 2 to 4 are left for it, three
    // instead of the eight required. The leading 00 keeps the block below the modulus.
    Bytes block(128, 0x33);
    block[0] = 0x00;
    block[1] = 0x02;
    block[5] = 0x00;
    Bytes cryptogram(128);
    // The bare public operation adds no padding, so the malformed block reaches the decryption
    // exactly as built.
    ASSERT_EQ(RsaPublicOperation(key.modulus.data, static_cast<std::uint32_t>(key.modulus.length),
                                 key.publicExponent.data, static_cast<std::uint32_t>(key.publicExponent.length),
                                 block.data(), cryptogram.data()),
              SC_OK);
    Bytes plain(128);
    std::uint32_t length = 128;
    EXPECT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(key, 2, cryptogram.data(), 128, plain.data(), &length),
              SC_E_CRYPT_ERROR);
    // Raw: the whole block.
    length = 128;
    ASSERT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(key, 1, cryptogram.data(), 128, plain.data(), &length),
              SC_OK);
    EXPECT_EQ(toHex(plain), toHex(block));
    // The cryptogram must be as long as the modulus; 127 octets are refused, not filled up.
    EXPECT_EQ(SCPkcs15PrivateRsaKeyObject::SoftwareDecrypt(key, 1, cryptogram.data(), 127, plain.data(), &length),
              SC_E_INVALID_DATA_LENGTH);
}

// Signatures made by openssl are checked against one table of modes. It keeps two kinds of failure
// apart: a signature that does not match, and input that cannot be checked at all.
TEST(SoftwareRsa, VerifyRsaSignatureTable)
{
    const Bytes hash = orvalis::test::digest("SHA256", {'x'});
    writeFile(keys().dir.file("h.bin"), hash);
    const Bytes signature = run({"openssl", "pkeyutl", "-sign", "-inkey", keys().path("key.pem"), "-in",
                                 keys().path("h.bin"), "-pkeyopt", "digest:sha256"});
    ASSERT_EQ(signature.size(), 128u);
    const Bytes otherHash = orvalis::test::digest("SHA256", {'y'});
    Bytes tampered = signature;
    tampered[60] ^= 0x01;
    // As a number this is 2^1024-1, above any 1024-bit RSA modulus, so it is refused as
    // inconsistent before a comparison makes sense.
    const Bytes tooLarge(128, 0xFF);
    // The DigestInfo the mode-2 check expects is the prefix and the hash.
    const Bytes digestInfo = [&] {
        // 30 31 announces 49 octets: 15 for the algorithm, 30 0d and its contents, and 34 for 04
        // 20 with the hash. The 19 octets here and the 32 of the hash make 51 in all.
        Bytes out = fromHex("3031300d060960864801650304020105000420");
        out.insert(out.end(), hash.begin(), hash.end());
        return out;
    }();
    const Bytes exponent{0x01, 0x00, 0x01};
    const Bytes &n = keys().modulus;
    // Mode 258 builds the DigestInfo itself and expects the bare hash, mode 2 compares the data
    // behind the padding, and mode 1 compares the whole block, which 32 octets cannot equal. The
    // rows only refer to the vectors above, which have to outlive the table.
    const struct {
        const char *name;
        int mode;
        int hash;
        const Bytes &signature;
        const Bytes &expected;
        ScStatus result;
    } cases[] = {
        {"correct", 258, SC_HASH_ALGO_SHA256, signature, hash, SC_OK},
        {"other hash", 258, SC_HASH_ALGO_SHA256, signature, otherHash, SC_E_PKCS15_DIFFERENT},
        {"other hash algorithm", 258, SC_HASH_ALGO_SHA1, signature, hash, SC_E_PKCS15_DIFFERENT},
        {"tampered", 258, SC_HASH_ALGO_SHA256, tampered, hash, SC_E_PKCS15_DIFFERENT},
        {"mode 2", 2, 0, signature, digestInfo, SC_OK},
        {"mode 2 hash only", 2, 0, signature, hash, SC_E_PKCS15_DIFFERENT},
        {"mode 1 not the block", 1, 0, signature, hash, SC_E_PKCS15_DIFFERENT},
        {"not below the modulus", 258, SC_HASH_ALGO_SHA256, tooLarge, hash, SC_E_INCONSISTENT_DATA},
        {"unknown mode", 7, 0, signature, hash, SC_E_UNSUPPORTED_RSA_ALGO},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VerifyRsaSignature(c.mode, c.hash, n.data(), static_cast<std::uint32_t>(n.size()), exponent.data(),
                                     3, c.signature.data(), c.expected.data(),
                                     static_cast<std::uint32_t>(c.expected.size())),
                  c.result)
            << c.name;
    // No key.
    EXPECT_EQ(VerifyRsaSignature(258, SC_HASH_ALGO_SHA256, nullptr, 0, exponent.data(), 3, signature.data(),
                                 hash.data(), 32),
              SC_E_PKCS15_KEY_UNSUPPORTED);
    Bytes out(128);
    EXPECT_EQ(RsaPublicEncrypt(2, n.data(), 128, exponent.data(), 3, hash.data(), 32, nullptr, out.data()),
              SC_E_UNSUPPORTED_RSA_ALGO);
    // Mode 1 gets 32 octets for a modulus of 128 and reports inconsistent data; it does not pad
    // them for the caller.
    EXPECT_EQ(RsaPublicEncrypt(1, n.data(), 128, exponent.data(), 3, hash.data(), 32, nullptr, out.data()),
              SC_E_INCONSISTENT_DATA);
}

}  // namespace
