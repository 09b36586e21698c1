// Work given up on moves nothing into place once its gate is shut, and its
// clean-up removes only the files it made, by identity, never another
// writer's file of the same name.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "src/base/filereplace.h"
#include "src/base/publishgate.h"
#include "src/base/safefile.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;
using orvalis::test::namesIn;

namespace {

void writeFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Another writer's file put at `path` in one step, as a later run's output lands.
void replaceByOtherWriter(const std::filesystem::path &path, const std::string &bytes) {
    const std::filesystem::path other = path.string() + ".other";
    writeFile(other, bytes);
    std::filesystem::rename(other, path);
}

bool writeSafeFile(const std::string &path, const std::string &bytes) {
    SafeFile out;
    out.removalMode = SafeFile::kDelete;
    const auto size = std::int32_t(bytes.size());
    return out.open(path.c_str(), "wb") && out.write(bytes.data(), 1, size) == size && out.commit();
}

}  // namespace

// Without a gate, and through an open one, files are moved into place; a
// shut gate refuses the engine's commit and the GUI's move alike, leaving
// the target as it stood and no copy beside it.
TEST(PublishGate, AShutGateMovesNothingIntoPlace) {
    TempDir folder;
    const std::string target = folder.file("doc.txt.xades").string();
    ASSERT_TRUE(writeSafeFile(folder.file("plain.sig").string(), "bez bramki"));
    PublishGate gate;
    const PublishGate::Installed installed(gate);
    ASSERT_TRUE(writeSafeFile(target, "otwarta"));
    EXPECT_EQ(readFile(target), "otwarta");

    EXPECT_TRUE(gate.shutIf([] { return true; }));
    // The work's own output went with the shut; a later writer's takes its place.
    EXPECT_FALSE(std::filesystem::exists(target));
    replaceByOtherWriter(target, "drugie");
    EXPECT_FALSE(writeSafeFile(target, "za późno"));
    const std::string intermediate = folder.file("doc.txt.rpr").string();
    writeFile(intermediate, "pośredni");
    errno = 0;
    EXPECT_FALSE(moveFileReplacing(intermediate, target));
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(readFile(target), "drugie");
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"plain.sig", "doc.txt.xades", "doc.txt.rpr"}));
}

// A gate the owner decides not to shut (the work had claimed its end) lets
// the work go on moving its files.
TEST(PublishGate, AGateLeftOpenKeepsTheWorkAndItsFiles) {
    TempDir folder;
    PublishGate gate;
    const PublishGate::Installed installed(gate);
    const std::string target = folder.file("a.sig").string();
    ASSERT_TRUE(writeSafeFile(target, "jeden"));
    EXPECT_FALSE(gate.shutIf([] { return false; }));
    ASSERT_TRUE(writeSafeFile(target, "dwa"));
    EXPECT_EQ(readFile(target), "dwa");
}

// The clean-up takes the files the work made that are still the same
// files: its temporary being written and the intermediate it moved into
// place. A name another writer took over since, and a file the work moved
// over someone else's, stay.
TEST(PublishGate, TheWorkRemovesOnlyTheFilesItMade) {
    TempDir folder;
    PublishGate gate;
    SafeFile writing;
    {
        const PublishGate::Installed installed(gate);
        ASSERT_TRUE(writeSafeFile(folder.file("a.rpr").string(), "pośredni"));
        ASSERT_TRUE(writeSafeFile(folder.file("b.rpr").string(), "pośredni"));
        writeFile(folder.file("c.xades"), "użytkownika");
        ASSERT_TRUE(writeSafeFile(folder.file("c.xades").string(), "nowy"));
        writing.removalMode = SafeFile::kDelete;
        ASSERT_TRUE(writing.open(folder.file("d.sig").string().c_str(), "wb"));
    }
    replaceByOtherWriter(folder.file("b.rpr"), "drugiego przebiegu");
    const std::set<std::string> before = namesIn(folder.path());
    ASSERT_EQ(before.size(), 4u);
    const std::string temporary = *before.rbegin();
    ASSERT_EQ(temporary.rfind("d.sig.tmp", 0), 0u) << temporary;
    EXPECT_TRUE(gate.shutIf([] { return true; }));
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"b.rpr", "c.xades"}));
    EXPECT_EQ(readFile(folder.file("b.rpr")), "drugiego przebiegu");
    EXPECT_EQ(readFile(folder.file("c.xades")), "nowy");

    // The writer, ending later, finds its temporary gone, moves nothing and
    // removes nothing: a file put at that name since stays.
    writeFile(folder.file(temporary), "cudzy");
    const PublishGate::Installed installed(gate);
    EXPECT_FALSE(writing.commit());
    EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"b.rpr", "c.xades", temporary}));
}

// removePublishedFile under a gate removes the work's own file, never the
// same name holding another writer's file; without a gate it removes the name.
TEST(PublishGate, RemovingAPublishedFileChecksItIsTheWorksOwn) {
    TempDir folder;
    const std::string path = folder.file("a.rpr.001").string();
    {
        PublishGate gate;
        const PublishGate::Installed installed(gate);
        ASSERT_TRUE(writeSafeFile(path, "własny"));
        EXPECT_TRUE(removePublishedFile(path));
        EXPECT_FALSE(std::filesystem::exists(path));
        ASSERT_TRUE(writeSafeFile(path, "własny"));
        replaceByOtherWriter(path, "cudzy");
        EXPECT_FALSE(removePublishedFile(path));
        EXPECT_EQ(readFile(path), "cudzy");
    }
    EXPECT_TRUE(removePublishedFile(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A worker moving file after file while the owner shuts its gate: every
// move that succeeded was taken back by the shut, and none lands after it.
TEST(PublishGate, NoMoveLandsAfterTheShutWasAnswered) {
    TempDir folder;
    PublishGate gate;
    std::atomic_bool shut{false};
    std::atomic_int moved{0};
    int refusedAfterShut = 0;
    int movedAfterShut = 0;
    std::thread worker([&] {
        const PublishGate::Installed installed(gate);
        for (int i = 0; refusedAfterShut < 50; ++i) {
            const bool shutBefore = shut;
            const bool done = writeSafeFile(folder.file("out" + std::to_string(i)).string(), "x");
            if (done) ++moved;
            if (shutBefore) ++(done ? movedAfterShut : refusedAfterShut);
        }
    });
    while (moved < 20) std::this_thread::yield();
    ASSERT_TRUE(gate.shutIf([] { return true; }));
    shut = true;
    // A temporary created just before the shut may still stand; no output does.
    std::set<std::string> outputsAtShut;
    for (const std::string &name : namesIn(folder.path()))
        if (name.find(".tmp") == std::string::npos) outputsAtShut.insert(name);
    worker.join();
    EXPECT_EQ(movedAfterShut, 0);
    EXPECT_EQ(outputsAtShut, std::set<std::string>{});
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{});
}
