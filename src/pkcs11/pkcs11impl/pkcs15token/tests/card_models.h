/*
 * Builds simulated IAS-ECC and ClassIC cards that already carry a PKCS#15 application, ready for
 * tests to use. Small helpers each encode one directory or object record through the Python
 * encoder, and the two card structs join such records into files. The IAS-ECC struct puts its
 * files straight into the model, while the ClassIC one creates them with driver commands. In both,
 * the paths inside the records must match the identifiers under which the files are stored, and
 * the PIN references must match the PINs set on the card.
 */
#pragma once

// Card models carrying one PKCS#15 application of the card line, written
// with the independent Python encoder of the PKCS#15 library's tests.

#include <string>

#include "libsmartcard/tests/cardmodel/ias_sdo_card.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "pkcs15_iso_app.h"
#include "pkcs15test.h"

namespace cardmodels {

using pkcs15test::Bytes;
using pkcs15test::cat;
using pkcs15test::odfRecord;

inline const std::string kPkcs15Aid = "a000000063504b43532d3135";

// One EF(DIR) record of the application at `path`, the DDO naming `profile`.
inline Bytes dirRecord(const std::string &label, const std::string &path, const std::string &profile)
{
    return pkcs15test::pyEncode("DIRRecord",
                                {{"aid", kPkcs15Aid}, {"label", label}, {"path", path}, {"ddo", {{"oid", profile}}}});
}

inline Bytes pinObject(const std::string &label, const std::string &authId, int reference, bool unblocking,
                       const std::string &protectedBy = "")
{
    nlohmann::json common = {{"label", label}};
    // Without a protecting PIN the authId member is left out altogether instead of being encoded
    // as an empty value.
    if (!protectedBy.empty()) common["authId"] = protectedBy;
    // Braces around plain strings give a JSON array, so a single flag is still encoded as a list.
    nlohmann::json flags = unblocking ? nlohmann::json{"unblockingPin", "initialized"} : nlohmann::json{"initialized"};
    return pkcs15test::pyEncode("AuthenticationObject",
                                {{"commonObjectAttributes", common},
                                 {"classAttributes", {{"authId", authId}}},
                                 {"typeAttributes",
                                  {{"pinFlags", flags}, {"pinType", 0}, {"minLength", 4}, {"storedLength", 8},
                                   {"pinReference", reference}}}});
}

// An application's SO PIN (the administrator's, on IAS-ECC cards also the
// unblocking code of the user PIN).
inline Bytes soPinObject(const std::string &label, const std::string &authId, int reference)
{
    // The stored length is 16 here against 8 in pinObject, and no protecting authId can be given.
    return pkcs15test::pyEncode("AuthenticationObject",
                                {{"commonObjectAttributes", {{"label", label}}},
                                 {"classAttributes", {{"authId", authId}}},
                                 {"typeAttributes",
                                  {{"pinFlags", {"soPin", "initialized"}}, {"pinType", 0}, {"minLength", 4},
                                   {"storedLength", 16}, {"pinReference", reference}}}});
}

inline Bytes dataObject(const std::string &label, const std::string &path)
{
    return pkcs15test::pyEncode(
        "DataObject", {{"commonObjectAttributes", {{"label", label}, {"flags", {"modifiable"}}}},
                       {"classAttributes", {{"applicationName", "Orvalis"}}},
                       {"typeAttributes", {{"indirect", {{"path", path}}}}}});
}

inline Bytes certificateObject(const std::string &label, const std::string &id, const std::string &path)
{
    return pkcs15test::pyEncode("X509CertificateObject",
                                {{"commonObjectAttributes", {{"label", label}, {"flags", {"modifiable"}}}},
                                 {"classAttributes", {{"iD", id}}},
                                 {"typeAttributes", {{"value", {{"indirect", {{"path", path}}}}}}}});
}

// A DER INTEGER of a big-endian magnitude.
inline Bytes derInteger(const Bytes &magnitude)
{
    Bytes value = magnitude;
    // DER integers are signed, so a magnitude with its top bit set needs a zero byte in front: 80
    // becomes 02 02 00 80. An empty magnitude is encoded as zero, 02 01 00.
    if (value.empty() || (value[0] & 0x80)) value.insert(value.begin(), 0x00);
    Bytes out{0x02};
    const std::size_t n = value.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        // Lengths from 128 take the long form, 81 with one length byte or 82 with two. A 256-byte
        // magnitude with its top bit set grows to 257 bytes and starts 02 82 01 01 00. Values must
        // stay below 65536 bytes, as no longer form is written.
        out.push_back(n < 0x100 ? 0x81 : 0x82);
        if (n >= 0x100) out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

// TokenInfo members naming X9.42 parameters (p, g, q) of DH-based secure
// messaging under parameter reference `group`.
inline nlohmann::json dhTokenInfo(const Bytes &p, const Bytes &q, const Bytes &g, int group)
{
    // The sequence holds p, g, q, whereas the arguments come as p, q, g; swapping the two would
    // still encode without an error.
    Bytes body = cat({derInteger(p), derInteger(g), derInteger(q)});
    // The length is written in the two-byte long form whatever the size, which is DER's shortest
    // form for bodies of 256 to 65535 bytes.
    Bytes sequence{0x30, 0x82, static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
    sequence.insert(sequence.end(), body.begin(), body.end());
    // The extra pair of braces makes each member an array holding one object. The same group
    // number goes into se and algRef, which ties the owner entry to the algorithm entry.
    return {{"seInfo", {{{"se", group}, {"owner", "1.3.6.1.4.1.32473.2.9.5.1.1"}}}},
            {"supportedAlgorithms",
             {{{"reference", 1}, {"algorithm", 49}, {"parameters", orvalis::test::toHex(sequence)},
               {"supportedOperations", nlohmann::json::array()}, {"algRef", group}}}}};
}

// An IAS-ECC card with the application DF 3F00 ADF1: a user PIN 01 with
// its unblocking PIN 02, one data object and, when given, a certificate;
// still in personalisation (not activated) when asked.
struct IasWithApplication {
    explicit IasWithApplication(const std::string &label = "Karta IAS", const Bytes &certificate = {},
                                nlohmann::json tokenInfoExtra = nlohmann::json::object(), bool personalising = false)
        : installed(personalising)
    {
        // The label argument replaces a label given in tokenInfoExtra, while a serial number given
        // there is kept.
        tokenInfoExtra["label"] = label;
        if (!tokenInfoExtra.contains("serialNumber")) tokenInfoExtra["serialNumber"] = "0a0b0c0d";
        model.addFile(0x3F00, 0x2F00, false, dirRecord("Aplikacja", "3f00adf1", "1.3.6.1.4.1.32473.2.7.4"));
        model.addFile(0x3F00, 0xADF1, true);
        // These paths must name the files added below: 4401 for the PIN objects and 4405 for the
        // data objects.
        Bytes odf = cat({odfRecord("authObjects", "3f00adf14401"), odfRecord("dataObjects", "3f00adf14405")});
        // The ODF entry, the certificate directory 4403 and the value file 4F02 are added
        // together, so without a certificate no record points to an absent file.
        if (!certificate.empty()) {
            odf = cat({odf, odfRecord("certificates", "3f00adf14403")});
            model.addFile(0xADF1, 0x4403, false, certificateObject("Certyfikat", "45", "3f00adf14f02"));
            model.addFile(0xADF1, 0x4F02, false, certificate);
        }
        model.addFile(0xADF1, 0x5031, false, odf);
        model.addFile(0xADF1, 0x5032, false, pkcs15test::tokenInfo(tokenInfoExtra));
        // The last two digits tie the objects together: the PIN's protecting authId 02 is the
        // PUK's own authId. The references 1 and 2 must match the setPin calls below.
        model.addFile(0xADF1, 0x4401, false, cat({pinObject("PIN", "01", 1, false, "02"), pinObject("PUK", "02", 2, true)}));
        model.addFile(0xADF1, 0x4405, false, dataObject("Notatka", "3f00adf14f01"));
        model.addFile(0xADF1, 0x4F01, false, dataContent);
        model.setPin(0x01, Bytes{'1', '2', '3', '4'}, 3, 0x02);
        model.setPin(0x02, Bytes{'8', '7', '6', '5', '4', '3', '2', '1'}, 3);
    }
    // The default initializer runs before the constructor body, so the content is ready when it is
    // stored in 4F01.
    Bytes dataContent{'z', 'a', 'w', 'a', 'r', 't', 'o', 's', 'c'};
    iastest::InstalledCard installed;
    // Refers into installed, which therefore has to be declared first, since members are
    // initialised in declaration order.
    orvalis::test::IasSdoCard &model = installed.model;
};

}  // namespace cardmodels

#include "libpkcs15/scpkcs15pathobjectinfo.h"
#include "libsmartcard/sc_card_classic.h"
#include "libsmartcard/sc_pincreation.h"
#include "libsmartcard/tests/classic_card_support.h"

namespace cardmodels {

// A ClassIC card with the application DF 3F00 5015 written through the
// driver over an in-process reader: user PIN 02 with its unblocking PIN 03
// and one data object; EF(DIR) names the card line's ClassIC profile.
struct ClassicWithApplication {
    explicit ClassicWithApplication(const std::string &label = "Karta ClassIC")
    {
        classictest::ClassicConnection connection(installed.model);
        SCCard_ClassIC *card = connection.card;
        // A constructor cannot use the ASSERT macros, so a missing card is reported with EXPECT
        // and construction ends early, leaving the model without its application.
        EXPECT_NE(card, nullptr);
        if (!card) return;
        classictest::authenticate(*card);
        // The PIN 1234 and its unblocking code are created by one command, so the record carries
        // the code 87654321, its reference 03 and its length 8.
        SCPinCreation record = scDefaultPinCreation();
        record.pin.maxLength = 8;
        record.unblockReference = 0x03;
        record.unblockValue = classictest::text("87654321");
        record.unblockValueLength = 8;
        record.unblock.maxLength = 8;
        EXPECT_EQ(card->CreatePin(0x02, &record, classictest::text("1234"), 4, 0), SC_OK);
        // The main file is selected first so that 5015 is created directly below it, where the
        // paths in the records expect it.
        EXPECT_EQ(card->SelectFileById(0x3F00, nullptr), SC_OK);
        EXPECT_EQ(card->CreateDirectory(0, 0x5015, nullptr, 0, 0, static_cast<int>(0x80000020), nullptr, nullptr),
                  SC_OK);
        static const SCCardProfile secAttrs;
        // Each call uses a writer of its own, so no path or template carries over from one file to
        // the next. A failed write names the file identifier in hex.
        const auto put = [&](const std::uint16_t *dir, int depth, std::uint16_t fid, const Bytes &content) {
            SCPkcs15PathObjectInfo writer(card);
            EXPECT_TRUE(writer.SetAppPath(dir, depth));
            EXPECT_NE(writer.SetCreationTemplate(0, 0x0011, &secAttrs), nullptr);
            writer.SetPath(SCPath(&fid, 1), 0, 0);
            EXPECT_EQ(writer.WriteFile(content.data(), static_cast<std::uint32_t>(content.size()), nullptr), SC_OK)
                << std::hex << fid;
        };
        const std::uint16_t mf[] = {0x3F00};
        const std::uint16_t app[] = {0x3F00, 0x5015};
        put(mf, 1, 0x2F00, dirRecord("Aplikacja", "3f005015", "1.3.6.1.4.1.32473.2.7.3.1"));
        put(app, 2, 0x5031, cat({odfRecord("authObjects", "3f0050154401"), odfRecord("dataObjects", "3f0050154405")}));
        put(app, 2, 0x5032, pkcs15test::tokenInfo({{"label", label}, {"serialNumber", "01020304"}}));
        // Here the user PIN's authId 01 and its card reference 2 differ, unlike in the IAS-ECC
        // model. The authId links records to each other; the reference must match the PIN created
        // above.
        put(app, 2, 0x4401, cat({pinObject("PIN", "01", 2, false, "03"), pinObject("PUK", "03", 3, true)}));
        put(app, 2, 0x4405, dataObject("Notatka", "3f0050154f01"));
        put(app, 2, 0x4F01, Bytes{'d', 'a', 'n', 'e'});
    }
    classictest::InstalledCard installed;
    orvalis::test::ClassicCard &model = installed.model;
};

}  // namespace cardmodels
