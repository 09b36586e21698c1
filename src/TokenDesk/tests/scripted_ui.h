#pragma once

// Scripted answers for the request and key generation models' prompts, and a
// test fixture over a scratch registry.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <vector>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/requestui.h"
#include "testsupport/tempdir.h"

namespace desktest {

// Message boxes answer from a queue (IDOK when empty); the text and password
// prompts and the key file choice take the queued values (Cancel when none
// is left).
struct ScriptedUi : RequestDialogUi {
    std::vector<CString> messages;
    std::deque<int> answers;
    std::deque<CString> texts;
    std::deque<CString> passwords;
    std::deque<CString> keyFiles;
    std::vector<int> focused;
    int Message(const CString &text, const CString &, unsigned) override {
        messages.push_back(text);
        if (answers.empty()) return IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskText(const CString &, const CString &, CString &value) override { return Take(texts, value); }
    bool AskPassword(const CString &, const CString &, CString &value) override { return Take(passwords, value); }
    bool AskKeyUsage(std::uint32_t &, const CString &) override { return false; }
    bool ChooseKeyFile(CString &path) override { return Take(keyFiles, path); }
    void Focus(int id) override { focused.push_back(id); }

private:
    static bool Take(std::deque<CString> &queue, CString &value) {
        if (queue.empty()) return false;
        value = queue.front();
        queue.pop_front();
        return true;
    }
};

// The per-user settings in a registry of the test's own.
class ScratchRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1); }
    orvalis::test::TempDir root;
};

}  // namespace desktest
