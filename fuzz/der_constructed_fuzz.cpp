// BER/DER of the constructed types from outside: ANY, SEQUENCE OF, SET OF,
// explicit tags, CHOICE (plain and tagged), a SEQUENCE class with DEFAULT
// and OPTIONAL components, and a CHOICE nested as deep as the input goes.
// The properties checked are those of the primitive target; a SET OF is
// also rebuilt element by element, which makes it write in DER order.

#include <memory>

#include "fuzz_support.h"
#include "fuzz_types.h"

namespace {

using fuzz::Bytes;

// A SET OF whose elements were added one by one is written sorted; the
// sorted encoding reads back as a set that writes it unchanged.
template <class T>
void checkDerOrder(ASNsetList<T> &set) {
    ASNsetList<T> rebuilt;
    for (ListPosition pos = set.GetHeadPosition(); pos;) {
        auto element = std::make_unique<T>();
        FUZZ_CHECK(element->ASNobject::assign(*set.GetNext(pos), 0) == 1);
        FUZZ_CHECK(rebuilt.addItem(element.release()) == 1);
    }
    const Bytes sorted = fuzz::encodeChecked(rebuilt);
    FUZZ_CHECK(sorted.size() == static_cast<std::size_t>(set.encodedLength()));
    ASNsetList<T> back;
    FUZZ_CHECK(back.readFrom(sorted, 0) == static_cast<int>(sorted.size()));
    FUZZ_CHECK(fuzz::encodeChecked(back) == sorted);

    // Each element is in order with the one before it.
    Bytes previous;
    for (ListPosition pos = back.GetHeadPosition(); pos;) {
        const Bytes current = fuzz::encodeChecked(*back.GetNext(pos));
        if (!previous.empty())
            FUZZ_CHECK(asnDerOrder(previous.data(), static_cast<int>(previous.size()), current.data(),
                                   static_cast<int>(current.size())) <= 0);
        previous = current;
    }
}

void inspect(ASNobject &object) {
    if (auto *choice = dynamic_cast<ASNchoice *>(&object)) {
        FUZZ_CHECK(choice->chosenIndex() >= 0);
        choice->chosenTag();
    }
    if (auto *any = dynamic_cast<ASNany *>(&object)) FUZZ_CHECK(any->equals(*any));
    // Only a value of its own can be rebuilt (a kept one is read-only).
    if (object.flags & ASN_FLAG_CONST) return;
    if (auto *set = dynamic_cast<ASNsetList<ASNinteger> *>(&object)) checkDerOrder(*set);
    if (auto *set = dynamic_cast<ASNsetList<ASNany> *>(&object)) checkDerOrder(*set);
}

using fuzz::Maker;
using fuzz::makeTagged;

const Maker kKinds[] = {
    makeTagged<ASNany, TAG_ANY>,
    makeTagged<ASNany, 0xA0>,
    makeTagged<ASNsequenceList<ASNany>>,
    makeTagged<ASNsetList<ASNinteger>>,
    makeTagged<ASNsetList<ASNany>>,
    makeTagged<ASNexpl<ASNinteger>, 0xA0>,
    makeTagged<ASNexpl<ASNsequenceList<ASNobjectId>>, 0xA3>,
    makeTagged<fuzz::SampleChoice>,
    makeTagged<fuzz::SampleChoice, 0xA2>,
    fuzz::make<fuzz::Sample>,
    makeTagged<ASNsequenceList<fuzz::Sample>>,
    fuzz::make<fuzz::Node>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::checkOneKind(kKinds, data, size, inspect);
    return 0;
}
