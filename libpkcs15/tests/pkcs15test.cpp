/*
 * Hands DER and values to the openssl command and to a Python tool, both run as child processes,
 * and turns their output back into octets or JSON. Values reach the Python tool as hex or JSON
 * text in its arguments.
 */
#include "pkcs15test.h"

#include <stdexcept>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace pkcs15test {

namespace {

std::string runTool(const std::vector<std::string> &args) {
    std::vector<std::string> argv{"/usr/bin/python3", PKCS15_ASN1_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return orvalis::test::runChecked(argv);
}

}  // namespace

bool opensslParses(const Bytes &der) {
    orvalis::test::TempDir dir;
    asntest::writeFile(dir.file("in.der"), der);
    // A refusal by openssl is an answer here, not an error, so only the outcome of the command is
    // returned.
    return orvalis::test::runCommand({"openssl", "asn1parse", "-inform", "DER", "-in", dir.file("in.der")}).ok();
}

Bytes opensslSha1(const Bytes &data) {
    const std::string out =
        orvalis::test::runChecked({"openssl", "dgst", "-sha1", "-binary"}, std::string(data.begin(), data.end()));
    return Bytes(out.begin(), out.end());
}

nlohmann::json pyDecode(const std::string &type, const Bytes &der) {
    return nlohmann::json::parse(runTool({"decode", type, toHex(der)}));
}

Bytes pyEncode(const std::string &type, const nlohmann::json &values) {
    std::string hex = runTool({"encode", type, values.dump()});
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    return fromHex(hex);
}

int readAll(ASNobject &object, const Bytes &der, std::uint8_t flags) {
    const int r = object.readFrom(der, flags);
    // Reading 10 of 12 octets gives 0, while a negative read result passes through unchanged.
    return r == static_cast<int>(der.size()) ? r : (r > 0 ? 0 : r);
}

}  // namespace pkcs15test
