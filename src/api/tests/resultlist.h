#pragma once

// The result list an unprotect or verification call hands back, read
// through the public accessors and released with the test.

#include <gtest/gtest.h>

#include <utility>

#include "src/base/api/orvapi.h"
#include "src/engine/siginfo.h"

struct ResultList {
    ResultList() = default;
    ResultList(const ResultList &) = delete;
    ResultList &operator=(const ResultList &) = delete;
    ~ResultList() {
        if (info) orvDeleteObject(info);
    }
    int count() {
        int n = -1;
        EXPECT_EQ(orvGetMessageSignatureCount(info, &n), 0);
        return n;
    }
    int status() {
        int s = -1;
        EXPECT_EQ(orvMsgStatus(info, &s), 0);
        return s;
    }
    int type() {
        int t = -1;
        EXPECT_EQ(orvMsgType(info, &t), 0);
        return t;
    }
    // Status and reason of record `index`.
    std::pair<int, int> verdict(int index) {
        SigInfo *record = nullptr;
        EXPECT_EQ(orvGetMessageSignature(info, index, &record), 0);
        int status = -1, qualification = -1, reason = -1;
        if (record) {
            EXPECT_EQ(orvSignatureStatus(record, &status, &qualification, &reason), 0);
        }
        return {status, reason};
    }
    MsgInfo *info = nullptr;
};
