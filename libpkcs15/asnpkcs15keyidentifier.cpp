#include "libpkcs15/asnpkcs15keyidentifier.h"

#include <climits>
#include <new>
#include <stdexcept>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnocstr.h"
#include "libpkcs15/pkcs15assert.h"
#include "libx509/rsapukey.h"

namespace {

bool isHashType(int type) { return type >= 2 && type <= 7; }

// Tags of the typed values a public-key identifier takes.
bool isPublicKeyValueTag(std::uint8_t t) { return t == 0x30 || t == 0x02 || t == 0x04; }

// The typed value of a public-key identifier for such a tag; null when memory fails.
std::unique_ptr<ASNobject> newPublicKeyValue(std::uint8_t t) {
    if (t == 0x30) return std::unique_ptr<ASNobject>(new (std::nothrow) RSAPublicKey());
    if (t == 0x02) return std::unique_ptr<ASNobject>(new (std::nothrow) ASNinteger());
    return std::unique_ptr<ASNobject>(new (std::nothrow) ASNoctstr());
}

}  // namespace

ASNPkcs15KeyIdentifier::ASNPkcs15KeyIdentifier(std::uint8_t t) : ASNsequenceF(t) {}

ASNPkcs15KeyIdentifier::~ASNPkcs15KeyIdentifier() = default;

void ASNPkcs15KeyIdentifier::clear() {
    idType.clear();
    idValue.reset();
}

int ASNPkcs15KeyIdentifier::read_contents(GenericFile &in, int n) {
    idValue.reset();
    const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    const int r = idType.read(in, n, readFlags);
    if (r <= 0) return r;
    std::unique_ptr<ASNany> raw(new (std::nothrow) ASNany(TAG_ANY));
    if (!raw) return EASN_MEM;
    const int rv = raw->read(in, n - r, readFlags);
    if (rv <= 0) return rv;
    if (r + rv != n) return 0;
    const int type = getIdType();
    if (type == PKCS15_KEYID_PUBLIC_KEY) {
        // Other tags, and values that do not decode as the tag says, stay raw.
        const std::uint8_t t = (raw->flags & ASN_FLAG_EXPLICIT) ? raw->explTag : raw->tag;
        if (!isPublicKeyValueTag(t)) {
            idValue = std::move(raw);
            return 1;
        }
        std::unique_ptr<ASNobject> typed = newPublicKeyValue(t);
        if (!typed) return EASN_MEM;
        const int taken = typed->readFromAny(*raw);
        if (taken == 1)
            idValue = std::move(typed);
        else if (taken == 0 || taken == EASN_INDEFINITE)
            idValue = std::move(raw);
        else
            return taken;
        return 1;
    }
    if (isHashType(type)) {
        std::unique_ptr<ASNoctstr> octets(new (std::nothrow) ASNoctstr());
        if (!octets) return EASN_MEM;
        const int taken = octets->readFromAny(*raw);
        if (taken != 1) return taken;
        idValue = std::move(octets);
        return 1;
    }
    idValue = std::move(raw);
    return 1;
}

int ASNPkcs15KeyIdentifier::write_contents(GenericFile &out) {
    PKCS15_ASSERT(idValue != nullptr, "value", "asnpkcs15keyidentifier");
    int r = idType.write(out);
    if (r <= 0) return r;
    r = idValue->write(out);
    return r <= 0 ? r : 1;
}

int ASNPkcs15KeyIdentifier::lenOfBody() { return idType.encodedLength() + (idValue ? idValue->encodedLength() : 0); }

void ASNPkcs15KeyIdentifier::hashContents(LaHash *hash) {
    idType.hashEncoding(hash);
    if (idValue) idValue->hashEncoding(hash);
}

int ASNPkcs15KeyIdentifier::getIdType() {
    try {
        const std::uint64_t v = idType.toUint64();
        return v > INT_MAX ? 0 : static_cast<int>(v);
    } catch (const std::overflow_error &) {
        return 0;
    }
}

bool ASNPkcs15KeyIdentifier::setValue(int type, ASNobject &value) {
    idValue.reset();
    if (type < 0) return false;
    try {
        std::vector<std::uint8_t> der;
        if (value.encode(der) <= 0 || der.empty()) return false;
        std::unique_ptr<ASNobject> element;
        if (isHashType(type))
            element.reset(new ASNoctstr());
        else
            element.reset(new ASNany(TAG_ANY));
        if (element->readFrom(der.data(), static_cast<int>(der.size()), 0) != static_cast<int>(der.size()))
            return false;
        idType.setUint64(static_cast<std::uint64_t>(type));
        idValue = std::move(element);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool ASNPkcs15KeyIdentifier::setValue(int type, const std::uint8_t *bytes, unsigned length) {
    idValue.reset();
    if (type < 0 || length > INT_MAX || (!bytes && length)) return false;
    try {
        if (isHashType(type)) {
            std::unique_ptr<ASNoctstr> octets(new ASNoctstr());
            if (!octets->setValue(bytes, static_cast<int>(length))) return false;
            idType.setUint64(static_cast<std::uint64_t>(type));
            idValue = std::move(octets);
            return true;
        }
        if (length == 0) return false;
        std::unique_ptr<ASNany> raw(new ASNany(TAG_ANY));
        if (raw->readFrom(bytes, static_cast<int>(length), 0) != static_cast<int>(length)) return false;
        idType.setUint64(static_cast<std::uint64_t>(type));
        idValue = std::move(raw);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

template <class V>
bool ASNPkcs15KeyIdentifiers::addWith(V &&setter) {
    ASNPkcs15KeyIdentifier *id = new (std::nothrow) ASNPkcs15KeyIdentifier();
    if (!id) return false;
    if (!setter(*id)) {
        delete id;
        return false;
    }
    try {
        if (AddTail(id)) return true;
    } catch (const std::bad_alloc &) {
    }
    delete id;
    return false;
}

bool ASNPkcs15KeyIdentifiers::add(int type, ASNobject &value) {
    return addWith([&](ASNPkcs15KeyIdentifier &id) { return id.setValue(type, value); });
}

bool ASNPkcs15KeyIdentifiers::add(int type, const std::uint8_t *bytes, int length) {
    if (length < 0) return false;
    return addWith([&](ASNPkcs15KeyIdentifier &id) {
        return id.setValue(type, bytes, static_cast<unsigned>(length));
    });
}

bool ASNPkcs15KeyIdentifiers::removeType(int type) {
    bool removed = false;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        const ListPosition here = pos;
        if (GetNext(pos)->getIdType() == type) {
            DeleteAt(here);
            removed = true;
        }
    }
    return removed;
}

ASNPkcs15KeyIdentifier *ASNPkcs15KeyIdentifiers::find(int type) {
    Position pos;
    return findNext(type, pos);
}

ASNPkcs15KeyIdentifier *ASNPkcs15KeyIdentifiers::findNext(int type, Position &pos) {
    if (!pos.started) {
        pos.started = true;
        pos.next = GetHeadPosition();
    }
    while (pos.next) {
        ASNPkcs15KeyIdentifier *id = GetNext(pos.next);
        if (id->getIdType() == type) return id;
    }
    return nullptr;
}

ASNobject *ASNPkcs15KeyIdentifiers::findValue(int type) {
    ASNPkcs15KeyIdentifier *id = find(type);
    return id ? id->idValue.get() : nullptr;
}
