/*
 * Builds two softhsm2 tokens with three certificates on the first call of tokens() and keeps them
 * until the program ends. Without softhsm2 only the reason is filled in and the certificates stay
 * empty, so callers check it first. Each Context reaches the tokens through the module named in
 * its profile.
 */
#include "src/qtgui/tests/certtokens.h"

#include "src/engine/cfgmgr.h"
#include "src/engine/orvprofilekinds.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace certtokens {

namespace {

const std::string kPin = "1234";

struct Made : Tokens {
    TempDir dir;
    Made()
    {
        why = SoftHsm::unavailable();
        if (!why.empty())
            return;
        const SoftHsm hsm(dir.path());
        hsm.initToken("one", kPin);
        hsm.initToken("two", kPin);
        const char *names[] = {"", "Jan Kowalski", "Anna Nowak", "Piotr Wiśniewski"};
        for (int i = 1; i <= 3; ++i) {
            const std::string id = "0" + std::to_string(i);
            ders[i] = opensslIssueEc(dir.path(), "c" + id, "keyUsage = digitalSignature", 100 + i, nullptr,
                                     std::string("/O=Orvalis test/CN=") + names[i])
                          .der;
            writeFile(dir.file("c" + id + ".der"), ders[i]);
            hsm.writeCertificate(i == 1 ? "one" : "two", kPin, dir.file("c" + id + ".der"), id, "c" + id);
        }
    }
};

}  // namespace

const Tokens &tokens()
{
    static Made made;
    return made;
}

std::string padded(const std::string &label)
{
    // The label may take at most 32 bytes, since the subtraction is unsigned; a Polish letter
    // counts as two in UTF-8.
    return label + std::string(32 - label.size(), ' ');
}

Context::Context()
{
    auto profile = std::make_unique<Pkcs11Profile>();
    profile->pkcs11LibraryList = kSoftHsmModule;
    ctx.cfgManager.setProfile(std::move(profile));
}

}  // namespace certtokens
