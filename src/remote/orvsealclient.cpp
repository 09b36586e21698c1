// The seal service client of this build, without a transport, and the
// factory the seal operations take their client from.

#include "src/remote/orvsealclient.h"

#include <atomic>

#include "labasic/lasecure.h"
#include "src/api/orvresultcodes.h"

namespace {

std::atomic<OrvSealClientFactory> sealClientFactory{nullptr};

}  // namespace

OrvSealClient::OrvSealClient(const std::string &address, const std::string &alias, const std::string &user,
                             const std::string &password)
    : address_(address), alias_(alias), user_(user), password_(password) {}

OrvSealClient::~OrvSealClient() {
    if (!password_.empty()) laSecureZero(password_.data(), password_.size());
}

int OrvSealClient::testConnection() { return EORV_NOT_IMPL; }

SealResult OrvSealClient::getCertificate(SignedCertificate &) { return {EORV_NOT_IMPL, 0, {}}; }

SealResult OrvSealClient::sign(const char *, const char *, const SealSignOptions &, const SealGraphicSignature *) {
    return {EORV_NOT_IMPL, 0, {}};
}

void setOrvSealClientFactory(OrvSealClientFactory factory) { sealClientFactory.store(factory); }

std::unique_ptr<OrvSealClient> createOrvSealClient(const std::string &address, const std::string &alias,
                                                   const std::string &user, const std::string &password) {
    if (const OrvSealClientFactory factory = sealClientFactory.load()) return factory(address, alias, user, password);
    return std::make_unique<OrvSealClient>(address, alias, user, password);
}
