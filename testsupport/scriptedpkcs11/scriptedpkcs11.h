#pragma once

// Drives the scripted PKCS#11 module (target scriptedpkcs11; link
// scriptedpkcs11_control): a test fills the slots and objects, write()s the
// script into its folder and points SCRIPTED_PKCS11_CONFIG at it, loads
// the module (SCRIPTED_PKCS11_MODULE, or a copy under another file name),
// and reads back the calls the module logged. The script is read at every
// C_Initialize; what a session changes (PINs) lasts until C_Finalize.
//
// Logged lines (one per call, in call order), among them:
//   C_Initialize / C_Finalize / C_GetSlotList present=<0|1>
//   C_OpenSession slot=<id> rw=<0|1>        C_CloseSession session=<h>
//   C_Login session=<h> user=<type> pin=<text>
//   C_SetPIN session=<h> old=<text> new=<text>   C_InitPIN session=<h> pin=<text>
//   ETC_GetFunctionListEx
//   ETC_ChangePin session=<h> user=<type> a=<text> aLength=<n> b=<text>
//                 bLength=<n> old=<text> new=<text>     (null texts: "(null)")
//   KALVEX_PKCS11_InitPin / _ChangePin / _UnblockPin / _SetTokenData with
//   their arguments (PIN texts as given)
//   C_CreateObject session=<h> types=<hex,...> label=<text|(none)> id=<hex>
//                  user=<type|-1>
//   <function> -> fault                     a scripted failure answered

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvalis::test {

struct ScriptedSlot {
    unsigned long id = 0;
    std::string description = "Scripted reader";
    std::string label = "Token";
    std::string model = "ID Prime";
    std::string manufacturer = "Scripted";
    std::string serial = "0001";
    // CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED
    unsigned long flags = 0x400 | 0x4 | 0x8;
    std::string pin = "1234";
    std::string soPin = "12345678";
    // The card line's personalisation agent (user 0xABEC1001); empty: refused.
    std::string agentPin;
    // The extended change's PIN (0x80000002) and PUK (0x80000003) of the
    // IDPrime signature part; empty: `pin` stands for them.
    std::string signaturePin, signaturePuk;
    unsigned long minPin = 4, maxPin = 16;
    // CK_TOKEN_INFO utcTime (16 characters); empty: zero bytes.
    std::string utcTime;
    // Reported ulSessionCount; -1: the sessions open on the slot.
    long sessions = -1;
    bool token = true;
};

// A certificate (DER file) or a public key object of the slot `slot`.
struct ScriptedObject {
    unsigned long slot = 0;
    bool certificate = true;
    std::filesystem::path der;
    std::string label;
    std::string idHex;
    bool isPrivate = false;
};

// A PIN of the card line's vendor PIN list of slot `slot`, in list order.
struct ScriptedPin {
    unsigned long slot = 0;
    unsigned long handle = 1;
    unsigned long type = 1;  // CKU_USER
    std::string label;
    unsigned minLength = 4, maxLength = 8;
    unsigned long protectedBy = 0xFFFFFFFFUL;
    unsigned long flags = 0;
    // KALVEX_PKCS11_GetPinStatus: tries left, or -1, -2, -3 (blocked);
    // an unblock makes it 3.
    long status = 3;
    unsigned long statusRv = 0;
};

class ScriptedPkcs11 {
public:
    static constexpr const char *kConfigVariable = "SCRIPTED_PKCS11_CONFIG";

    explicit ScriptedPkcs11(std::filesystem::path dir) : dir_(std::move(dir)) {}
    ~ScriptedPkcs11() { ::unsetenv(kConfigVariable); }
    ScriptedPkcs11(const ScriptedPkcs11 &) = delete;
    ScriptedPkcs11 &operator=(const ScriptedPkcs11 &) = delete;

    std::vector<ScriptedSlot> slotList;
    std::vector<ScriptedObject> objects;
    std::vector<ScriptedPin> pins;
    // KALVEX_PKCS11_GetPinList answers this when not 0.
    unsigned long pinListRv = 0;
    // KALVEX_PKCS11_GetPinList claims this many handles more than it wrote.
    unsigned long pinListExtra = 0;
    // One-byte token data items: (slot, type) -> value.
    std::map<std::pair<unsigned long, unsigned long>, unsigned> tokenData;
    // What C_Initialize answers (0x191: already initialised).
    unsigned long initializeRv = 0;
    // ETC_GetFunctionListEx fills its list (else leaves it null).
    bool extended = true;
    // Milliseconds a function sleeps before it acts ("ETC_ChangePin" for
    // the extended change-PIN entry).
    std::map<std::string, int> delays;
    // CK_RV a function answers without acting.
    std::map<std::string, unsigned long> failures;

    std::filesystem::path scriptPath() const { return dir_ / "scriptedpkcs11.conf"; }
    std::filesystem::path callsPath() const { return dir_ / "scriptedpkcs11.calls"; }

    void write() const {
        std::ofstream out(scriptPath(), std::ios::trunc);
        out << "record " << quoted(callsPath().string()) << "\n";
        out << "initialize rv=" << initializeRv << "\n";
        out << "extended " << (extended ? "on" : "off") << "\n";
        for (const auto &[name, ms] : delays) out << "delay " << name << " " << ms << "\n";
        for (const auto &[name, rv] : failures) out << "fail " << name << " " << rv << "\n";
        for (const ScriptedSlot &s : slotList)
            out << "slot id=" << s.id << " description=" << quoted(s.description) << " label=" << quoted(s.label)
                << " model=" << quoted(s.model) << " manufacturer=" << quoted(s.manufacturer)
                << " serial=" << quoted(s.serial) << " flags=" << s.flags << " pin=" << quoted(s.pin)
                << " so_pin=" << quoted(s.soPin) << " agent_pin=" << quoted(s.agentPin)
                << " signature_pin=" << quoted(s.signaturePin) << " signature_puk=" << quoted(s.signaturePuk) << " min=" << s.minPin << " max=" << s.maxPin
                << " utc=" << quoted(s.utcTime) << " sessions=" << s.sessions << " token=" << (s.token ? 1 : 0)
                << "\n";
        for (const ScriptedObject &o : objects) {
            out << (o.certificate ? "cert" : "pubkey") << " slot=" << o.slot << " label=" << quoted(o.label)
                << " id=" << o.idHex << " private=" << (o.isPrivate ? 1 : 0);
            if (o.certificate) out << " file=" << quoted(o.der.string());
            out << "\n";
        }
        for (const ScriptedPin &p : pins)
            out << "pin slot=" << p.slot << " handle=" << p.handle << " type=" << p.type
                << " label=" << quoted(p.label) << " min=" << p.minLength << " max=" << p.maxLength
                << " protected_by=" << p.protectedBy << " flags=" << p.flags << " status=" << p.status
                << " status_rv=" << p.statusRv << "\n";
        if (pinListRv != 0) out << "pinlist rv=" << pinListRv << "\n";
        if (pinListExtra != 0) out << "pinlist extra=" << pinListExtra << "\n";
        for (const auto &[key, value] : tokenData)
            out << "tokendata slot=" << key.first << " type=" << key.second << " value=" << value << "\n";
        if (!out) throw std::runtime_error("cannot write " + scriptPath().string());
        ::setenv(kConfigVariable, scriptPath().c_str(), 1);
    }

    // The logged calls, those starting with `prefix` when given.
    std::vector<std::string> calls(const std::string &prefix = std::string()) const {
        std::vector<std::string> out;
        std::ifstream in(callsPath());
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
        return out;
    }
    void clearCalls() const { std::filesystem::remove(callsPath()); }

    // A copy of the module named `fileName` in the folder (a module of its
    // own: a copy shares no state with other copies). A module stays loaded
    // under its path while any device holds it: load each copy under a
    // name of its own.
    std::string moduleAs(const std::string &fileName, bool withExtendedList = true) const {
        const std::filesystem::path target = dir_ / fileName;
        // A new file: a module still mapped keeps its own.
        std::filesystem::remove(target);
        std::filesystem::copy_file(withExtendedList ? SCRIPTED_PKCS11_MODULE : SCRIPTED_PKCS11_PLAIN_MODULE, target);
        return target.string();
    }

private:
    static std::string quoted(const std::string &value) {
        if (value.find('"') != std::string::npos || value.find('\n') != std::string::npos)
            throw std::invalid_argument("scripted value with a quote or line break: " + value);
        return "\"" + value + "\"";
    }

    std::filesystem::path dir_;
};

}  // namespace orvalis::test
