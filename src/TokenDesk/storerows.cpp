#include "src/TokenDesk/storerows.h"

#include "libx509/certificate.h"
#include "src/TokenDesk/certstores.h"
#include "src/TokenDesk/p11valuenames.h"

#include <exception>
#include <vector>

namespace {

CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }

bool IsPersonalStore(const CString &name) { return name.compare(QStringLiteral("my"), Qt::CaseInsensitive) == 0; }

bool NamesProvider(const StoredCertificate &found) { return found.hasKeyProvInfo && !found.providerName.isEmpty(); }

// The provider and container of the linked key; "<brak klucza>" for the
// personal store without one; else empty.
CString PrivateKeyText(const StoredCertificate &found)
{
    if (NamesProvider(found))
        return found.providerName + QStringLiteral(", ") + found.containerName;
    if (IsPersonalStore(found.storeName))
        return U("<brak klucza>");
    return EmptyCString();
}

CString KeySpecText(std::uint32_t keySpec)
{
    const bool exchange = (keySpec & 1) != 0;
    const bool signature = (keySpec & 2) != 0;
    if (exchange && signature)
        return U("uniwersalny (AT_KEYEXCHANGE, AT_SIGNATURE)");
    if (exchange)
        return U("do szyfrowania i wymiany kluczy (AT_KEYEXCHANGE)");
    if (signature)
        return U("do podpisów elektronicznych (AT_SIGNATURE)");
    return U("uniwersalny (0)");
}

void AddStoreRows(ObjectProperties *parent, const StoredCertificate &found)
{
    if (!parent)
        return;
    const CString friendly = GetCertificateTextProperty(found, kCertFriendlyNamePropId);
    if (!friendly.isEmpty())
        parent->AddChild(U("Przyjazna nazwa"), friendly);
    const CString description = GetCertificateTextProperty(found, kCertDescriptionPropId);
    if (!description.isEmpty())
        parent->AddChild(U("Opis"), description);
    CString provider, container;
    std::uint32_t keySpec = 0, providerType = 0;
    const bool linked = GetCertificateKeyProvInfo(found, provider, container, keySpec, providerType);
    if (!linked || provider.isEmpty()) {
        if (IsPersonalStore(found.storeName))
            parent->AddChild(U("<brak klucza prywatnego CSP>"));
        return;
    }
    ObjectProperties *key = parent->AddChild(U("Klucz prywatny"), EmptyCString(), PrivateKeyText(found));
    if (!key)
        return;
    key->AddChild(U("Dostawca CSP"), provider);
    key->AddChild(U("Nazwa kontenera"), container.isEmpty() ? U("<domyślny>") : container);
    key->AddChild(U("Typ klucza"), KeySpecText(keySpec));
}

}  // namespace

void DescribeCertificateStores(ObjectProperties *node, const std::uint8_t *certificateDer, std::size_t length,
                               const CString &caption, const CString &storeNames)
{
    if (!node)
        return;
    const bool captioned = !caption.isEmpty();
    CString after = EmptyCString();
    CString firstDisplay, firstKeyText;
    int count = 0;
    for (;;) {
        StoredCertificate found;
        const CString store = FindCertificateInStores(certificateDer, length, storeNames,
                                                      kCertStoreReadOnly | kCertStoreOpenExisting, after, &found);
        if (store.isEmpty())
            break;
        after = store;
        const CString display = GetStoreDisplayName(store);
        const CString keyText = PrivateKeyText(found);
        const CString childSummary = keyText.isEmpty() ? CString() : U("Klucz prywatny: ") + keyText;
        ObjectProperties *rows = nullptr;
        if (captioned) {
            if (count == 0)
                node->Set(caption, EmptyCString());
            rows = node->AddChild(display, EmptyCString(), childSummary);
        } else if (count == 0) {
            node->Set(U("Magazyn certyfikatów"), display);
            rows = node;
            firstDisplay = display;
            firstKeyText = keyText;
        } else {
            if (count == 1) {
                ObjectProperties *first = node->AddChild(firstDisplay, EmptyCString(), firstKeyText);
                if (first)
                    node->MoveChildrenTo(first, false);
                node->Set(U("Magazyny certyfikatów"), EmptyCString(), firstDisplay);
            }
            node->SetSummary(node->GetSummary() + QStringLiteral(", ") + display);
            rows = node->AddChild(display, EmptyCString(), childSummary);
        }
        AddStoreRows(rows, found);
        ++count;
    }
    if (count == 0 && captioned)
        node->SetChildValue(caption, U("<certyfikat niezarejestrowany w magazynach systemowych>"));
}

