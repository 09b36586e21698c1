#include "libx509/attribut.h"

#include <memory>
#include <new>

#include "libasn/asnincr.h"
#include "libutils/src/vidid.h"
#include "libx509/crlread.h"
#include "libx509/extmembers.h"

Attribute::Attribute(std::uint8_t t) : ASNsequenceF(t), attrValues(TAG_SET) {}

void Attribute::assign(Attribute &source) {
    if (&source == this) return;
    attrType = source.attrType;
    attrValues.clear();
    try {
        for (ListPosition pos = source.attrValues.GetHeadPosition(); pos;) {
            ASNany *value = source.attrValues.GetNext(pos);
            if (!value) continue;
            auto copy = std::make_unique<ASNany>();
            copy->copyFrom(*value);
            attrValues.AddTail(copy.get());
            copy.release();
        }
    } catch (const std::bad_alloc &) {
        attrValues.clear();
        throw;
    }
    attrValues.asRead = source.attrValues.asRead;
}

bool Attribute::addValue(ASNobject &value) {
    try {
        auto encoded = std::make_unique<ASNany>();
        encoded->setFromObject(value);
        if (attrValues.addItem(encoded.get()) != 1) return false;
        encoded.release();
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

void Attribute::clear() {
    attrType.clear();
    attrValues.clear();
}

int Attribute::read_contents(GenericFile &in, int n) {
    crlread::Members members(in, n, flags);
    int r = members.read(attrType);
    if (r == 1) r = members.read(attrValues);
    return r == 1 ? members.finish() : r;
}

int Attribute::write_contents(GenericFile &out) { return extmembers::write(out, {&attrType, &attrValues}); }

int Attribute::lenOfBody() { return extmembers::length({&attrType, &attrValues}); }

void Attribute::hashContents(LaHash *hash) { extmembers::hash(hash, {&attrType, &attrValues}); }

int Attribute::streamReadContents(GenericFile &in, int length, GenericFile *sink) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    StreamCtx &ctx = *streamCtx;
    if (length == 0) return asnincr::emptyContents(ctx);
    ASNobject *const steps[] = {&attrType, &attrValues};
    if (ctx.stage == 0 && ctx.consumed == 0)
        for (ASNobject *member : steps) member->deleteStreamContext();
    while (ctx.stage < 2) {
        ASNobject &member = *steps[ctx.stage];
        const int r = asnincr::feedChild(member, in, length, ctx.consumed, sink);
        if (r < 1) return r;
        member.deleteStreamContext();
        ++ctx.stage;
    }
    return length < 0 || ctx.consumed == length ? 1 : 0;
}

Attribute *findAttribute(TypedPointerList<Attribute> &list, const ASNobjectId &type) {
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        Attribute *attribute = list.GetNext(pos);
        if (attribute && asnElementTypeId(*attribute) == type) return attribute;
    }
    return nullptr;
}

bool getAttributeValue(TypedPointerList<Attribute> &list, const ASNobjectId &type, ASNobject &target, int index) {
    Attribute *attribute = findAttribute(list, type);
    if (!attribute || index < 0 || index >= attribute->attrValues.GetCount()) return false;
    int number = 0;
    for (ListPosition pos = attribute->attrValues.GetHeadPosition(); pos;) {
        ASNany *value = attribute->attrValues.GetNext(pos);
        if (!value) continue;
        if (number++ == index) return target.readFromAny(*value) == 1;
    }
    return false;
}

bool setAttributeValue(TypedPointerList<Attribute> &list, const ASNobjectId &type, ASNobject &value, bool replace) {
    Attribute *attribute = findAttribute(list, type);
    if (!attribute) {
        attribute = list.AddNew();
        if (!attribute) return false;
        attribute->attrType = type;
    } else if (replace) {
        attribute->attrValues.clear();
    }
    return attribute->addValue(value);
}

IssuerAndSerialNumber::IssuerAndSerialNumber(std::uint8_t t) : ASNsequenceF(t) {}

void IssuerAndSerialNumber::clear() {
    issuer.clear();
    serialNumber.clear();
}

int IssuerAndSerialNumber::read_contents(GenericFile &in, int n) {
    for (ASNobject *object : {static_cast<ASNobject *>(this), static_cast<ASNobject *>(&issuer),
                              static_cast<ASNobject *>(&serialNumber)})
        object->flags |= ASN_FLAG_CONTEXT;
    crlread::Members members(in, n, flags);
    int r = members.read(issuer);
    if (r == 1) r = members.read(serialNumber);
    return r == 1 ? members.finish() : r;
}

int IssuerAndSerialNumber::write_contents(GenericFile &out) { return extmembers::write(out, {&issuer, &serialNumber}); }

int IssuerAndSerialNumber::lenOfBody() { return extmembers::length({&issuer, &serialNumber}); }

void IssuerAndSerialNumber::hashContents(LaHash *hash) { extmembers::hash(hash, {&issuer, &serialNumber}); }
