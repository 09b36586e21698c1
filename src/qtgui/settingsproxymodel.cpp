/*
 * Holds the proxy page's decisions on plain values, so that the widget only moves texts between
 * its edits and these functions. Stored values become a form through formFor, and an edited form
 * goes through the validity check, the removal of hidden credentials and the comparison with the
 * remembered values before valuesToSave turns it back into stored values. Two further functions
 * find the remote-token file through the registry and write the proxy into it, turning exceptions
 * into an empty path or false.
 */
#include "src/qtgui/settingsproxymodel.h"

#include <charconv>
#include <exception>

#include "libalispp/labasic/lasecure.h"
#include "src/cloudconfig/cloudtokenconfig.h"
#include "src/config/universalconfmgr.h"

namespace SettingsProxyModel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The old characters are wiped before the assignment, because assigning could reallocate and leave
// them behind in freed memory. The self check is needed since wiping would otherwise destroy the
// source. Secret has no move operations, so moving copies and each object wipes its own text.
Secret &Secret::operator=(const Secret &other)
{
    if (this != &other) {
        wipe();
        text_ = other.text_;
    }
    return *this;
}

void Secret::wipe()
{
    laSecureWipe(text_);
}

bool Secret::operator==(const Secret &other) const
{
    // The sizes are compared first because laConstTimeEqual reads the same number of bytes from
    // both sides.
    return text_.size() == other.text_.size() && laConstTimeEqual(text_.data(), other.text_.data(), text_.size());
}

FormValues formFor(const ProxyValues &stored)
{
    FormValues form;
    form.useSystem = stored.useSystem;
    if (stored.useSystem || !stored.useProxy)
        return form;
    form.useProxy = true;
    form.address = stored.address;
    form.portText = std::to_string(stored.port);
    // Either text alone is enough to switch authentication on, so a stored login without a
    // password stays visible.
    if (!stored.login.empty() || !stored.password.empty()) {
        form.useAuth = true;
        form.login = stored.login;
        form.password = stored.password;
    }
    return form;
}

// Text "80a80" gives "80", and "a80" gives an empty text.
std::string portEditText(std::string_view text)
{
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits]))
        ++digits;
    return std::string(text.substr(0, digits));
}

int portNumber(std::string_view text)
{
    if (text.empty())
        return 0;
    // from_chars accepts a leading minus, so "-5" has to be refused here. "0080" passes and gives
    // 80.
    for (const char c : text)
        if (!isDigit(c))
            return 0;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An overflowing number such as 99999999999 reports an error and ends as 0, which isValid
    // rejects.
    if (error != std::errc() || end != text.data() + text.size())
        return 0;
    return value;
}

bool isValid(const FormValues &form)
{
    if (!form.useProxy)
        return true;
    const int port = portNumber(form.portText);
    if (port < 1 || port > 65535 || form.address.empty())
        return false;
    return !form.useAuth || (!form.login.empty() && !form.password.empty());
}

void dropHiddenAuthentication(FormValues &form)
{
    if (form.useAuth)
        return;
    form.login.clear();
    form.password.wipe();
}

// useAuth is not compared; its effect shows in the login and password. Call
// dropHiddenAuthentication first, or leftovers in hidden fields count as a change.
bool unchanged(const FormValues &form, const ProxyValues &remembered)
{
    return form.useSystem == remembered.useSystem && portNumber(form.portText) == remembered.port &&
           form.address == remembered.address && form.login == remembered.login &&
           form.password == remembered.password && form.useProxy == remembered.useProxy;
}

// Starts from empty values and copies only what the checked boxes allow, so switched-off fields
// cannot reach storage.
ProxyValues valuesToSave(const FormValues &form)
{
    ProxyValues values;
    if (form.useSystem) {
        values.useSystem = true;
        return values;
    }
    if (!form.useProxy)
        return values;
    values.useProxy = true;
    values.port = portNumber(form.portText);
    values.address = form.address;
    if (form.useAuth) {
        values.login = form.login;
        values.password = form.password;
    }
    return values;
}

std::string remoteTokenConfigPath()
{
    std::string path;
    try {
        UniversalConfMgr settings;
        if (settings.loadFromRegistry(kRemoteTokenKey, false) != 0)
            return {};
        if (!settings.getData(kRemoteTokenConfigValue, path, false))
            return {};
    } catch (const std::exception &) {
        return {};
    }
    return path;
}

bool writeRemoteTokenProxy(const std::string &configPath, const ProxyValues &values)
{
    try {
        CloudTokenConfig config = CloudTokenConfig::createDefault(configPath, "", "", "", false);
        config.writeToml(values.useSystem, values.address, values.port, values.login, values.password.text());
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

}  // namespace SettingsProxyModel
