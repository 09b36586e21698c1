#pragma once

// The help line the certification authority's service clients name when a
// call fails: its telephone number and e-mail address are remote-service
// settings (values of remote::remoteServiceSettingsKey()), shared by every
// program of the suite that talks to those services.

#include <QString>

#include <string>

inline constexpr const char *kHelplinePhoneSetting = "HelplinePhone";
inline constexpr const char *kHelplineMailSetting = "HelplineMail";
inline constexpr const char *kDefaultHelplinePhone = "22 000 00 00";
inline constexpr const char *kDefaultHelplineMail = "infolinia@dalmoro.pl";

// The settings, their defaults when missing or empty.
std::string helplinePhone();
std::string helplineMail();

// "Skontaktuj się z infolinią Dalmoro pod numerem tel. " number " lub
// wysyłając mail na adres " address ".".
QString helplineHint();
