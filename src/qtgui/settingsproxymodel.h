#pragma once

// The proxy page without widgets: the port edit's digits, the check before a
// save, whether anything changed, the values a save writes, and the copy of
// the proxy into the remote-token file. Texts are UTF-8; the password wipes
// itself.

#include <string>
#include <string_view>

namespace SettingsProxyModel {

// A password that overwrites its characters whenever it is replaced or goes.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view text) : text_(text) {}
    Secret(const Secret &other) : text_(other.text_) {}
    Secret &operator=(const Secret &other);
    ~Secret() { wipe(); }

    const std::string &text() const { return text_; }
    bool empty() const { return text_.empty(); }
    void wipe();
    // Equal contents in time that depends only on the lengths.
    bool operator==(const Secret &other) const;

private:
    std::string text_;
};

// The proxy as the profile keeps it.
struct ProxyValues {
    std::string address;
    std::string login;
    Secret password;
    bool useSystem = false;
    int port = 0;
    // An own proxy: exactly when the address is not empty.
    bool useProxy = false;
};

// What the form shows: its three check boxes and four edits.
struct FormValues {
    bool useSystem = false;
    bool useProxy = false;
    bool useAuth = false;
    std::string address;
    std::string portText;
    std::string login;
    Secret password;
};

// The form a loaded proxy shows (the hidden fields empty).
FormValues formFor(const ProxyValues &stored);

// The port edit after the user typed `text`: unchanged when it is all
// digits, else its leading digits (empty when it starts with another
// character).
std::string portEditText(std::string_view text);

// The port text as a decimal number; 0 for an empty text, anything but
// digits, or a number beyond the int range.
int portNumber(std::string_view text);

// An own proxy needs an address and a port of 1 to 65535, and with
// authentication both a login and a password; without an own proxy the form
// is always valid.
bool isValid(const FormValues &form);

// The form as a save sees it: without authentication its login and password
// are emptied.
void dropHiddenAuthentication(FormValues &form);

// Nothing to write: the use-system box, the port number, the three texts
// (exactly) and the own-proxy box equal what was last loaded or saved.
bool unchanged(const FormValues &form, const ProxyValues &remembered);

// The values a save writes: the system's settings carry no proxy; an own
// proxy carries its authentication only when that box is on; no proxy at
// all carries port 0 and empty texts.
ProxyValues valuesToSave(const FormValues &form);

// HKEY_CURRENT_USER's remote-token program key and the setting naming its
// configuration file.
inline constexpr const char *kRemoteTokenKey = "SOFTWARE\\QUENZEL\\ORVALIS_ZVERA_CONFIGURATION\\3.9";
inline constexpr const char *kRemoteTokenConfigValue = "\\Settings\\GuiZVeraConfigurationPath";

// The remote-token configuration file the registry names; empty when the
// key or the value is missing.
std::string remoteTokenConfigPath();

// Rewrites the [CloudProxy] section of the file at `configPath` with
// `values`; false (the file as it was) when it cannot be written.
bool writeRemoteTokenProxy(const std::string &configPath, const ProxyValues &values);

} // namespace SettingsProxyModel
