// Key generation and key import templates of the card manager's device.

#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11template.h"

namespace tokendesk {

namespace {

// CKA_CLASS, CKA_KEY_TYPE and CKA_TOKEN TRUE: the start of every import.
AttributeTemplate importTemplate(CK_OBJECT_CLASS objectClass, CK_KEY_TYPE keyType) {
    AttributeTemplate t;
    t.Ulong(CKA_CLASS, objectClass);
    t.Ulong(CKA_KEY_TYPE, keyType);
    // Makes a token object: with CKA_TOKEN FALSE the standard gives a session object, which
    // disappears when its session closes, so an imported key would not stay on the card.
    t.Bool(CKA_TOKEN, true);
    return t;
}

// Writes the three attributes by which a key is found again. Both halves of a generated pair get
// the same label, id and subject, so one CKA_ID passed to FindPrivateKeys and FindPublicKeys leads
// to both.
void names(AttributeTemplate &t, const char *label, ByteView id, ByteView subject) {
    t.Text(CKA_LABEL, label);
    t.Optional(CKA_ID, id);
    t.Optional(CKA_SUBJECT, subject);
}

// The public template of a generated EC, DSA or DH pair up to its domain
// parameters.
AttributeTemplate generatedPublic(CK_KEY_TYPE keyType, int usage, const char *label, ByteView id, ByteView subject,
                                  int publicToken, int modifiable) {
    AttributeTemplate t;
    t.Ulong(CKA_CLASS, CKO_PUBLIC_KEY);
    t.Ulong(CKA_KEY_TYPE, keyType);
    // The caller decides whether the public half stays on the card: 1 stores it, 0 makes it a
    // session object that ends with the session, and -1 leaves the choice to the module. The
    // private half has no such choice.
    t.Flag(CKA_TOKEN, publicToken);
    t.Flag(CKA_MODIFIABLE, modifiable);
    names(t, label, id, subject);
    // The same usage value becomes CKA_SIGN in generatedPrivate, so the halves agree: 1 gives
    // verify and sign, 0 turns both off, -1 leaves both to the module's defaults.
    t.Flag(CKA_VERIFY, usage);
    return t;
}

// Private counterpart of generatedPublic. It carries no domain parameters, because under PKCS#11
// the module takes those from the public template; a caller adds them there only.
AttributeTemplate generatedPrivate(CK_KEY_TYPE keyType, int usage, const char *label, ByteView id, ByteView subject,
                                   int modifiable) {
    AttributeTemplate t;
    t.Ulong(CKA_CLASS, CKO_PRIVATE_KEY);
    t.Bool(CKA_TOKEN, true);
    // A private object is visible and usable only after the user has logged in, so the generated
    // key will not turn up in a search made before Login.
    t.Bool(CKA_PRIVATE, true);
    t.Ulong(CKA_KEY_TYPE, keyType);
    // A sensitive key's secret value cannot be read in plain: GetAttribute on it ends in
    // E_P11D_PKCS, with the module's reason in GetLastRv.
    t.Bool(CKA_SENSITIVE, true);
    t.Flag(CKA_MODIFIABLE, modifiable);
    t.Flag(CKA_SIGN, usage);
    names(t, label, id, subject);
    return t;
}

}  // namespace

// Common last step of the four generators: runs the mechanism in the slot's session and hands back
// the two handles. The templates are read during the call, so the caller's AttributeTemplate
// objects must live until it returns. Mind the order: the module takes public before private,
// while the output parameters here are private before public.
std::int32_t P11Device::GenerateKeyPair(int slot, CK_MECHANISM_TYPE mechanism, CK_ATTRIBUTE *publicTemplate,
                                        CK_ULONG publicCount, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                                        CK_OBJECT_HANDLE *privateKey, CK_OBJECT_HANDLE *publicKey) {
    // Must come before the slot is used as an index into sessionHandles_. Since SessionGuard is
    // const, a refusal here leaves lastRv_ at the value of some earlier call; callers should read
    // GetLastRv only for E_P11D_PKCS.
    if (const std::int32_t guard = SessionGuard(slot); guard != E_P11D_OK) return guard;
    // The key pair mechanisms used here take no parameter; key size, exponent and domain
    // parameters travel in the public template.
    CK_MECHANISM generation{mechanism, nullptr, 0};
    // Collected in locals, so that a failed call leaves the caller's handles as they were. Either
    // output pointer may be null when that handle is of no interest.
    CK_OBJECT_HANDLE madePublic = 0, madePrivate = 0;
    lastRv_ = module_.functions().C_GenerateKeyPair(sessionHandles_[static_cast<std::size_t>(slot)], &generation,
                                           publicTemplate, publicCount, privateTemplate, privateCount, &madePublic,
                                           &madePrivate);
    if (lastRv_ != CKR_OK) return E_P11D_PKCS;
    if (privateKey != nullptr) *privateKey = madePrivate;
    if (publicKey != nullptr) *publicKey = madePublic;
    return E_P11D_OK;
}

// RSA builds its own templates, because it has two separate usages, signing and decryption, where
// the other key types have one. Both are bool and so are written as TRUE or FALSE in every case;
// an int -1 passed here would turn into true, not into "leave out" as with the int flags of the
// other generators.
std::int32_t P11Device::GenerateRsaKeyPair(int slot, CK_ULONG modulusBits, ByteView publicExponent, bool sign,
                                           bool decrypt, const char *label, ByteView id, ByteView subject,
                                           int publicToken, int modifiable, CK_OBJECT_HANDLE *privateKey,
                                           CK_OBJECT_HANDLE *publicKey) {
    AttributeTemplate pub;
    pub.Ulong(CKA_CLASS, CKO_PUBLIC_KEY);
    pub.Flag(CKA_TOKEN, publicToken);
    pub.Flag(CKA_MODIFIABLE, modifiable);
    pub.Text(CKA_LABEL, label);
    pub.Ulong(CKA_KEY_TYPE, CKK_RSA);
    pub.Optional(CKA_ID, id);
    pub.Optional(CKA_SUBJECT, subject);
    // Counted in bits, not bytes: 2048 asks for a modulus of 256 bytes. The modulus itself is made
    // by the module and so appears in neither template.
    pub.Ulong(CKA_MODULUS_BITS, modulusBits);
    // An unsigned number with the most significant byte first, as PKCS#11 writes big integers:
    // 65537 is the three bytes 01 00 01.
    pub.Bytes(CKA_PUBLIC_EXPONENT, publicExponent);
    AttributeTemplate prv;
    prv.Ulong(CKA_CLASS, CKO_PRIVATE_KEY);
    prv.Bool(CKA_TOKEN, true);
    prv.Bool(CKA_PRIVATE, true);
    prv.Flag(CKA_MODIFIABLE, modifiable);
    prv.Text(CKA_LABEL, label);
    prv.Ulong(CKA_KEY_TYPE, CKK_RSA);
    prv.Optional(CKA_ID, id);
    prv.Optional(CKA_SUBJECT, subject);
    prv.Bool(CKA_SENSITIVE, true);
    prv.Bool(CKA_DECRYPT, decrypt);
    prv.Bool(CKA_SIGN, sign);
    return GenerateKeyPair(slot, CKM_RSA_PKCS_KEY_PAIR_GEN, pub.data(), pub.size(), prv.data(), prv.size(),
                           privateKey, publicKey);
}

// The curve is chosen by ecParams alone, which PKCS#11 expects as DER-encoded parameters, for
// example the object identifier of a named curve. They go into the public template, and the module
// puts the key it makes on that curve.
std::int32_t P11Device::GenerateEcKeyPair(int slot, ByteView ecParams, int sign, const char *label, ByteView id,
                                          ByteView subject, int publicToken, int modifiable,
                                          CK_OBJECT_HANDLE *privateKey, CK_OBJECT_HANDLE *publicKey) {
    AttributeTemplate pub = generatedPublic(CKK_EC, sign, label, id, subject, publicToken, modifiable);
    pub.Bytes(CKA_EC_PARAMS, ecParams);
    AttributeTemplate prv = generatedPrivate(CKK_EC, sign, label, id, subject, modifiable);
    return GenerateKeyPair(slot, CKM_EC_KEY_PAIR_GEN, pub.data(), pub.size(), prv.data(), prv.size(), privateKey,
                           publicKey);
}

// Needs a finished set of domain parameters p, q and g (prime, subprime, base); the mechanism
// makes only the key pair within them. All three are lent ByteViews of one type, so swapped
// arguments would compile and reach the module unnoticed.
std::int32_t P11Device::GenerateDsaKeyPair(int slot, ByteView prime, ByteView subprime, ByteView base, int sign,
                                           const char *label, ByteView id, ByteView subject, int publicToken,
                                           int modifiable, CK_OBJECT_HANDLE *privateKey,
                                           CK_OBJECT_HANDLE *publicKey) {
    AttributeTemplate pub = generatedPublic(CKK_DSA, sign, label, id, subject, publicToken, modifiable);
    pub.Bytes(CKA_PRIME, prime);
    pub.Bytes(CKA_SUBPRIME, subprime);
    pub.Bytes(CKA_BASE, base);
    AttributeTemplate prv = generatedPrivate(CKK_DSA, sign, label, id, subject, modifiable);
    return GenerateKeyPair(slot, CKM_DSA_KEY_PAIR_GEN, pub.data(), pub.size(), prv.data(), prv.size(), privateKey,
                           publicKey);
}

// Takes two domain parameters, prime and base, with no subprime as in DSA. The module draws the
// secret value itself and returns only handles.
std::int32_t P11Device::GenerateDhKeyPair(int slot, ByteView prime, ByteView base, int usage, const char *label,
                                          ByteView id, ByteView subject, int publicToken, int modifiable,
                                          CK_OBJECT_HANDLE *privateKey, CK_OBJECT_HANDLE *publicKey) {
    AttributeTemplate pub = generatedPublic(CKK_DH, usage, label, id, subject, publicToken, modifiable);
    pub.Bytes(CKA_PRIME, prime);
    pub.Bytes(CKA_BASE, base);
    AttributeTemplate prv = generatedPrivate(CKK_DH, usage, label, id, subject, modifiable);
    return GenerateKeyPair(slot, CKM_DH_PKCS_KEY_PAIR_GEN, pub.data(), pub.size(), prv.data(), prv.size(),
                           privateKey, publicKey);
}

// Imports a complete RSA key: besides modulus and exponents it passes both primes and the three
// CRT values. They must belong to one key and keep their roles: exponent1 is d mod (p-1),
// exponent2 is d mod (q-1), and coefficient is the inverse of q mod p, with p as prime1 and q as
// prime2. Exchanging the primes alone gives a key that does not fit together.
std::int32_t P11Device::CreateRsaPrivateKey(int slot, ByteView modulus, ByteView publicExponent,
                                            ByteView privateExponent, ByteView prime1, ByteView prime2,
                                            ByteView exponent1, ByteView exponent2, ByteView coefficient, int sign,
                                            int decrypt, const char *label, ByteView id, ByteView subject,
                                            int isPrivate, int modifiable, CK_OBJECT_HANDLE *handle) {
    AttributeTemplate t = importTemplate(CKO_PRIVATE_KEY, CKK_RSA);
    t.Flag(CKA_PRIVATE, isPrivate);
    t.Flag(CKA_MODIFIABLE, modifiable);
    // Together with CKA_SENSITIVE this keeps the key on the token: it may be neither read in plain
    // nor wrapped out under another key. PKCS#11 does not let CKA_EXTRACTABLE go back from FALSE
    // to TRUE later.
    t.Bool(CKA_EXTRACTABLE, false);
    names(t, label, id, subject);
    t.Bool(CKA_SENSITIVE, true);
    t.Flag(CKA_DECRYPT, decrypt);
    t.Flag(CKA_SIGN, sign);
    // A number taken from a DER INTEGER has a 00 in front when its top bit is set, so a 2048-bit
    // modulus arrives as 257 bytes. PKCS#11 big integers are unsigned and need no such byte;
    // without it the length is the 256 bytes that a module derives the key size from. The other
    // numbers of the key get the same treatment.
    t.Bytes(CKA_MODULUS, WithoutLeadingZeros(modulus));
    t.Bytes(CKA_PUBLIC_EXPONENT, WithoutLeadingZeros(publicExponent));
    t.Bytes(CKA_PRIVATE_EXPONENT, WithoutLeadingZeros(privateExponent));
    t.Bytes(CKA_PRIME_1, WithoutLeadingZeros(prime1));
    t.Bytes(CKA_PRIME_2, WithoutLeadingZeros(prime2));
    t.Bytes(CKA_EXPONENT_1, WithoutLeadingZeros(exponent1));
    t.Bytes(CKA_EXPONENT_2, WithoutLeadingZeros(exponent2));
    t.Bytes(CKA_COEFFICIENT, WithoutLeadingZeros(coefficient));
    return CreateObject(slot, t.data(), t.size(), handle);
}

// The modulus and public exponent are stripped the same way as in CreateRsaPrivateKey, so the two
// halves of an imported pair hold byte-identical values and can be matched by them.
std::int32_t P11Device::CreateRsaPublicKey(int slot, ByteView modulus, ByteView publicExponent, const char *label,
                                           ByteView id, ByteView subject, int isPrivate, int modifiable,
                                           CK_OBJECT_HANDLE *handle) {
    AttributeTemplate t = importTemplate(CKO_PUBLIC_KEY, CKK_RSA);
    t.Flag(CKA_PRIVATE, isPrivate);
    t.Flag(CKA_MODIFIABLE, modifiable);
    names(t, label, id, subject);
    t.Bytes(CKA_MODULUS, WithoutLeadingZeros(modulus));
    t.Bytes(CKA_PUBLIC_EXPONENT, WithoutLeadingZeros(publicExponent));
    return CreateObject(slot, t.data(), t.size(), handle);
}

// Here value is the secret scalar and ecParams names its curve; the public point is no part of
// this object and is imported on its own through CreateEcPublicKey. Use the same id for both to
// keep them together.
std::int32_t P11Device::CreateEcPrivateKey(int slot, ByteView value, ByteView ecParams, int sign, const char *label,
                                           ByteView id, ByteView subject, int isPrivate, int modifiable,
                                           CK_OBJECT_HANDLE *handle) {
    AttributeTemplate t = importTemplate(CKO_PRIVATE_KEY, CKK_EC);
    t.Flag(CKA_PRIVATE, isPrivate);
    t.Flag(CKA_MODIFIABLE, modifiable);
    t.Flag(CKA_SIGN, sign);
    names(t, label, id, subject);
    t.Bytes(CKA_EC_PARAMS, ecParams);
    t.Bytes(CKA_VALUE, value);
    return CreateObject(slot, t.data(), t.size(), handle);
}

std::int32_t P11Device::CreateEcPublicKey(int slot, ByteView ecPoint, ByteView ecParams, int verify,
                                          const char *label, ByteView id, ByteView subject, int isPrivate,
                                          int modifiable, CK_OBJECT_HANDLE *handle) {
    AttributeTemplate t = importTemplate(CKO_PUBLIC_KEY, CKK_EC);
    t.Bytes(CKA_EC_PARAMS, ecParams);
    // The standard wants the point wrapped in a DER OCTET STRING. An uncompressed P-256 point has
    // 65 bytes, starting with 04, so the attribute is 04 41 and then the point, 67 bytes in all.
    // Nothing is wrapped here: the caller passes ecPoint in the form the module expects.
    t.Bytes(CKA_EC_POINT, ecPoint);
    t.Flag(CKA_PRIVATE, isPrivate);
    t.Flag(CKA_MODIFIABLE, modifiable);
    t.Flag(CKA_VERIFY, verify);
    names(t, label, id, subject);
    return CreateObject(slot, t.data(), t.size(), handle);
}

// The order of the attributes means nothing to PKCS#11, but the order of the arguments does: value
// comes first in the parameter list, before prime, subprime and base.
std::int32_t P11Device::CreateDsaPrivateKey(int slot, ByteView value, ByteView prime, ByteView subprime,
                                            ByteView base, int sign, const char *label, ByteView id,
                                            ByteView subject, int isPrivate, int modifiable,
                                            CK_OBJECT_HANDLE *handle) {
    AttributeTemplate t = importTemplate(CKO_PRIVATE_KEY, CKK_DSA);
    t.Flag(CKA_PRIVATE, isPrivate);
    t.Flag(CKA_MODIFIABLE, modifiable);
    t.Flag(CKA_SIGN, sign);
    names(t, label, id, subject);
    t.Bytes(CKA_PRIME, prime);
    t.Bytes(CKA_SUBPRIME, subprime);
    t.Bytes(CKA_BASE, base);
    // For a private key CKA_VALUE is the secret x; in CreateDsaPublicKey the same attribute holds
    // the public y. Only CKA_CLASS tells the module which one it gets.
    t.Bytes(CKA_VALUE, value);
    return CreateObject(slot, t.data(), t.size(), handle);
}

std::int32_t P11Device::CreateDsaPublicKey(int slot, ByteView value, ByteView prime, ByteView subprime,
                                           ByteView base, int verify, const char *label, ByteView id,
                                           ByteView subject, int isPrivate, int modifiable,
                                           CK_OBJECT_HANDLE *handle) {
    AttributeTemplate t = importTemplate(CKO_PUBLIC_KEY, CKK_DSA);
    t.Bytes(CKA_PRIME, prime);
    t.Bytes(CKA_SUBPRIME, subprime);
    t.Bytes(CKA_BASE, base);
    t.Bytes(CKA_VALUE, value);
    // CKA_PRIVATE on a public key decides only who may see the object: 1 hides it until login, 0
    // lets it be found without a PIN, -1 leaves it to the module.
    t.Flag(CKA_PRIVATE, isPrivate);
    t.Flag(CKA_MODIFIABLE, modifiable);
    t.Flag(CKA_VERIFY, verify);
    names(t, label, id, subject);
    return CreateObject(slot, t.data(), t.size(), handle);
}

}  // namespace tokendesk
