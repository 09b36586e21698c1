/*
 * Wraps the stored-password cipher for the proxy password: empty input skips the cipher in both
 * directions, and decryption failures that derive from std::exception reach the caller as
 * std::runtime_error.
 */
#include "src/cloudconfig/cloudpassword.h"

#include <stdexcept>

#include "src/config/storedpassword.h"

std::string encryptCloudPassword(const std::string &clear)
{
    return clear.empty() ? std::string() : encryptStoredPassword(clear, 0);
}

std::string decryptCloudPassword(const std::string &stored)
{
    if (stored.find_first_not_of("\r\n \t") == std::string::npos)
        return {};
    try {
        return decryptStoredPassword(stored);
    } catch (const std::runtime_error &) {
        // Already the promised type, so its own message is kept.
        throw;
    } catch (const std::exception &) {
        // The cipher's own exceptions (wrong padding) are malformed values too.
        throw std::runtime_error("Niepoprawna postać zaszyfrowanego hasła");
    }
}
