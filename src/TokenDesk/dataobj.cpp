#include "src/TokenDesk/dataobj.h"

#include <exception>

#include "src/TokenDesk/asnvaluerows.h"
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
