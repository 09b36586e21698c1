// BER/DER of the primitive types from outside, read with each read-flag
// combination, implicitly or explicitly tagged, from a stream of known or
// unknown size. An element that reads must report the octets it took, write
// back its kept encoding octet for octet, or write DER that reads back to
// itself, with encodedLength and hashEncoding agreeing with write; the value
// operations must work on whatever was read.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnu8str.h"
#include "libx509/x509time.h"

namespace {

// Makes an empty object of one type with the given tag.
using Kind = std::unique_ptr<ASNobject> (*)(std::uint8_t tag);

template <class T>
std::unique_ptr<ASNobject> make(std::uint8_t tag) {
    return std::make_unique<T>(tag);
}

const Kind kKinds[] = {
    make<ASNoctstr>, make<ASNinteger>,         make<ASNenum>,     make<ASNbitstr>,
    make<ASNbool>,   make<ASNnull>,            make<ASNgenTime>,  make<ASNUtf8String>,
    make<IA5String>, make<ASNprintableString>, make<ASNobjectId>, make<X509time>,
};

// The value operations of each type on what was read.
void inspect(ASNobject &object) {
    if (!dynamic_cast<ASNobjectId *>(&object)) object.updateText();
    if (auto *integer = dynamic_cast<ASNinteger *>(&object)) {
        std::string hex;
        integer->getHex(hex, true);
        integer->getHex(hex, false);
        char small[8];
        integer->getHex(small, sizeof small, true);
        const int significant = integer->significantLength();
        FUZZ_CHECK(significant >= 1);
        try {
            const std::uint64_t v = integer->toUint64();
            FUZZ_CHECK(integer->equalsUint64(v));
        } catch (const std::overflow_error &) {
            FUZZ_CHECK(significant > 8);
        }
    }
    if (auto *octets = dynamic_cast<ASNoctstr *>(&object)) {
        MemFile value;
        FUZZ_CHECK(octets->appendValueTo(value) == 1);
        FUZZ_CHECK(value.GetSize() == octets->length);
        if (octets->length > 0) FUZZ_CHECK(std::memcmp(value.GetPointer(0), octets->valueData(), octets->length) == 0);
        FUZZ_CHECK(octets->equals(*octets));
        FUZZ_CHECK(octets->compare(*octets) == 0);
    }
    if (auto *bits = dynamic_cast<ASNbitstr *>(&object)) {
        const int count = bits->bitCount();
        FUZZ_CHECK(count >= 0);
        bits->toUint();
        for (int pos : {0, count - 1, count, count + 9})
            if (pos >= 0) FUZZ_CHECK(bits->getBit(pos) == 0 || pos < count);
    }
    if (auto *boolean = dynamic_cast<ASNbool *>(&object)) boolean->value();
    if (auto *genTime = dynamic_cast<ASNgenTime *>(&object)) {
        char text[ASNgenTime::TEXT_SIZE];
        genTime->format(text);
        ASNgenTime copy(*genTime);
        FUZZ_CHECK(copy.equals(*genTime));
        X509time converted;
        converted.setFromGeneralizedTime(*genTime);
        converted.isValid(true);
    }
    if (auto *time = dynamic_cast<X509time *>(&object)) {
        time->isValid(true);
        time->toTimeT(true);
        X509time copy(*time);
        FUZZ_CHECK(copy.compare(*time) == 0);
    }
    if (auto *id = dynamic_cast<ASNobjectId *>(&object)) {
        std::string text;
        try {
            id->updateText();
            id->toText(text);
        } catch (const std::runtime_error &) {
            // A non-minimal first subidentifier below 40 times its first arc.
            FUZZ_CHECK(id->getLength() > 0 && id->getContents()[0] == 0x80);
        }
    }
}

// Values a write cannot encode: an IA5String with octets above 0x7F.
bool writable(ASNobject &object) {
    auto *ia5 = dynamic_cast<IA5String *>(&object);
    return !ia5 || IA5String::isValid(ia5->valueData(), ia5->length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Kind kind = kKinds[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    const std::uint8_t options = input.ConsumeIntegral<std::uint8_t>();
    // Bits 0-3: the read mode; 4-5: plain, [n] IMPLICIT, [n] EXPLICIT or any
    // tag, with n from bits 6-7.
    std::uint8_t tag = 0;
    bool makeExplicit = false;
    switch ((options >> 4) & 0x03) {
    case 1:
        tag = 0x80 | (options >> 6);
        break;
    case 2:
        tag = 0x80 | (options >> 6);
        makeExplicit = true;
        break;
    case 3:
        tag = TAG_ANY;
        break;
    default:
        break;
    }
    const auto make = [kind, tag, makeExplicit] {
        auto object = kind(tag);
        if (makeExplicit) object->setExplicit();
        return object;
    };
    fuzz::checkWholeRead(make, input.ConsumeRemainingBytes<std::uint8_t>(), fuzz::readModeOf(options), inspect,
                         writable);
    return 0;
}
