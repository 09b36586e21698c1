// The test build of the module: its readers are software tokens, "Reader A"
// with one card application holding an RSA signing key.

#include "soft_token.h"

namespace {

__attribute__((constructor)) void installSoftDesk() {
    // A client that exits without C_Finalize has the module release its
    // readers after this file's statics are gone: the desk detaches itself
    // first (the reader desk, made before it, outlives it).
    struct InstalledDesk : SoftDesk {
        ~InstalledDesk() { STokenDesk::Instance().SetBackend(nullptr); }
    };
    STokenDesk::Instance();
    static InstalledDesk desk;
    desk.readers.push_back({"Reader A", 1, 0});
    desk.factory = [](const std::string &reader, int application) {
        auto *token = new SoftToken(reader + " #" + std::to_string(application));
        token->AddKeyPair(true, "01", "sign", false);
        token->tokenData[CKA_LABEL] = "soft card";
        return token;
    };
    STokenDesk::Instance().SetBackend(&desk);
}

}  // namespace
