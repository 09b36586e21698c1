// The OCSP response envelope and the choice of the single response for a
// certificate, on responses from outside: the envelope's status and type
// checks and the decoding of its basic response, the single response for a
// fixed certificate at a time from the input (with and without its issuer's
// certificate), and the responder check of the issuer against the response.
// Input: the OCSPResponse, then (taken from the end) a 32-bit signed offset
// in seconds from 2026-12-28 00:00:00 UTC and a last flags octet (bit 0
// thisUpdate must be later, bit 1 without the issuer's certificate).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "fuzz_support.h"
#include "libcms/ocspresp.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"

namespace {

using fuzz::Bytes;

// A P-256 CA "CN=Fuzz CA" and its user "CN=Fuzz User" of serial 7 with an
// authority key identifier.
const char kIssuerHex[] =
    "308201693082010ea003020102020101300a06082a8648ce3d04030230123110300e06035504030c0746757a7a2043413020"
    "170d3236313232383031333834395a180f32313236313230343031333834395a30123110300e06035504030c0746757a7a20"
    "43413059301306072a8648ce3d020106082a8648ce3d030107034200043523807290ae5a84f60f314c0f91dfa2df8e7feb78"
    "50574b6a14631fb18dd1095f4aa670069cdc0f7c364adf4c20c59db944abcd47306ea45f0a043c53cf9b21a3533051301f06"
    "03551d230418301680143821fa2e59d7645a2a096117b5d719bf3154f376300f0603551d130101ff040530030101ff301d06"
    "03551d0e041604143821fa2e59d7645a2a096117b5d719bf3154f376300a06082a8648ce3d04030203490030460221009902"
    "210d72396fad913fd9f65e51e6098e4ed2c5473bce8d156b5931db2fe61a022100aaa61875bc79ae651885878eae8a064968"
    "91716506520d6e6b00656417f19b01";
const char kUserHex[] =
    "308201583081ffa003020102020107300a06082a8648ce3d04030230123110300e06035504030c0746757a7a204341302017"
    "0d3236313232383031333834395a180f32313236313230343031333834395a30143112301006035504030c0946757a7a2055"
    "7365723059301306072a8648ce3d020106082a8648ce3d03010703420004b4e2b5eb3dec9d0605361a6ea4308b331b077ab3"
    "ee9ac1e060af935ad485c0dbd41cafbd699a77785a20ea96c606e2536ec2ff21d12f1d02d153593bf66179f7a3423040301f"
    "0603551d230418301680143821fa2e59d7645a2a096117b5d719bf3154f376301d0603551d0e0416041400609f281f6761d9"
    "c99ecd90c5865ec5eef67606300a06082a8648ce3d0403020348003045022100df7e39823f8576d8681a312f9e3b739e579b"
    "2891030155b1ff78dab64f3e8b6102202d98c8d652be8e3cbe77849a80eda6263eaa9bb0497eb98b53c55e6e8830f7d6";

Bytes fromHex(const char *hex) {
    Bytes out;
    for (const char *p = hex; p[0] && p[1]; p += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

struct Fixture {
    Fixture() {
        ctx.cfgManager.setContext(&ctx);
        ctx.revManager.setContext(&ctx);
        FUZZ_CHECK(issuer.readFrom(fromHex(kIssuerHex), 0) > 0);
        FUZZ_CHECK(user.readFrom(fromHex(kUserHex), 0) > 0);
    }
    ORVctx ctx;
    SignedCertificate issuer;
    SignedCertificate user;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Fixture fixture;
    FuzzedDataProvider input(data, size);
    const std::uint8_t flags = input.ConsumeIntegral<std::uint8_t>();
    const std::int32_t offset = input.ConsumeIntegral<std::int32_t>();
    const Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();

    RevocationManager &manager = fixture.ctx.revManager;
    fixture.ctx.reportBuffer.Clear();
    OCSPResponse envelope;
    if (envelope.readFrom(body, 0) <= 0) return 0;
    BasicOCSPResponse basic;
    if (!manager.checkOcspResponse(envelope, basic)) return 0;

    const std::time_t at = static_cast<std::time_t>(1798416000LL + offset);
    std::tm broken{};
    gmtime_r(&at, &broken);
    ASNgenTime when;
    when.setTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min,
                 broken.tm_sec);
    SignedCertificate *issuer = (flags & 2) ? nullptr : &fixture.issuer;
    SingleResponse *chosen = nullptr;
    bool tooEarly = false;
    if (manager.findSingleResponse(when, (flags & 1) != 0, fixture.user, issuer, basic, &chosen, tooEarly, 7)) {
        FUZZ_CHECK(chosen != nullptr);
        FUZZ_CHECK(chosen->certID.serialNumber.equals(fixture.user.tbsCertificate.serialNumber));
        FUZZ_CHECK(!tooEarly || (flags & 1));
    }
    bool signedIt = false;
    const int code = manager.checkResponderCandidate(fixture.issuer, basic, signedIt);
    FUZZ_CHECK(code == 0 || code == 1 || code == 48);
    FUZZ_CHECK(!signedIt || code == 0);
    return 0;
}
