#pragma once

// What the IAS-ECC SDO and key tests share: the IAS-ECC card model with its
// security data objects, installed with a master file and connected
// through the card factory, the commands it received, and the form in which
// bytes appear in the trace.

#include "card_test_reader.h"

#include "libsmartcard/sc_card_ias.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/tests/cardmodel/ias_sdo_card.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace iastest {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::IasSdoCard;
using orvalis::test::size32;
using orvalis::test::toHex;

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

inline const std::uint8_t *text(const char *s)
{
    return reinterpret_cast<const std::uint8_t *>(s);
}

// The bytes as a command or response trace line writes them (" 3a 3b").
inline std::string traced(const Bytes &bytes)
{
    std::string out;
    char item[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(item, sizeof item, " %02x", b);
        out += item;
    }
    return out;
}

}  // namespace iastest
