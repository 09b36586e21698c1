#include "src/cloudconfig/cloudpassword.h"

#include "src/config/storedpassword.h"

std::string encryptCloudPassword(const std::string &clear)
{
    return clear.empty() ? std::string() : encryptStoredPassword(clear, 0);
}

std::string decryptCloudPassword(const std::string &stored)
{
    for (const char c : stored)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t')
            return decryptStoredPassword(stored);
    return {};
}
