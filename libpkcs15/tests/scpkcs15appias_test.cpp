// IAS-ECC security environments and secret-key headers read from the
// IAS-ECC card model for the application's security references: which
// SDOs seInfo names, the selections of their application, the defaults,
// failures in the trace, and the one retry after access was refused.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15secinfo.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "libsmartcard/sc_trace.h"
#include "pkcs15_iso_app.h"
#include "testsupport/tempdir.h"

namespace {

using nlohmann::json;
using orvalis::test::Bytes;
using orvalis::test::IasSdoCard;
using orvalis::test::fromHex;
using pkcs15test::readAll;
using pkcs15test::tokenInfo;

// An SDO with the header part only (an SE also with its data part).
Bytes sdo(std::uint32_t tag)
{
    Bytes out{static_cast<std::uint8_t>(tag >> 16), static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag)};
    const Bytes header = fromHex("a00b80020001a1058c0385ff00");
    const Bytes data = fromHex("7b0ba4098001009501088301" "01");
    const bool environment = (tag & 0xFFFF00) == 0xBFFB00;
    out.push_back(static_cast<std::uint8_t>(header.size() + (environment ? data.size() : 0)));
    out.insert(out.end(), header.begin(), header.end());
    if (environment)
        out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::string traceOf(const std::function<void()> &work)
{
    orvalis::test::TempDir dir;
    const std::string file = dir.file("trace.txt");
    EXPECT_EQ(setCardTraceFile(file.c_str()), 0);
    work();
    stopCardTrace();
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

struct IasApp {
    explicit IasApp(bool personalising = false) : ias(personalising)
    {
        dir.setPkcs15(nullptr, 0, "IAS");
    }
    void put(std::uint32_t tag)
    {
        Bytes object = sdo(tag);
        object.insert(object.begin(), {0x70, static_cast<std::uint8_t>(object.size())});
        ASSERT_EQ(ias.card().PutSdoData(0x3FFF, object.data(), static_cast<std::uint32_t>(object.size())), SC_OK);
    }
    // The selections and GET DATA commands since the last call.
    std::vector<std::string> reads()
    {
        std::vector<std::string> out;
        for (const std::string &c : ias.commands())
            if (c.rfind("00a4040c", 0) == 0 || c.rfind("00cb3fff", 0) == 0)
                out.push_back(c.substr(0, 8) == "00a4040c" ? "select " + c.substr(9) : "read " + c.substr(9));
        return out;
    }
    bool read(const json &extra)
    {
        ASNPkcs15TokenInfo record;
        EXPECT_GT(readAll(record, tokenInfo(extra)), 0);
        return ReadIasSecurityInfo(app, refs, &record);
    }

    iastest::IasCardTest ias;
    ASNPkcs15DIRRecord dir;
    SCPkcs15App app{&ias.card(), &dir};
    SCCardProfile refs;
};

const std::string kArc = "1.3.6.1.4.1.32473.2.9.";
const std::string kAid = "a000000077010800070000fe00000100";

json entry(int se, const std::string &owner, const std::string &aid = "")
{
    json e = {{"se", se}};
    if (!owner.empty())
        e["owner"] = kArc + owner;
    if (!aid.empty())
        e["aid"] = aid;
    return e;
}

std::vector<std::uint32_t> referencesOf(const SCFileHeaderList &list)
{
    std::vector<std::uint32_t> out;
    for (ListPosition at = list.GetHeadPosition(); at != nullptr;)
        out.push_back(iasSdoReferenceOf(*list.GetNext(at)));
    return out;
}

TEST(Pkcs15IasSecurityInfo, EnvironmentsAndKeysNamedBySeInfo)
{
    IasApp c;
    for (std::uint32_t tag : {0xBFFB02u, 0xBFFB03u, 0xBF8A05u, 0xBF8B06u, 0xBF8A06u})
        c.put(tag);
    c.ias.forget();
    EXPECT_TRUE(c.read({{"seInfo", json::array({entry(2, "1.2"), entry(3, "1.2", kAid), entry(5, "3.4"),
                                                entry(6, "3.4"), entry(9, "4.1")})}}));
    // The first entry selects the IAS application; the next ones in it read without selecting.
    const std::vector<std::string> reads = c.reads();
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0], "select " + kAid);
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const std::string &r) { return r.rfind("select", 0) == 0; }),
              1)
        << ::testing::PrintToString(reads);
    EXPECT_EQ(referencesOf(c.refs.SecurityEnvironments()), (std::vector<std::uint32_t>{0xBFFB02, 0xBFFB03}));
    // Key 5 exists only as a DES key, key 6 as both.
    EXPECT_EQ(referencesOf(c.refs.FurtherHeaders()), (std::vector<std::uint32_t>{0xBF8A05, 0xBF8B06, 0xBF8A06}));
}

