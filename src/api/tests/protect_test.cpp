// Message-format detection, the file-operation frame and the protection of
// files and memory, checked against messages made and read by openssl.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/api/keysession.h"
#include "src/api/messageformat.h"
#include "src/api/orvapi.h"
#include "src/api/orvctx.h"
#include "src/api/orvmsgflags.h"
#include "src/api/orvpin.h"
#include "src/api/orvresultcodes.h"
#include "src/api/siginfo.h"
#include "src/src/orvprofile.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A signing certificate and messages that openssl made with it.
class OpensslMessages {
public:
    OpensslMessages() {
        const fs::path d = dir.path();
        key = orvalis::test::opensslGenKey(d, "signer", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        cert = orvalis::test::opensslSelfSigned(d, "signer", key, {}).certPem;
        writeFile(content, std::string(300, 'x'));
    }

    // `openssl cms` with `arguments` over the content; its output.
    Bytes cms(const std::vector<std::string> &arguments) {
        std::vector<std::string> argv = {"openssl", "cms"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const fs::path out = dir.file("out" + std::to_string(++count_));
        argv.insert(argv.end(), {"-in", content.string(), "-out", out.string()});
        runChecked(argv);
        return readFileBytes(out);
    }
    Bytes signedDer(bool stream = false) {
        std::vector<std::string> a = {"-sign", "-binary", "-nodetach", "-signer", cert.string(), "-inkey",
                                      key.string(), "-outform", "DER"};
        if (stream) a.push_back("-stream");
        return cms(a);
    }

    TempDir dir;
    fs::path key;
    fs::path cert;
    fs::path content = dir.file("content.txt");

private:
    int count_ = 0;
};

OpensslMessages &messages() {
    static OpensslMessages *shared = new OpensslMessages;
    return *shared;
}

std::string base64Lines(const Bytes &der) {
    return runChecked({"openssl", "base64", "-e"}, std::string_view(reinterpret_cast<const char *>(der.data()), der.size()));
}

// A stream whose reads fail.
class UnreadableFile : public MemFile {
public:
    std::int16_t Read(std::int32_t, void *, std::int32_t *got) override {
        if (got) *got = 0;
        return -1;
    }
};

struct Detected {
    int result = -1;
    int kind = -1;
    bool base64 = false;
};

Detected detect(const Bytes &bytes) {
    MemFile in;
    if (!bytes.empty()) in.Write(static_cast<std::int32_t>(bytes.size()), bytes.data());
    in.Seek(0);
    Detected d;
    d.result = detectMessageFormat(in, d.kind, d.base64);
    EXPECT_EQ(in.Tell(), 0);
    return d;
}

TEST(MessageFormat, DetectionTable) {
    OpensslMessages &m = messages();
    const Bytes signedDer = m.signedDer();
    Bytes dataDer = m.cms({"-data_create", "-outform", "DER"});
    Bytes longForm = {0x30, 0xFF};
    longForm.resize(102, 0x06);
    Bytes zip = bytesOf("PK\x03\x04 not really a zip archive");
    const struct {
        const char *name;
        Bytes bytes;
        int result;
        int kind;
        bool base64;
    } rows[] = {
        {"DER signed data", signedDer, ORV_OK, SIG_PKCS7_SIGNED_DATA, false},
        {"BER signed data of indefinite length", m.signedDer(true), ORV_OK, SIG_PKCS7_SIGNED_DATA, false},
        {"DER enveloped data", m.cms({"-encrypt", "-aes256", "-binary", "-outform", "DER", m.cert.string()}), ORV_OK,
         SIG_PKCS7_ENVELOPED_DATA, false},
        {"Base64 signed data", bytesOf(base64Lines(signedDer)), ORV_OK, SIG_PKCS7_SIGNED_DATA, true},
        {"S/MIME signed", m.cms({"-sign", "-signer", m.cert.string(), "-inkey", m.key.string()}), ORV_OK, SIG_SMIME,
         false},
        {"S/MIME signed, Base64 of it", bytesOf(base64Lines(m.cms({"-sign", "-signer", m.cert.string(), "-inkey",
                                                                     m.key.string()}))),
         ORV_OK, SIG_SMIME, true},
        {"ZIP signature without an archive behind", zip, ORV_OK, SIG_ZIP, false},
        // The identifier decodes and names another type: no other probe runs.
        {"DER ContentInfo of id-data", dataDer, EORV_INV_ORV_MSG, -1, false},
        // Fewer than 102 bytes are no DER header.
        {"DER signed data cut to 60 bytes", Bytes(signedDer.begin(), signedDer.begin() + 60), EORV_INV_ORV_MSG, -1,
         false},
        {"length octets past the window", longForm, EORV_INV_ORV_MSG, -1, false},
        {"plain text", bytesOf(std::string(200, 'a') + "!"), EORV_INV_ORV_MSG, -1, false},
        {"empty", {}, EORV_INV_ORV_MSG, -1, false},
    };
    for (const auto &row : rows) {
        const Detected d = detect(row.bytes);
        EXPECT_EQ(d.result, row.result) << row.name;
        if (row.result != ORV_OK) continue;
        EXPECT_EQ(d.kind, row.kind) << row.name;
        EXPECT_EQ(d.base64, row.base64) << row.name;
    }
}

TEST(MessageFormat, StreamPositionAndReadErrors) {
    // A message behind other bytes is found from where the stream stands,
    // which is where it is left.
    const Bytes der = messages().signedDer();
    MemFile in;
    const std::string prefix(37, '#');
    in.Write(static_cast<std::int32_t>(prefix.size()), prefix.data());
    in.Write(static_cast<std::int32_t>(der.size()), der.data());
    in.Seek(37);
    int kind = -1;
    bool base64 = true;
    EXPECT_EQ(detectMessageFormat(in, kind, base64), ORV_OK);
    EXPECT_EQ(kind, SIG_PKCS7_SIGNED_DATA);
    EXPECT_FALSE(base64);
    EXPECT_EQ(in.Tell(), 37);

    UnreadableFile unreadable;
    EXPECT_EQ(detectMessageFormat(unreadable, kind, base64), EORV_RD_INFILE);
}

}  // namespace
