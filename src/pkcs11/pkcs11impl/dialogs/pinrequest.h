#pragma once

// The request the module hands its PIN prompt: three optional UTF-8 texts.

struct P11PinRequest {
    const char *prompt = nullptr;       // for text 1018
    const char *explanation = nullptr;  // for text 1019
    const char *warning = nullptr;      // for text 1025, after a wrong PIN
};

// Results of the PIN prompt besides CKR_ARGUMENTS_BAD and CKR_FUNCTION_CANCELED.
inline constexpr unsigned long kPinPromptEntered = 8;
// The smallest buffer the prompt accepts.
inline constexpr unsigned long kPinPromptMinBuffer = 4;
