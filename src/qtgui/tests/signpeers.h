#pragma once

// The outside checks of the signing tests: each signed file as openssl,
// xmlsec1, pdfsig, qpdf and unzip see it, and a small PDF document to sign.

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/run_command.h"

namespace signpeers {

namespace fs = std::filesystem;
using orvalis::test::runCommand;

inline fs::path path(const QString &text)
{
    return fs::path(text.toStdString());
}

inline std::string read(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A one-page document with a line of text; `pageExtra` goes into the page
// dictionary (e.g. "/Rotate 90").
inline std::string pdfDocument(const std::string &pageExtra = "")
{
    const std::string content = "BT /F1 28 Tf 72 700 Td (Umowa sprzedazy nr 7/2026) Tj ET\n"
                                "BT /F1 14 Tf 72 660 Td (Strony zgodnie postanawiaja, co nastepuje.) Tj ET";
    return pdftest::buildDocument(
        {{1, "<</Type/Catalog/Pages 2 0 R>>"},
         {2, "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 612 792]>>"},
         {3, "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R" + pageExtra + ">>"},
         {4, "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "\nendstream"},
         {5, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"}});
}

// `openssl cms -verify` of a DER CMS (detached over `content` when given)
// against the PKI; the signed content it gives.
inline std::string cmsVerified(const fs::path &signature, const fs::path &content = {}, const char *form = "DER")
{
    const fs::path out = signature.string() + ".verified";
    std::vector<std::string> argv{"openssl", "cms", "-verify", "-binary", "-inform", form, "-in", signature.string(),
                                  "-CAfile", signingsetup::chainFile().string(), "-purpose", "any", "-out",
                                  out.string()};
    if (!content.empty())
        argv.insert(argv.end(), {"-content", content.string()});
    const auto result = runCommand(argv);
    EXPECT_TRUE(result.ok()) << result.err;
    return read(out);
}

// `openssl smime -verify` of an S/MIME message; the signed content.
inline std::string smimeVerified(const fs::path &message, const fs::path &content = {})
{
    const fs::path out = message.string() + ".verified";
    std::vector<std::string> argv{"openssl", "smime", "-verify", "-binary", "-in", message.string(), "-CAfile",
                                  signingsetup::chainFile().string(), "-purpose", "any", "-out", out.string()};
    if (!content.empty())
        argv.insert(argv.end(), {"-content", content.string()});
    const auto result = runCommand(argv);
    EXPECT_TRUE(result.ok()) << result.err;
    return read(out);
}

// `xmlsec1 --verify` of an XML signature with the PKI as trust; detached
// references resolve in the signature's folder. Its report.
inline std::string xmlsecVerified(const fs::path &signature)
{
    const fs::path before = fs::current_path();
    fs::current_path(signature.parent_path());
    const verifypki::VerifyPki &pki = signingsetup::pki();
    const auto result = runCommand({"xmlsec1", "--verify", "--trusted-pem", pki.root.certPem.string(),
                                    "--untrusted-pem", pki.ca.certPem.string(),
                                    "--id-attr:Id", "SignedProperties", "--id-attr:Id", "Object",
                                    "--id-attr:Id", "SignatureValue", "--enabled-reference-uris", "empty,same-doc,local,remote",
                                    signature.filename().string()});
    fs::current_path(before);
    EXPECT_TRUE(result.ok()) << result.out << result.err << read(signature).substr(0, 4000);
    return result.out + result.err;
}

// `pdfsig` of a signed PDF; its report, which must call every signature
// valid and the document's structure sound (`qpdf --check`).
inline std::string pdfsigReport(const fs::path &pdf)
{
    const auto check = runCommand({"qpdf", "--check", pdf.string()});
    EXPECT_TRUE(check.ok()) << check.out << check.err;
    const auto result = runCommand({"pdfsig", pdf.string()});
    EXPECT_TRUE(result.ok()) << result.err;
    EXPECT_NE(result.out.find("Signature Validation: Signature is Valid."), std::string::npos) << result.out;
    return result.out;
}

}  // namespace signpeers
