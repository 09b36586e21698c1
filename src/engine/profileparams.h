#pragma once

// The server list, proxy and remote-seal keys of a stored profile, below the
// profile's key path P (ending with a backslash):
//   P\SRV\NAME\   SEQUENCE, URL, USAGE, CADN_UTF8, CADN, USER, PASSWORD
//                 (enciphered; PASS the older clear form), PERIODSECONDS, WINAUTH
//   P\PROXY\HTTP\ ADDR, PORT, USER, PASS (enciphered), USESYSTEMSETTINGS
//   P\JPELT\      ADDR, ID, USER

#include <cstdint>
#include <map>
#include <string>

#include "src/config/srvparams.h"

class UniversalConfMgr;

// The engine key below HKEY_LOCAL_MACHINE, in the option tree's form.
inline constexpr const char *kEngineKeyPath = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";

// OrvApiException 24 "Niepoprawny numer sekwencji" for two entries of one
// sequence number; entries that do not read are skipped.
void readServerList(UniversalConfMgr *tree, const std::string &path, std::map<std::int32_t, ServerEntry> &servers);
void writeServerList(UniversalConfMgr *tree, const std::string &path,
                     const std::map<std::int32_t, ServerEntry> &servers);

struct ProxyParams {
    bool useSystemProxySettings = true;
    std::string address;
    std::int32_t port = 0;
    std::string login;
    std::string password;

    ~ProxyParams();
};

// A profile of the user's registry without proxy keys takes them from the
// machine's copy of the profile.
void readProxyParams(UniversalConfMgr *tree, const std::string &path, ProxyParams &out);
void writeProxyParams(UniversalConfMgr *tree, const std::string &path, const ProxyParams &in);

void readJPeltParams(UniversalConfMgr *tree, const std::string &path, std::string &address, std::string &sealId,
                     std::string &user);
void writeJPeltParams(UniversalConfMgr *tree, const std::string &path, const std::string &address,
                      const std::string &sealId, const std::string &user);
