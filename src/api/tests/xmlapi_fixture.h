#pragma once

// Pieces the XML API operation tests share: an engine context that may
// sign, documents written out for xmlsec1, and xmlsec1's verification.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/api/orvmsgflags.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"

namespace orvalis::test {

// The state of an engine context whose key owner has logged in.
inline void mayUseKeys(ORVctx &engine) {
    engine.initialised = 1;
    engine.authenticated = 1;
    engine.keyUsage = MSG_SIGN | MSG_VER_SIGN;
    engine.keyManager.flags |=
        KeyManager::FLAG_SIGN_KEY | KeyManager::FLAG_SIGN_CERT | KeyManager::FLAG_CONFIGURATION;
}

// The result document of the XML context as text.
inline std::string writtenDocument(OVxmlCtx *ctx) {
    MemFile out;
    EXPECT_EQ(ovXmlWriteDoc(ctx, &out), 0);
    const std::int32_t size = out.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(out.GetPointer(0)), size) : std::string();
}

// `xmlsec1 --verify` of `document` written to `file`, trusting `caPem`;
// the Ids of the XAdES and Object elements are declared.
inline CommandResult xmlsecVerify(const std::filesystem::path &file, const std::string &document,
                                  const std::filesystem::path &caPem, const std::vector<std::string> &extra = {}) {
    writeFile(file, document);
    std::vector<std::string> argv{"env", "-C", file.parent_path().string(), "xmlsec1", "--verify", "--trusted-pem",
                                  caPem.string()};
    for (const char *id : {"http://uri.etsi.org/01903/v1.3.2#:SignedProperties",
                           "http://www.w3.org/2000/09/xmldsig#:Object", "http://www.w3.org/2000/09/xmldsig#:KeyInfo",
                           "http://www.w3.org/2000/09/xmldsig#:SignatureValue"}) {
        argv.push_back("--id-attr:Id");
        argv.push_back(id);
    }
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(file.string());
    return runCommand(argv);
}

}  // namespace orvalis::test
