/*
 * Runs the background downloads end to end: a local HTTP server offers a CRL, a scripted peer
 * offers a certificate, and the download threads of an initialised context save both as files in
 * cache folders under the database. A second authentication then moves those files into the CRL
 * and certificate stores. The database directory links the stages, so it is created before the
 * context. The local certificate has to be stored before the threads start, because its subject is
 * what the certificate server is asked about.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "libasn/asnbool.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/stores/crldb.h"
#include "src/stores/dbmanager.h"
#include "src/stores/localcrtdb.h"
#include "src/engine/net_threads.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/dn_fixture.h"
#include "src/engine/tests/pelagor_server.h"
#include "src/netclients/pelagorframe.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace {

using namespace std::chrono_literals;
using pelagor_test::Bytes;
using pelagor_test::Peer;

// Polls `done` for at most fifteen seconds.
template <class Condition>
bool eventually(Condition done) {
    for (int i = 0; i < 1500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    // Asks once more after the loop, so a condition that turns true during the last sleep still
    // counts. `done` runs repeatedly and must therefore bear being called again.
    return done();
}

bool hasFileEndingWith(const std::filesystem::path &folder, const std::string &ending) {
    // directory_iterator throws on a folder that does not exist, so a missing folder is answered
    // first, as one without such a file.
    if (!std::filesystem::is_directory(folder)) return false;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The length test keeps the subtraction from wrapping: for the name "a" and the ending
        // ".crt", 1 - 4 would become a huge position and compare would throw.
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return true;
    }
    return false;
}

// A certificate server that answers every query with `answer`.
pelagor_test::Server::Script answering(const Bytes &answer) {
    // `answer` is captured by value because the script runs after this function has returned, when
    // the caller's reference may be gone.
    return [answer](Peer &peer) {
        Bytes body;
        if (!peer.readMessage(body)) return;
        SignedCertificate certificate;
        certificate.readFrom(answer, 0);
        const auto send = [&](int type, ASNobject &payload) {
            ASNPelagorRequestFrame frame;
            frame.build(type, payload);
            Bytes out;
            frame.encode(out);
            peer.sendMessage(out);
        };
        // The certificate goes first; the end frame with its null payload then tells the client
        // that no more follow.
        send(kFrameCertificate, certificate);
        ASNnull none;
        send(kFrameEndOfCertificates, none);
        peer.readMessage(body);
        peer.waitClosed();
    };
}

TEST(BackgroundDownloads, WhatTheThreadsFetchReachesTheStores) {
    orvalis::test::TempDir root;
    ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    const std::filesystem::path db = root.file("db");
    {
        DbConfig config;
        config.setParam("dbtype", "orvalis");
        config.setParam("db", db.string());
        DbManager manager(config);
        ASSERT_EQ(manager.createDb(), 1);
    }

    // The CRL server: a CA's CRL over HTTP.
    crlpeers::CaWithCrl ca("/C=PL/O=Test/CN=CA Pobierania", "C=PL,O=Test,CN=CA Pobierania");
    orvalis::test::TempDir served;
    orvalis::test::writeFile(served.file("ca.crl"), ca.crlDer);
    int httpPort = 0;
    const auto http = crlpeers::httpServer(served.path(), httpPort);

    // The certificate server knows a second certificate of the subject of a local one.
    orvalis::test::TempDir localDir, newDir;
    // Both certificates carry one subject but serials 1 and 2, so a search by subject finds the
    // pair while the store keeps them as two entries.
    const auto local = dnfixture::makeCertificate(localDir, "/C=PL/O=Test/CN=Osoba", {"-set_serial", "1"});
    const auto fresh = dnfixture::makeCertificate(newDir, "/C=PL/O=Test/CN=Osoba", {"-set_serial", "2"});
    pelagor_test::Server certificates(answering(fresh.der));

    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
    profile->dbConfig->setParam("dbtype", "orvalis");
    profile->dbConfig->setParam("db", db.string());
    const std::string crlUrl = crlpeers::localUrl(httpPort, "/ca.crl");
    const std::string crtUrl = "dc://127.0.0.1:" + std::to_string(certificates.port());
    profile->addSrv(crlpeers::serverEntry("crl", crlUrl, SRV_CRL, ca.dnText, 3600));
    profile->addSrv(crlpeers::serverEntry("crt", crtUrl, SRV_CRT, "C=PL,O=Test,CN=Katalog", 18000));
    ORVctx *ctx = nullptr;
    ASSERT_EQ(orvInitEx(&ctx, profile.release()), ORV_OK);
    {
        SignedCertificate certificate;
        ASSERT_TRUE(dnfixture::readCertificate(local.der, certificate));
        // Without a local certificate there is no subject to query, and the certificate folder
        // would stay without a .crt file.
        ASSERT_EQ(ctx->certManager.insertCertificate(certificate), 0);
    }

    // The option comes before the authentication, which is the call that starts the threads.
    ASSERT_EQ(orvSetOption(ctx, ORVOPT_BACKGROUND_DOWNLOADS, 1), ORV_OK);
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    const std::filesystem::path crlFolder = downloadCacheDirectory(db.string(), kDownloadCrls, crlUrl);
    const std::filesystem::path crtFolder = downloadCacheDirectory(db.string(), kDownloadCertificates, crtUrl);
    // Once the time file exists, the CRL is expected without further polling, so the thread has to
    // write the CRL before the time.
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(crlFolder / "ostatni_crl_czas.txt"); }));
    EXPECT_TRUE(std::filesystem::exists(crlFolder / "ostatni.crl"));
    ASSERT_TRUE(eventually([&] {
        return std::filesystem::exists(crtFolder / "certyfikaty_czas0.txt") ||
               std::filesystem::exists(crtFolder / "certyfikaty_czas1.txt");
    }));
    // The first record of the data file follows its 48-byte header.
    EXPECT_TRUE(std::filesystem::exists(crtFolder / "0x00000030_1.crt"));
    // The first pass started at time 0, so its progress counts for no restart; the record is noted all the same.
    std::string progress;
    for (const char *name : {"certyfikaty_czas0.txt", "certyfikaty_czas1.txt"}) {
        if (!std::filesystem::exists(crtFolder / name)) continue;
        const auto bytes = orvalis::test::readFileBytes(crtFolder / name);
        progress.assign(bytes.begin(), bytes.end());
    }
    EXPECT_NE(progress.find("\r\n0x00000030"), std::string::npos) << progress;
    // A running thread could put new files into the folders during the import. The stop lasts for
    // the rest of the process, so the authentication below imports without starting threads again.
    stopBackgroundDownloads();

    // The next authentication imports the cache folders into the stores.
    ASSERT_EQ(orvAuthenticateEx(ctx, 0), ORV_OK);
    EXPECT_FALSE(std::filesystem::exists(crlFolder / "ostatni.crl"));
    EXPECT_FALSE(hasFileEndingWith(crtFolder, ".crt"));
    std::list<std::unique_ptr<SignedCertRevList>> crls;
    ASSERT_EQ(ctx->revManager.crlDatabase()->loadCrlsOfIssuer(ca.crl.tbsCertList.issuer, crls), 0);
    ASSERT_EQ(crls.size(), 1u);
    EXPECT_TRUE(RevocationManager::sameItem(*crls.front(), ca.crl));
    SignedCertificate freshCertificate;
    ASSERT_TRUE(dnfixture::readCertificate(fresh.der, freshCertificate));
    ASNsequenceList<SignedCertificate> stored;
    EXPECT_EQ(ctx->certManager.databaseStore.findBySubject(stored, nullptr, freshCertificate.tbsCertificate.subject,
                                                           false),
              1);
    EXPECT_EQ(stored.GetCount(), 2) << "the local certificate and the downloaded one";
    EXPECT_EQ(orvDeinit(ctx), ORV_OK);
}

}  // namespace
