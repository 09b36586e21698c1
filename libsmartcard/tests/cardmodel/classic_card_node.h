#pragma once

// The parts of the ClassIC card model its three sources share.

#include "libsmartcard/tests/cardmodel/classic_card.h"

namespace orvalis::test {

struct ClassicCard::Node {
    std::uint16_t fid = 0;
    bool directory = false;
    Bytes fcp;  // content of the 62 template
    Bytes body;
    std::vector<Bytes> records;
    std::size_t size = 0;
    Node *parent = nullptr;
    std::map<std::uint16_t, std::unique_ptr<Node>> children;
    std::map<std::uint16_t, Object> objects;  // class << 8 | reference
    std::set<std::uint8_t> environments;

    bool recordFile() const;
    // The nine access bytes (tag 86), all FF when the header has none.
    Bytes access() const;
    Object *find(std::uint8_t cls, std::uint8_t ref);
    const Object *find(std::uint8_t cls, std::uint8_t ref) const;
};

namespace classic {

using Bytes = ClassicCard::Bytes;
using Reply = ClassicCard::Reply;
using cardapdu::status;

// A value of a one-byte tag at the top level of `content`; false when absent.
bool findTag(const Bytes &content, std::uint8_t tag, Bytes &value);
// Replaces or appends a one-byte tag.
void setTag(Bytes &content, std::uint8_t tag, const Bytes &value);
Bytes tlv(std::uint8_t tag, const Bytes &value);
Bytes cat(Bytes a, const Bytes &b);

}  // namespace classic

}  // namespace orvalis::test
