#pragma once

// The data-object node of the card tree. The token's CSP data object (the
// CryptoAPI key containers kept on the card) is such an object; the node
// tells whether it is one and shows its containers.

#include <cstdint>

#include "libasn/asnobjid.h"
#include "src/TokenDesk/cardobjectinfo.h"

class CSPDataObj_v11;

class DataObj : public CardObjectInfo {
public:
    DataObj();

    int ReadFromCard() override;
    void BuildProperties() override;
    int GetImageIndex() override;
    int GetKind() override { return kKindData; }
    tokendesk::CardAttributes *GetPkcs11Object() override { return &dataObject; }

    // 1 when this is a CSP data object and `record` was decoded from it
    // (cspObjectState becomes 1), else 0.
    int ParseCspDataObject(CSPDataObj_v11 &record);
    // The container rows of the decoded record (nothing unless this is a CSP
    // data object).
    void AddCspContainerRows(CSPDataObj_v11 &record);

    tokendesk::CardAttributes dataObject{CKO_DATA, CK_UNAVAILABLE_INFORMATION};
    ASNobjectId objectId;
    std::uint8_t hasObjectId = 0;
    CString application = EmptyCString();
    // 0 not the CSP data object, 1 the token's, -1 a surplus one.
    std::int32_t cspObjectState = 0;
};

// CKA_APPLICATION and CKA_OBJECT_ID of the CSP data object.
inline constexpr const char *kCspDataApplication = "KALVEX CSP 1.1";
inline constexpr const char *kCspDataObjectId = "1.3.6.1.4.1.32473.2.6.1";