TEST(Pkcs15IasSecurityInfo, FailuresAreTracedAndTheDefaultsRead)
{
    IasApp c;
    c.put(0xBFFB02);
    c.put(0xBFFB04);
    std::string trace = traceOf([&] { EXPECT_FALSE(c.read({{"seInfo", json::array({entry(5, "3.4")})}})); });
    EXPECT_NE(trace.find("PKCS#15: SCPkcs15App::ReadSecurityInfoEnvListFromCard: failed to read DES key 05 from IAS "
                         "Card: "),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("failed to read AES key 05"), std::string::npos) << trace;
    // seInfo named no environment: the defaults 02 to 08 are read, those on the card kept.
    EXPECT_NE(trace.find("failed to read SSE 03"), std::string::npos) << trace;
    EXPECT_EQ(referencesOf(c.refs.SecurityEnvironments()), (std::vector<std::uint32_t>{0xBFFB02, 0xBFFB04}));
    EXPECT_TRUE(c.refs.FurtherHeaders().IsEmpty());

    // se 255 names no object of a range: the whole reference is shown.
    trace = traceOf([&] { EXPECT_FALSE(c.read({{"seInfo", json::array({entry(255, "1.2")})}})); });
    EXPECT_NE(trace.find("failed to read SDO bffbff from IAS Card"), std::string::npos) << trace;

    // Another card type reads nothing.
    pkcs15test::IsoApp iso(pkcs15test::pinRecord("PIN", "01", {{"pinReference", 1}}));
    SCCardProfile refs;
    EXPECT_TRUE(ReadIasSecurityInfo(iso.app, refs, nullptr));
    EXPECT_TRUE(iso.recorder.commands.empty());
}

TEST(Pkcs15IasSecurityInfo, AccessDeniedIsRetriedOnlyBeforeTheCardIsOperational)
{
    for (bool personalising : {false, true}) {
        SCOPED_TRACE(personalising);
        IasApp c(personalising);
        c.put(0xBFFB02);
        int refused = 0;
        c.ias.model().setInterceptor([&](const IasSdoCard::Apdu &apdu) -> std::optional<IasSdoCard::Reply> {
            if (apdu.ins == 0xCB && refused++ == 0)
                return IasSdoCard::Reply{{}, 0x6982};
            return std::nullopt;
        });
        const std::string trace = traceOf([&] {
            c.app.ReadSecurityInfoEnvListFromCard(c.ias.card(), c.refs.SecurityEnvironments(), 0xBFFB02, nullptr, 0,
                                                  false);
        });
        // Without a secure channel to open again there is no retry either.
        EXPECT_EQ(refused, 1);
        EXPECT_NE(trace.find("failed to read SSE 02 from IAS Card: SC_E_ACCESS_DENIED (0xe0016982)"),
                  std::string::npos)
            << trace;
    }
}

