#pragma once

// The parts of the CosmopolIC card model its three sources share.

#include "libsmartcard/tests/cardmodel/classic_card_node.h"
#include "libsmartcard/tests/cardmodel/cosmopolic_card.h"

namespace orvalis::test {

struct CosmopolicCard::Node {
    std::uint16_t fid = 0;
    Bytes fcp; // content of the 62 template
    Bytes body;
    std::map<std::uint8_t, Bytes> components; // key components by their PUT KEY number
    Node *parent = nullptr;
    std::map<std::uint16_t, std::unique_ptr<Node>> children;

    // The descriptor byte of tag 82 (masked with 3F), 0 when absent.
    std::uint8_t descriptor() const;
    bool directory() const { return descriptor() == 0x38; }
    bool keyFile() const;
    // Tag 85 as a big-endian number: a directory's capacity, a file's size, a key's bits.
    std::size_t sizes() const;
    // The short identifier: tag 88 shifted right by 3, else the low five bits of the id.
    std::uint8_t shortId() const;
    // The eight access bytes (tag 86), all FF when the header has none.
    Bytes access() const;
    // The memory the file takes on the card.
    std::uint16_t space() const;
};

namespace cosmopolic {

using Bytes = CosmopolicCard::Bytes;
using Reply = CosmopolicCard::Reply;
using classic::cat;
using classic::findTag;
using classic::tlv;

using cardapdu::status;

// Key-file descriptors.
constexpr std::uint8_t kRsaPublic = 0x12;
constexpr std::uint8_t kRsaPlain = 0x13;
constexpr std::uint8_t kRsaCrt = 0x14;

}  // namespace cosmopolic

}  // namespace orvalis::test
