#pragma once

// One renewal stub (plain HTTP, python3) on loopback for the whole test
// program, the signing program's GUI context on a private registry with its
// renewal addresses pointing at it, and the answers of one run scripted in
// the stub's folder.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/recert/services/recertserviceconfig.h"
#include "src/recert/services/tests/recert_stub.h"
#include "testsupport/peer_process.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace recerttest {

class RecertStubRun {
public:
    // Empty when the stub and the GUI context are up. The first call of the
    // program decides the signing profile: a key file, or a card profile
    // over `pkcs11Libraries` (";" between them).
    static const std::string &start(const std::string &pkcs11Libraries = std::string()) {
        // Destroyed at exit, which stops the stub.
        static std::unique_ptr<RecertStubRun> run(new RecertStubRun(pkcs11Libraries));
        instance_ = run.get();
        return run->skip_;
    }
    static RecertStubRun &get() { return *instance_; }

    // Both services of both kinds at the stub's `path` ("/ws/recert"; a
    // last segment of ANSWERS picks that answer for every call).
    void hosts(const std::string &recertPath = "/ws/recert", const std::string &certificatePath = "/ws/certificate") {
        const QString base = QString::fromStdString("http://127.0.0.1:" + std::to_string(port_));
        GuiConfig &config = *guiCtx().guiConfig;
        config.GuiRecertificationHost = base + QString::fromStdString(recertPath);
        config.GuiRecertificationHostCertificateService = base + QString::fromStdString(certificatePath);
        config.GuiRecertificationHostNonQual = config.GuiRecertificationHost;
        config.GuiRecertificationHostNonQualCertificateService = config.GuiRecertificationHostCertificateService;
    }
    // A closed loopback port for both services.
    void hostsDown() {
        GuiConfig &config = *guiCtx().guiConfig;
        config.GuiRecertificationHost = QStringLiteral("http://127.0.0.1:9/ws/recert");
        config.GuiRecertificationHostCertificateService = QStringLiteral("http://127.0.0.1:9/ws/certificate");
        config.GuiRecertificationHostNonQual = config.GuiRecertificationHost;
        config.GuiRecertificationHostNonQualCertificateService = config.GuiRecertificationHostCertificateService;
    }
    // Every call of `operation` answers `text` (see recert_stub.h).
    void answer(const std::string &operation, const std::string &text) {
        std::ofstream(answers() / operation) << text;
    }
    // The next calls of `operation` answer these, in order, before the standing answer.
    void answerOnce(const std::string &operation, const std::vector<std::string> &texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            char name[16];
            std::snprintf(name, sizeof name, ".%04zu", i);
            std::ofstream(answers() / (operation + name)) << texts[i];
        }
    }
    // Forgets every scripted answer and recorded request.
    void clear() {
        std::filesystem::remove_all(answers());
        for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().extension() == ".xml") std::filesystem::remove(entry.path());
    }
    // The last request of `operation` as sent; empty when none came.
    std::string sent(const std::string &operation) const {
        std::ifstream in(dir_.file(operation + ".xml"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string stubErrors() const { return stub_ ? stub_->err() : std::string(); }
    SignerRegistry &registry() { return registry_; }
    const orvalis::test::TempDir &folder() const { return dir_; }

private:
    explicit RecertStubRun(const std::string &pkcs11Libraries) {
        EnsureTestApplication();
        registry_.settings("Karta", false);
        if (pkcs11Libraries.empty())
            registry_.profile("Karta");
        else
            registry_.cardProfile("Karta", pkcs11Libraries);
        std::ofstream(dir_.file("stub.py")) << recertStubScript();
        try {
            stub_ = orvalis::test::PeerProcess::onFreePort(
                [this](int port) {
                    return std::vector<std::string>{"/usr/bin/python3", dir_.file("stub.py").string(),
                                                    std::to_string(port),
                                                    RecertService::RecertServiceConfig().targetNamespace(),
                                                    dir_.path().string()};
                },
                port_);
        } catch (const std::exception &e) {
            skip_ = std::string("the python3 stub did not start: ") + e.what();
            return;
        }
        ModalAnswerer answerer;
        if (!guiCtx().initEngine()) skip_ = "the GUI context did not start: " + answerer.texts();
        hosts();
    }
    std::filesystem::path answers() const {
        const std::filesystem::path path = dir_.path() / "answers";
        std::filesystem::create_directories(path);
        return path;
    }

    SignerRegistry registry_;
    orvalis::test::TempDir dir_;
    std::unique_ptr<orvalis::test::PeerProcess> stub_;
    int port_ = 0;
    std::string skip_;
    static inline RecertStubRun *instance_ = nullptr;
};

}  // namespace recerttest