void DescribeEncodableCertificateStores(ObjectProperties *node, SignedCertificate &certificate,
                                        const CString &caption, const CString &storeNames)
{
    std::vector<std::uint8_t> der;
    try {
        if (certificate.encode(der) <= 0)
            return;
    } catch (const std::exception &) {
        return;
    }
    DescribeCertificateStores(node, der.data(), der.size(), caption, storeNames);
}

ObjectProperties *DescribeKeyGeneration(ObjectProperties *node, const CString &labels, bool keyPair,
                                        unsigned long keyType, std::uint32_t keyLengthBits, int keyIdMode,
                                        const CString &keyIdText, const CString &caption)
{
    if (!node)
        return nullptr;
    ObjectProperties *target = node;
    if (!caption.isEmpty()) {
        target = node->AddChild(caption, EmptyCString());
        if (!target)
            return nullptr;
    }
    char buffer[64];
    const char *name = CkKeyTypeName(static_cast<CK_KEY_TYPE>(keyType), buffer, sizeof buffer);
    CString typeName = U(name ? name : "");
    if (typeName.startsWith(QStringLiteral("CKK_")))
        typeName = typeName.mid(4);
    if (keyPair) {
        target->AddChild(U("Typ obiektów"), U("Klucze %1 (prywatny i publiczny)").arg(typeName));
        if (!labels.isEmpty())
            target->AddChild(U("Etykiety kluczy"), labels);
    } else {
        target->AddChild(U("Typ obiektu"), U("Klucz prywatny %1").arg(typeName));
        target->AddChild(U("Dostęp do obiektu"), U("prywatny"));
        if (!labels.isEmpty())
            target->AddChild(U("Etykieta klucza"), labels);
    }
    target->AddNumberRow(U("Długość klucza (w bitach)"), keyLengthBits, 0);

    const bool hasText = !keyIdText.isEmpty();
    switch (keyIdMode) {
    case kKeyIdNone:
        target->AddChild(U("Identyfikator klucza"), U("<brak>"));
        break;
    case kKeyIdRandom:
        if (ObjectProperties *row = target->AddChild(U("Identyfikator klucza"), U("losowy")); row && hasText)
            row->AddChild(U("Wartość"), keyIdText);
        break;
    case kKeyIdPublicKeyHash:
    case kKeyIdModulusHash: {
        const char *value =
            keyIdMode == kKeyIdPublicKeyHash ? "Skrót z klucza publicznego" : "Skrót z modułu RSA klucza publicznego";
        if (ObjectProperties *row = target->AddChild(U("Tymczasowy identyfikator klucza"), U(value)); row && hasText)
            row->AddChild(U("Zostanie zmieniony po wygenerowaniu klucza"), keyIdText);
        break;
    }
    case kKeyIdGivenValue:
    case kKeyIdGivenText:
        if (ObjectProperties *row =
                target->AddChild(U("Identyfikator klucza"), U(keyIdMode == kKeyIdGivenValue ? "podany" : "podany tekst"));
            row && hasText)
            row->AddChild(keyIdText);
        break;
    case kKeyIdLabel:
        if (ObjectProperties *row = target->AddChild(U("Identyfikator klucza"), U("taki jak etykieta")); row && hasText)
            row->AddChild(labels);
        break;
    default:
        break;
    }
    return target;
}
