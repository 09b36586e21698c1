#include "src/TokenDesk/dataobj.h"

#include <exception>

#include "src/TokenDesk/asnvaluerows.h"
#include "src/TokenDesk/cspdataobj.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/texttools.h"

namespace {
constexpr CK_ULONG kUnavailable = CK_UNAVAILABLE_INFORMATION;
}

DataObj::DataObj() { properties.SetCaption(Tx("Obiekt danych")); }

int DataObj::GetImageIndex() {
    if (IsReadCleanly()) return cspObjectState == 1 ? 37 : cspObjectState == -1 ? 38 : 7;
    return cspObjectState != 0 ? 38 : 17;
}

int DataObj::ReadFromCard() {
    if (CardObjectInfo::ReadFromCard() != 1) return 0;
    const std::uint8_t *value = nullptr;
    CK_ULONG length = 0;
    if (!dataObject.GetAttribute(CKA_APPLICATION, &value, &length)) return 0;
    if (value != nullptr && length != 0 && length != kUnavailable && length <= 0x7FFFFFFFUL)
        application = CStringFromUtf8(reinterpret_cast<const char *>(value), static_cast<int>(length));
    if (!dataObject.GetAttribute(CKA_OBJECT_ID, &value, &length)) return 0;
    if (value != nullptr && length != 0 && length != kUnavailable && length <= tokendesk::P11Device::kMaxValueLength) {
        ASNobjectId decoded;
        try {
            if (decoded.readFrom(value, static_cast<int>(length), 0) > 0) {
                objectId = decoded;
                hasObjectId = 1;
            }
        } catch (const std::exception &) {
        }
    }
    return 1;
}

void DataObj::BuildProperties() {
    ClearRows();
    AddTypeRow(Tx("Obiekt danych"));
    AddErrorRow();
    AddLabelRows("Obiekt danych");
    AddAccessRow();
    AddSizeRow(true);
    const std::uint8_t *value = nullptr;
    CK_ULONG length = 0;
    if (dataObject.GetAttribute(CKA_VALUE, &value, &length) && length != kUnavailable)
        properties.AddChild(Tx("Rozmiar wartości obiektu"),
                            QString::number(length) + " " + Tx(PolishPlural(length, "bajt", "bajty", "bajtów")));
    if (hasObjectId)
        AddOidRow(properties, Tx("Identyfikator"), objectId);
    else
        properties.AddChild(Tx("Identyfikator"), Tx("<brak atrybutu>"));
    if (!application.isEmpty()) properties.AddChild(Tx("Aplikacja"), application);
}

int DataObj::ParseCspDataObject(CSPDataObj_v11 &record) {
    if (application != Tx(kCspDataApplication)) return 0;
    if (hasObjectId && !(objectId == ASNobjectId(kCspDataObjectId))) return 0;
    const std::uint8_t *value = nullptr;
    CK_ULONG length = 0;
    if (!dataObject.GetAttribute(CKA_VALUE, &value, &length)) return 0;
    if (value == nullptr || length == 0 || length == kUnavailable) return 0;
    if (record.Decode(value, length) <= 0) return 0;
    cspObjectState = 1;
    return 1;
}

void DataObj::AddCspContainerRows(CSPDataObj_v11 &record) {
    if (cspObjectState == 0) return;
    properties.AddChild(Tx("Obiekt KALVEX CSP"), Tx("Obiekt zawiera informacje potrzebne dla działania KALVEX CSP"));
    ObjectProperties *group = nullptr;
    for (int i = 0; i < record.GetContainerCount(); ++i) {
        CSPContainerObj_v11 *container = record.GetContainer(i);
        if (container == nullptr) continue;
        if (group == nullptr) {
            group = properties.AddChild(Tx("Informacje o kontenerach"),
                                        cspObjectState == -1 ? Tx("UWAGA: obiekt zduplikowany, ignorowany") : EmptyCString());
            if (group == nullptr) return;
        }
        ObjectProperties *row = group->AddChild(container->GetName(), container->IsDefault() ? Tx("<domyślny>") : EmptyCString());
        if (row == nullptr) continue;
        const bool signature = container->HasField(CSPContainerObj_v11::SignatureKeyId);
        const bool exchange = container->HasField(CSPContainerObj_v11::ExchangeKeyId);
        if (!signature && !exchange) row->AddChild(Tx("<pusty>"));
        auto keyRow = [&](CSPContainerObj_v11::Field id, CSPContainerObj_v11::Field hash, const char *caption) {
            const std::vector<std::uint8_t> bytes = container->GetField(id);
            ObjectProperties *key = row->AddChild(Tx(caption), BytesToHexCString(bytes.data(), bytes.size()));
            if (key != nullptr)
                key->AddChild(Tx(container->HasField(hash) ? "Jest certyfikat klucza CSP" : "Brak certyfikatu klucza CSP"));
        };
        if (signature)
            keyRow(CSPContainerObj_v11::SignatureKeyId, CSPContainerObj_v11::SignatureCertHash,
                   "Identyfikator klucza do podpisywania");
        if (exchange)
            keyRow(CSPContainerObj_v11::ExchangeKeyId, CSPContainerObj_v11::ExchangeCertHash,
                   "Identyfikator klucza do szyfrowania");
    }
}
