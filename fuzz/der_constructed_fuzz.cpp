// BER/DER of the constructed types from outside: ANY, SEQUENCE OF, SET OF,
// explicit tags, CHOICE (plain and tagged), a SEQUENCE class with DEFAULT
// and OPTIONAL components, and a CHOICE nested as deep as the input goes.
// The properties checked are those of the primitive target; a SET OF is
// also rebuilt element by element, which makes it write in DER order.

#include <fuzzer/FuzzedDataProvider.h>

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

template <class T, std::uint8_t Tag = 0>
std::unique_ptr<ASNobject> make() {
    return std::make_unique<T>(Tag);
}

template <class T>
std::unique_ptr<ASNobject> makeDefault() {
    return std::make_unique<T>();
}

using Maker = std::unique_ptr<ASNobject> (*)();

const Maker kKinds[] = {
    make<ASNany, TAG_ANY>,
    make<ASNany, 0xA0>,
    make<ASNsequenceList<ASNany>>,
    make<ASNsetList<ASNinteger>>,
    make<ASNsetList<ASNany>>,
    make<ASNexpl<ASNinteger>, 0xA0>,
    make<ASNexpl<ASNsequenceList<ASNobjectId>>, 0xA3>,
    make<fuzz::SampleChoice>,
    make<fuzz::SampleChoice, 0xA2>,
    makeDefault<fuzz::Sample>,
    make<ASNsequenceList<fuzz::Sample>>,
    makeDefault<fuzz::Node>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Maker maker = kKinds[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    const fuzz::ReadMode mode = fuzz::readModeOf(input.ConsumeIntegral<std::uint8_t>());
    fuzz::checkWholeRead(maker, input.ConsumeRemainingBytes<std::uint8_t>(), mode, inspect);
    return 0;
}
