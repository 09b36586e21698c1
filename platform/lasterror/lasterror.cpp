/*
 * Keeps one error code per thread and turns codes into English text. Setting and reading the code
 * are plain accesses to the thread's own variable, so they need no lock. The text lookup takes its
 * code as an argument and neither reads nor changes the stored one.
 */
#include "lasterror/lasterror.h"

#include <cstdio>

namespace orvalis::platform {

namespace {

// Starts at 0 in each new thread and keeps its value until the same thread sets another; a
// successful call does not reset it by itself.
thread_local std::uint32_t lastError = 0;

struct ErrorText {
    std::uint32_t code;
    const char *text;
};

// Searched from the front by exact code, so the order is free, but of two entries with one code
// only the first would be found.
constexpr ErrorText kErrorTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {87, "The parameter is incorrect."},
    {120, "This function is not supported on this system."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {0x80090001, "Bad UID."},
    {0x80090002, "Bad hash."},
    {0x80090003, "Bad key."},
    {0x80090004, "Bad length."},
    {0x80090005, "Bad data."},
    {0x80090006, "Invalid signature."},
    {0x80090008, "Invalid algorithm specified."},
    {0x80090009, "Invalid flags specified."},
    {0x8009000A, "Invalid type specified."},
    {0x8009000B, "Key not valid for use in specified state."},
    {0x8009000D, "Key does not exist."},
    {0x8009000E, "Insufficient memory available for the operation."},
    {0x80090011, "Object was not found."},
    {0x80090016, "Keyset does not exist."},
    {0x80090017, "Provider type not defined."},
    {0x80090019, "The keyset is not defined."},
    {0x8009001B, "Provider type does not match registered value."},
    {0x8009001D, "Provider DLL failed to initialize correctly."},
    {0x80090020, "An internal error occurred."},
    {0x80090022, "Provider could not perform the action since the context was acquired as silent."},
    {0x80092004, "Cannot find object or property."},
    {0x8010006B, "The card cannot be accessed because the wrong PIN was presented."},
    {0x8010006C, "The card cannot be accessed because the maximum number of PIN entry attempts has been reached."},
    {0x8010006E, "The action was cancelled by the user."},
};

}  // namespace

std::uint32_t GetLastError() { return lastError; }

void SetLastError(std::uint32_t code) { lastError = code; }

std::string systemErrorText(std::uint32_t code) {
    for (const ErrorText &entry : kErrorTexts)
        if (entry.code == code) return entry.text;
    char text[40];
    // The longest result is 25 characters and the final null, which fits the 40 bytes. Code 0x1F
    // gives "Unknown error 0x0000001F.", padded to eight digits.
    std::snprintf(text, sizeof text, "Unknown error 0x%08X.", static_cast<unsigned>(code));
    return text;
}

}  // namespace orvalis::platform
