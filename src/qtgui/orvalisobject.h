#pragma once

// An engine object handle with its kind, carried by the items of the
// verification result tree under their user roles.

#include <QMetaType>

class DistinguishedName;
class SigInfo;
class SignedCertificate;

class OrvalisObject {
public:
    enum Kind { None = 0, Signature = 1, Name = 2, Certificate = 3 };

    OrvalisObject() = default;
    explicit OrvalisObject(SigInfo *signature) : handle(signature), objectKind(Signature) {}
    explicit OrvalisObject(DistinguishedName *name) : handle(name), objectKind(Name) {}
    explicit OrvalisObject(SignedCertificate *certificate) : handle(certificate), objectKind(Certificate) {}

    int kind() const { return objectKind; }
    // Null when the object is of another kind.
    SigInfo *signature() const { return objectKind == Signature ? static_cast<SigInfo *>(handle) : nullptr; }
    SignedCertificate *certificate() const
    {
        return objectKind == Certificate ? static_cast<SignedCertificate *>(handle) : nullptr;
    }
    DistinguishedName *name() const { return objectKind == Name ? static_cast<DistinguishedName *>(handle) : nullptr; }

private:
    void *handle = nullptr;
    int objectKind = None;
};

Q_DECLARE_METATYPE(OrvalisObject)

// Registers the type with Qt's meta-type system (once; later calls do nothing).
int registerOrvalisObjectType();
