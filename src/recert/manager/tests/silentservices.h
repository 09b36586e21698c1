#pragma once

// Both renewal services of both kinds at a loopback port that accepts and
// never answers, with a network time-out of one second, for the life of the
// object. A connector set up before keeps its addresses until its next init.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>

#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "testsupport/silent_listener.h"

namespace recerttest {

class SilentServices {
public:
    SilentServices() {
        GuiConfig &config = *guiCtx().guiConfig;
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(silent_.port());
        config.GuiRecertificationHost = base + QStringLiteral("/ws/recert");
        config.GuiRecertificationHostCertificateService = base + QStringLiteral("/ws/certificate");
        config.GuiRecertificationHostNonQual = config.GuiRecertificationHost;
        config.GuiRecertificationHostNonQualCertificateService = config.GuiRecertificationHostCertificateService;
        EXPECT_TRUE(guiCtx().initOrvTls());
        saved_ = guiCtx().tlsCtx->netManager.timeoutMs;
        guiCtx().tlsCtx->netManager.timeoutMs = 1000;
    }
    ~SilentServices() { guiCtx().tlsCtx->netManager.timeoutMs = saved_; }
    SilentServices(const SilentServices &) = delete;
    SilentServices &operator=(const SilentServices &) = delete;

private:
    orvalis::test::SilentListener silent_;
    std::int32_t saved_ = 0;
};

}  // namespace recerttest
