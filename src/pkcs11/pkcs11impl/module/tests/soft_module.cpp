// The test build of the module: its readers are software tokens, "Reader A"
// with one card application holding an RSA signing key.

#include "soft_token.h"

namespace {

__attribute__((constructor)) void installSoftDesk() {
    // Never destroyed: a client that exits without C_Finalize has the module
    // release its readers after static destructors ran.
    static SoftDesk &desk = *new SoftDesk;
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
