/*
 * Flattens a JSON file of keys, each with its own signatures, into one list in file order, copying
 * the key's algorithm and public key into each vector.
 */
#include "testsupport/mldsa_vectors.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace orvalis::test {

std::vector<MlDsaVector> loadMlDsaVectors(const std::string &path) {
    std::ifstream in(path);
    // Thrown outside the try block, so the path is not put in front of the message twice.
    if (!in) throw std::runtime_error("cannot read " + path);
    try {
        const nlohmann::json json = nlohmann::json::parse(in);
        std::vector<MlDsaVector> out;
        // at() throws on a missing field, and the handler below adds the path to that error.
        for (const auto &key : json.at("keys")) {
            const std::string alg = key.at("alg").get<std::string>();
            const Bytes publicKey = fromHex(key.at("pk").get<std::string>());
            for (const auto &sig : key.at("sigs"))
                out.push_back({alg, publicKey, fromHex(sig.at("msg").get<std::string>()),
                               fromHex(sig.at("ctx").get<std::string>()), fromHex(sig.at("sig").get<std::string>())});
        }
        return out;
    } catch (const std::exception &e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

}  // namespace orvalis::test
