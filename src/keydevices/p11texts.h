#pragma once

// Texts of PKCS#11 failures in four languages: 0 Polish, 1 English,
// 2 Ukrainian, 3 Russian.

#include <cstdint>
#include <string>

// The text of a PKCS#11 return value (CK_RV).
std::string p11ReturnValueText(std::uint32_t value, int language);
// The text of a result code of the engine's PKCS#11 device wrapper.
std::string p11DeviceCodeText(int code, int language);
