#pragma once

// What a decoded PKCS#12 file is protected with, in the writer's terms, so
// that a file written again keeps its protection.

#include <optional>

#include "libpkcs12/pfxpbeconfig.h"

class Pfx;

struct PfxProtection {
    // The first shrouded key's encryption, in a content that is not encrypted.
    std::optional<PbeConfig> keys;
    // The first encrypted content's encryption.
    std::optional<PbeConfig> contents;
    // The MAC's hash, iterations and salt length; empty when its hash is unknown.
    std::optional<PfxMacConfig> mac;
};

// Reads only identifiers and parameters: no password is needed.
PfxProtection pfxProtectionOf(Pfx &pfx);
