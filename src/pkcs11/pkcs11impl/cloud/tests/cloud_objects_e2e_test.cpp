// The objects of remote tokens through the module, driven by python3-pykcs11
// (/usr/bin/python3): the remote-token file in the client's current folder.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <string>

#include "client_run.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::CommandResult;

const char *const kPython = "/usr/bin/python3";

std::string base64(const Bytes &der)
{
    std::string out(4 * ((der.size() + 2) / 3) + 1, '\0');
    out.resize(static_cast<std::size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), der.data(), static_cast<int>(der.size()))));
    return out;
}

}  // namespace

// Certificate, key and CA objects with their values checked by python's
// cryptography; attribute writes; a data object and a CA certificate created
// into the remote-token file, read back by tomllib and by the next slot list.
TEST(CloudObjectsModule, PyKcs11Rows)
{
    if (!orvalis::test::runCommand({kPython, "-c", "import PyKCS11, cryptography, tomllib"}).ok())
        GTEST_SKIP() << "python3-pykcs11 or python3-cryptography is not installed";
    using namespace orvalis::test;
    ClientRun run;
    TempDir dir;
    const auto caKey = opensslGenKey(dir.path(), "cakey", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const OpensslCert ca = opensslSelfSigned(dir.path(), "ca", caKey, {});
    const auto rsaKey = opensslGenKey(dir.path(), "rsakey", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
    const OpensslCert rsa =
        opensslIssued(dir.path(), "rsa", rsaKey, "Jan Testowy", "4660", ca, "subjectKeyIdentifier = hash\n");
    const OpensslCert ec = opensslIssueEc(dir.path(), "ec", "", 7, &ca, "/O=Orvalis test/CN=Pieczęć EC");
    writeFile(dir.file("rsa.der"), rsa.der);
    writeFile(dir.file("ec.der"), ec.der);
    writeFile(dir.file("ca.der"), ca.der);
    orvalis::test::writeFile(dir.file("quenzelCloud.ini"),
              "[KalvexCloud]\nURL = \"https://127.0.0.1:9/services\"\n\n[zVera]\nCA_CRT = \"" + base64(ca.der) +
                  "\"\n\n[[zVeraToken]]\nDEV_ID = \"dev-zvera\"\nCRT = \"\"\"\n" + rsa.pem +
                  "\"\"\"\n\n[[jPeltToken]]\nDEV_ID = \"dev-jpelt\"\nPWD = \"00112233\"\nCRT = \"" + base64(ec.der) +
                  "\"\n");

    run.environment = {"ROWRUNNER_DIR=" MODULE_TESTS_DIR, "KALVEX_PKCS11_ENABLE_LOGGING=1",
                       "KALVEX_PKCS11_LOG_FILE_NAME=" + dir.file("module.log").string()};
    run.useRemoteTokenFolder(dir.path());
    const CommandResult rows = run({"env", "-C", dir.path().string(), kPython, CLOUD_OBJECTS_ROWS, CARD_MODULE,
                                    dir.path().string()});
    EXPECT_TRUE(rows.ok()) << rows.out << rows.err << "\nmodule log:\n" << readFile(dir.file("module.log"));
    EXPECT_EQ(rows.out.find("FAIL"), std::string::npos) << rows.out;
    std::size_t passed = 0;
    for (std::size_t at = rows.out.find("PASS "); at != std::string::npos; at = rows.out.find("PASS ", at + 1))
        ++passed;
    EXPECT_EQ(passed, 5u) << rows.out << rows.err;
}