TEST(Pkcs15IasSecurityInfo, AccessDeniedRetriedOnceAfterTheChannelIsOpenedAgain)
{
    IasApp c(true);
    c.put(0xBFFB02);
    const Bytes enc = fromHex("404142434445464748494a4b4c4d4e4f");
    const Bytes mac = fromHex("505152535455565758595a5b5c5d5e5f");
    const Bytes dek = fromHex("606162636465666768696a6b6c6d6e6f");
    c.ias.model().cardManager().setKeys(0x20, {enc, mac, dek});
    SCCard_IAS &card = c.ias.card();
    ASSERT_EQ(card.SelectIsd(nullptr), SC_OK);
    ASSERT_EQ(card.OpenGpSecureChannel(0x20, 0x00, nullptr, 0, mac.data(), enc.data(), dek.data(), -1,
                                       SC_SM_MODE_SCP02, 0x15, 1),
              SC_OK);
    ASSERT_TRUE(card.SetSecureMessagingAutoReopen(true));
    int refused = 0;
    c.ias.model().setInterceptor([&](const IasSdoCard::Apdu &apdu) -> std::optional<IasSdoCard::Reply> {
        if (apdu.ins == 0xCB && refused++ == 0)
            return IasSdoCard::Reply{{}, 0x6982};
        return std::nullopt;
    });
    bool read = false;
    const std::string trace = traceOf([&] {
        read = c.app.ReadSecurityInfoEnvListFromCard(card, c.refs.SecurityEnvironments(), 0xBFFB02, nullptr, 0, false);
    });
    EXPECT_TRUE(read);
    EXPECT_EQ(refused, 2);
    EXPECT_NE(trace.find("PKCS#15: SCPkcs15App::ReadSecurityInfoEnvListFromCard: failed to read bffb02 from IAS Card: "
                         "SC_E_ACCESS_DENIED (0xe0016982), Re-Authenticate and trying again"),
              std::string::npos)
        << trace;
    EXPECT_EQ(referencesOf(c.refs.SecurityEnvironments()), (std::vector<std::uint32_t>{0xBFFB02}));
}

// VERIFY answered 6A81 by the IAS-ECC applet: the PIN SDO's header tells
// the tries left, or that the PIN is blocked.
TEST(Pkcs15IasSecurityInfo, PinAnswer6A81ReadFromThePinObject)
{
    struct Case {
        const char *tries;
        bool withPin;
        ScStatus expected;
    } cases[] = {
        {"02", false, 2},
        {"02", true, scStatusFromSw(0x6A81)},
        {"00", false, SC_E_PIN_BLOCKED},
        {"00", true, SC_E_PIN_BLOCKED},
    };
    for (const Case &test : cases) {
        IasApp c;
        c.ias.model().addFile(0x3F00, 0xADF1, true);
        c.ias.model().addFile(0xADF1, 0x5031, false, pkcs15test::odfRecord("authObjects", "3f00adf14401"));
        c.ias.model().addFile(0xADF1, 0x5032, false, tokenInfo());
        c.ias.model().addFile(0xADF1, 0x4401, false, pkcs15test::pinRecord("PIN", "01", {{"pinReference", 0x81}}));
        // 70 { BF8101 { A0 { 80 0001, 9B tries } } }
        const Bytes object = fromHex(std::string("700dbf810109a00780020001") + "9b01" + test.tries);
        ASSERT_EQ(c.ias.card().PutSdoData(0x3FFF, object.data(), static_cast<std::uint32_t>(object.size())), SC_OK);
        c.ias.model().setInterceptor([](const IasSdoCard::Apdu &apdu) -> std::optional<IasSdoCard::Reply> {
            if (apdu.ins == 0x20)
                return IasSdoCard::Reply{{}, 0x6A81};
            return std::nullopt;
        });
        ASSERT_EQ(c.app.Refresh(true), SC_OK);
        ASNobject *pin = nullptr;
        ASSERT_EQ(c.app.GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
        EXPECT_EQ(c.app.VerifyPin(pin, test.withPin ? "1234" : nullptr, true, nullptr), test.expected)
            << test.tries << " " << test.withPin;
        EXPECT_FALSE(c.app.IsPinVerified(pin));
    }
}

}  // namespace
