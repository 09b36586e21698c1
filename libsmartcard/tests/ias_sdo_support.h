#pragma once

// What the IAS-ECC SDO and key tests share: the IAS-ECC card model with its
// security data objects, installed with a master file and connected
// through the card factory, the commands it received, and the key forms
// OpenSSL and the driver exchange.

#include "card_driver_support.h"
#include "card_test_reader.h"

#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/cardmodel/ias_sdo_card.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/hex.h"
#include "testsupport/rsa_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace iastest {

using cardtest::crtComponents;
using cardtest::text;
using cardtest::traced;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::IasSdoCard;
using orvalis::test::RsaKeyParts;
using orvalis::test::size32;
using orvalis::test::toHex;
using orvalis::test::writeFile;

// The IAS-ECC applet with a master file, operational unless `personalising`
// (GET CHALLENGE then refused: the master file exists, the card is not operational).
struct InstalledCard {
    explicit InstalledCard(bool personalising = false)
    {
        model.installApplet();
        model.createMasterFile(fromHex("82013883023f00"), !personalising);
    }
    IasSdoCard model;
};

// The IAS-ECC driver on a reader holding `model`.
struct IasConnection {
    explicit IasConnection(IasSdoCard &model)
        : connection(model, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory),
          card(dynamic_cast<SCCard_IAS *>(connection.card))
    {
    }
    cardtest::Connection connection;
    SCCard_IAS *card;
};

// A model and the driver on it.
struct IasCardTest {
    explicit IasCardTest(bool personalising = false) : installed(personalising), connection(installed.model)
    {
        EXPECT_NE(connection.card, nullptr);
    }
    IasSdoCard &model() { return installed.model; }
    SCCard_IAS &card() { return *connection.card; }
    // The commands the applet received since the last call: header and data as hex.
    std::vector<std::string> commands()
    {
        std::vector<std::string> out;
        for (std::size_t i = seen; i < model().received().size(); ++i) {
            const auto &apdu = model().received()[i].apdu;
            out.push_back(toHex(Bytes{apdu.cla, apdu.ins, apdu.p1, apdu.p2}) + " " + toHex(apdu.data));
        }
        seen = model().received().size();
        return out;
    }
    void forget() { seen = model().received().size(); }

    InstalledCard installed;
    IasConnection connection;
    std::size_t seen = 0;
};

// A suspended secure-messaging context that only encrypts data with a
// triple-DES key (CBC, zero IV, no padding), as a channel that personalises
// the card would; the model deciphers what arrives with OpenSSL.
inline void encryptSecretsWith(SCCard_IAS &card, IasSdoCard &model, const Bytes &dek, Bytes *lastCryptogram = nullptr)
{
    auto context = std::make_unique<SCSmCtx>(SC_SM_MODE_ISO, 0);
    ASSERT_EQ(context->SetKeys(0, SC_MAC_ALGO_NONE, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, SC_ENC_ALGO_NONE, 0, 0,
                               nullptr, 0, nullptr, 0, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_NONE,
                               dek.data(), size32(dek), nullptr, 0),
              SC_OK);
    context->SetActive(false);
    card.SmCtx() = std::move(context);
    model.setSecretDecryption([dek, lastCryptogram](const Bytes &cryptogram) {
        if (lastCryptogram != nullptr)
            *lastCryptogram = cryptogram;
        return smoracle::decrypt("DES-EDE-CBC", dek, Bytes(8, 0), cryptogram);
    });
}

// A component of an SDO part as hex, "absent" when there is none.
inline std::string componentHex(const IasSdoCard &model, std::uint32_t tag, std::uint32_t part, std::uint32_t component)
{
    const auto value = model.component(tag, part, component);
    return value ? toHex(*value) : "absent";
}

// Without its leading zero bytes.
inline Bytes stripped(Bytes value)
{
    value.erase(value.begin(), std::find_if(value.begin(), value.end(), [](std::uint8_t b) { return b != 0; }));
    return value;
}

// The result of an operation with the output conventions, from a 1024-byte buffer (empty on failure).
inline Bytes readOut(const std::function<ScStatus(std::uint8_t *, std::uint32_t *)> &operation,
                     ScStatus *status = nullptr)
{
    Bytes out(1024);
    std::uint32_t length = size32(out);
    const ScStatus rv = operation(out.data(), &length);
    if (status != nullptr)
        *status = rv;
    out.resize(rv == SC_OK ? length : 0);
    return out;
}

// r || s as an ECDSA-Sig-Value.
inline Bytes derSignature(const Bytes &signature)
{
    const auto integer = [](Bytes half) {
        half = stripped(half);
        if (half.empty() || (half[0] & 0x80) != 0)
            half.insert(half.begin(), 0x00);
        Bytes out{0x02};
        if (half.size() >= 0x80)
            out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(half.size()));
        return smoracle::cat(out, half);
    };
    const std::size_t n = signature.size() / 2;
    const Bytes body =
        smoracle::cat(integer(smoracle::slice(signature, 0, n)), integer(smoracle::slice(signature, n, n)));
    Bytes out{0x30};
    if (body.size() >= 0x80)
        out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(body.size()));
    return smoracle::cat(out, body);
}

}  // namespace iastest
