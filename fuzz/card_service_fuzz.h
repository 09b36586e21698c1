#pragma once

// The card service's fuzz targets' common start: an input of 1 to 65536
// bytes, whose first byte picks what is read and whose rest is the text
// given to the proxy, set up with the service's settings for the fuzz hosts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "CardServiceCardEndpointSoapBindingProxy.h"
#include "src/remote/cardservice/cardserviceconfig.h"

struct CardServiceFuzzInput {
    CardServiceFuzzInput(const std::uint8_t *data, std::size_t size)
        : selector(data[0]), input(reinterpret_cast<const char *>(data) + 1, size - 1) {
        static const CardService::CardServiceConfig config("ns.card.fuzz", "card.fuzz");
        config.apply(proxy);
    }
    // Whether the fuzz engine's input is one these targets read.
    static bool accepted(std::size_t size) { return size >= 1 && size <= 65536; }

    std::uint8_t selector;
    std::string input;
    CardService::CardEndpointSoapBindingProxy proxy;
};
