#pragma once

// Constant tables shared by the signing program's windows and its GUI context.

#include <QMap>
#include <QString>

#include <map>
#include <string>

// Title of the program's message boxes and windows.
inline constexpr char kApplicationTitle[] = "Orvalis Signature";

// Extensions of signed files (with the dot) and their signature format, in
// key order; the file list filters folders by them.
// The certification authority's software-download page, and the "Dalmoro"
// link to it that the installation hints end with.
inline constexpr char kCaSoftwareAddress[] = "https://www.dalmoro.pl/oprogramowanie";
QString caSoftwareLink();

const QMap<QString, int> &signedFileExtensions();

// Texts of the remote-signature service's error codes (code 35 has none).
const std::map<int, QString> &remoteServiceMessages();

// Other vendors' PKCS#11 modules: pairs of ";"-separated path lists shown
// as the two choices of a qualified signature provider.
inline constexpr char kProviderModules1a[] =
    "C:/Program Files (x86)/Certum/SimplySign Desktop/proCertum SmartSign/cryptoCertum3PKCS.dll";
inline constexpr char kProviderModules1b[] = "C:/Windows/System32/SimplySignPKCS.dll";
inline constexpr char kProviderModules2a[] = "C:/Windows/SysWOW64/cmP11.dll";
inline constexpr char kProviderModules2b[] = "C:/Users/Public/ECSIGNER/PKCS11/32/ECSPKCS11.dll";
inline constexpr char kProviderModules3a[] =
    "C:/Program Files (x86)/Krajowa Izba Rozliczeniowa S.A/Szafir 2.0/bin/CCGraphiteP11p.x86.dll;"
    "C:/Program Files (x86)/ZeraziDire/CryptoCard/CCPkiP11.dll;"
    "C:/Program Files (x86)/ZeraziDire/CryptoCard/CCGraphiteP11.dll";
inline constexpr char kProviderModules3b[] = "C:/Program Files (x86)/ZeraziDire/CryptoCard/CloudSignerP11.dll";
inline constexpr char kProviderModules4a[] =
    "C:/Program Files (x86)/ZeraziDire/CryptoCard/CCPkiP11.dll;C:/Windows/SysWOW64/asepkcs.dll";
inline constexpr char kProviderModules4b[] = "";

// The maker's own modules: the card line's with the IDPrime one, and alone.
inline constexpr char kOwnModulesWithIdPrime[] = "quenzelp11.dll;IDPrimePKCS11.dll";
inline constexpr char kOwnModule[] = "quenzelp11.dll";

// Headers of the remote signature and remote seal tokens in the remote-token
// configuration file.
inline constexpr char kZVeraTokenMarker[] = "[[zVeraToken]]";
inline constexpr char kKLomaTokenMarker[] = "[[kLomaToken]]";

// A configured card-administration server address starts with one of these.
inline constexpr char kHttpPrefix[] = "http://";
inline constexpr char kHttpsPrefix[] = "https://";

// The certification authority the card-administration checks look for.
inline constexpr char kCertificationAuthorityName[] = "Dalmoro";

// Names of a seal request's signature format (0, 1, 3, 5) and type (1, 2, 3);
// empty for any other value.
std::string sealFormatName(int format);
std::string sealTypeName(int type);
