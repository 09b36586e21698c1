#pragma once

// The result codes 0 to 53 of the engine's internal layers, with their texts.

// 0 is success; the codes of the layers run to 53.
enum CommonError : int {
    CE_SUCCESS = 0,
    CE_OK = 0,
    CE_NET_DATA_FORMAT = 28,
    CE_BAD_PARAM = 33,
    CE_BUFFER_TOO_SHORT = 34,
    CE_DEFAULT_VALUE = 37,
    CE_NO_VALUE = 38,
    CE_CODE_COUNT = 54
};

// The text of a code; null for a code outside the table.
const char *commonErrorText(int code);
