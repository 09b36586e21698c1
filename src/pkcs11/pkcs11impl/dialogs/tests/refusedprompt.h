#pragma once

// A PIN prompt that no dialog answers: cancelled, the whole buffer zeroed,
// its length left as it was.

#include <gtest/gtest.h>

#include <cstring>

#include "src/pkcs11/pkcs11impl/dialogs/p11dialogs.h"

inline void ExpectPromptRefused(const P11PinRequest *request = nullptr)
{
    CK_BYTE buffer[32];
    std::memset(buffer, 0x55, sizeof buffer);
    CK_ULONG length = sizeof buffer;
    EXPECT_EQ(P11PinPrompt(request, buffer, &length), CKR_FUNCTION_CANCELED);
    EXPECT_EQ(length, sizeof buffer);
    for (CK_BYTE b : buffer)
        ASSERT_EQ(b, 0);
}
