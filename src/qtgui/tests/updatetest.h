#pragma once

// Shared by the update-check tests: the GUI context's settings pointed at a
// python3 stub of the update service, and waiting for Qt events.

#include <functional>
#include <memory>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/remote/tests/rest_stub.h"
#include "testsupport/qt/qttestapp.h"

inline const char kUpdateDoc[] = "/update/check";

inline void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

class UpdateService : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        registry = std::make_unique<SignerRegistry>();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        stub = std::make_unique<resttest::RestStub>(true);
        GuiConfig &config = *guiCtx().guiConfig;
        config.GuiUpdateHost = QStringLiteral("127.0.0.1:%1").arg(stub->port());
        config.GuiUpdateDoc = QString::fromLatin1(kUpdateDoc);
        config.GuiCheckUpdate = false;
    }
    void TearDown() override
    {
        stub.reset();
        guiCtx().guiConfig.reset();
        registry.reset();
    }
    // The update document's answer.
    void answer(int status, const std::string &body, const std::map<std::string, std::string> &headers)
    {
        stub->route(kUpdateDoc, status, body, headers);
    }

    std::unique_ptr<SignerRegistry> registry;
    std::unique_ptr<resttest::RestStub> stub;
};
