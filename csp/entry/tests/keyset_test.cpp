// Key containers created and deleted through CPAcquireContext, over
// softhsm2 tokens of their own and through the fault shim; no display, so
// every dialog takes its failed path.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

#include "csp/entry/cspapp.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspnames.h"
#include "csp/entry/tests/keyset_fixture.h"
#include "src/TokenDesk/cspdataobj.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/no_window_environment.h"
#include "testsupport/run_command.h"

namespace {

using namespace orvalis::platform;
using namespace keysettest;

// The acquisition flags of new and deleted key sets, one step after the
// other on the token "pool", the card's list read back after each step.
TEST_F(KeysetTest, NewAndDeletedKeySetsStepByStep) {
    cachePin("pool");
    const Names before = onCard("pool");
    ASSERT_EQ(before.size(), 1u);  // the container of key P
    const std::string keyP = *before.begin();
    const std::string a = inReader("pool", "Kontener A");
    const std::string b = inReader("pool", "kontener B");
    const Names p = {keyP}, pA = {keyP, "Kontener A"}, pAB = {keyP, "Kontener A", "kontener B"},
                pB = {keyP, "kontener B"};
    struct Step {
        DWORD flags;
        std::string container;
        DWORD error;  // 0: success
        Names after;  // the card's containers after the step
        bool dataObject;  // whether the card holds the data object after it
        const char *trace;
    } steps[] = {
        {CRYPT_NEWKEYSET | CRYPT_SILENT, a, 0, pA, true, "Kontener A, SILENT\n"},
        {CRYPT_NEWKEYSET | CRYPT_SILENT, a, NTE_EXISTS, pA, true, "createContainer() failed, lastError: 2148073487"},
        {CRYPT_NEWKEYSET | CRYPT_SILENT, b, 0, pAB, true, nullptr},
        {CRYPT_NEWKEYSET | CRYPT_VERIFYCONTEXT, a, NTE_BAD_FLAGS, pAB, true, "invalid flag combination"},
        {CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET, a, NTE_BAD_FLAGS, pAB, true, "invalid flag combination"},
        {0, "Kontener A", 0, pAB, true, nullptr},
        {CRYPT_DELETEKEYSET | CRYPT_SILENT, a, 0, pB, true, "Kontener A successfully deleted\n"},
        {CRYPT_DELETEKEYSET | CRYPT_SILENT, a, NTE_BAD_KEYSET, pB, true, "readContainer() failed"},
        {0, "Kontener A", NTE_BAD_KEYSET, pB, true, nullptr},
        {CRYPT_NEWKEYSET | CRYPT_SILENT, "\\\\.\\no such reader\\x", SCARD_E_NO_SMARTCARD, pB, true,
         "SCARD_E_NO_SMARTCARD: no reader no such reader"},
        // Without a reader several cards qualify: nobody to ask on a silent
        // context, nor without a display, which answers as a silent context.
        {CRYPT_NEWKEYSET | CRYPT_SILENT, "x", NTE_SILENT_CONTEXT, pB, true, "several cards"},
        {CRYPT_NEWKEYSET, "x", NTE_SILENT_CONTEXT, pB, true,
         "several cards to choose from, no window for the card selection (no display for the dialogs)"},
        // The card's default container, registered when the first new one
        // came, keeps the data object.
        {CRYPT_DELETEKEYSET | CRYPT_SILENT, b, 0, p, true, nullptr},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(csp::acquireFlagsText(s.flags) + " " + s.container);
        std::filesystem::remove(trace());
        HCRYPTPROV prov = 77;
        SetLastError(0);
        const BOOL ok = acquire(&prov, s.container.c_str(), s.flags, nullptr);
        EXPECT_EQ(ok, s.error == 0) << std::hex << GetLastError() << traceText();
        if (s.error != 0) {
            EXPECT_EQ(GetLastError(), s.error) << std::hex << GetLastError();
        }
        // A deletion keeps no context; a failure none either.
        const bool keeps = ok && !(s.flags & CRYPT_DELETEKEYSET);
        EXPECT_EQ(prov != 0, keeps);
        if (keeps) {
            EXPECT_TRUE(release(prov, 0));
        }
        if (s.trace != nullptr) {
            EXPECT_NE(traceText().find(s.trace), std::string::npos) << traceText();
        }
        EXPECT_EQ(onCard("pool"), s.after);
        // The data object as pkcs11-tool sees it, one at most (a read-only
        // value is replaced by a new object).
        const std::string data = orvalis::test::runChecked({"pkcs11-tool", "--module", csptest::kSoftHsm,
                                                            "--token-label", "pool", "--list-objects", "--type", "data"});
        std::size_t objects = 0;
        for (auto at = data.find("'KALVEX CSP 1.1 data'"); at != std::string::npos;
             at = data.find("'KALVEX CSP 1.1 data'", at + 1))
            ++objects;
        EXPECT_EQ(objects, s.dataObject ? 1u : 0u) << data;
    }
    removeDataObject("pool");
}

TEST_F(KeysetTest, EmptyNameGetsARandomName) {
    cachePin("pool");
    std::set<std::string> made;
    for (int i = 0; i < 2; ++i) {
        HCRYPTPROV prov = 0;
        ASSERT_TRUE(acquire(&prov, inReader("pool", "").c_str(), CRYPT_NEWKEYSET | CRYPT_SILENT, nullptr))
            << std::hex << GetLastError() << traceText();
        const std::string name = containerOf(prov);
        EXPECT_TRUE(std::regex_match(name, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
            << name;
        EXPECT_NE(traceText().find("container " + name + " created"), std::string::npos) << traceText();
        made.insert(name);
        EXPECT_TRUE(release(prov, 0));
        EXPECT_EQ(onCard("pool").count(name), 1u);
    }
    EXPECT_EQ(made.size(), 2u);
    for (const std::string &name : made) {
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(acquire(&prov, inReader("pool", name).c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr));
    }
    for (const std::string &name : made) EXPECT_EQ(onCard("pool").count(name), 0u);
    removeDataObject("pool");
}

TEST_F(KeysetTest, DeletionTakesKeysAndCertificatesButAsksForTheDefaultContainer) {
    cachePin("keyset");
    const auto names = cardList("keyset");
    ASSERT_EQ(names.size(), 2u);  // from the certificates S and X; the first is the card's default
    const std::multiset<std::string> all = {"5a", "5b"};
    ASSERT_EQ(objectIds("keyset", "privkey"), all);
    ASSERT_EQ(objectIds("keyset", "cert"), all);

    // Not the default: its key pair and certificate go, the other stays.
    HCRYPTPROV prov = 77;
    ASSERT_TRUE(acquire(&prov, names[1].c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr))
        << std::hex << GetLastError() << traceText();
    EXPECT_EQ(prov, 0u);
    const auto left = objectIds("keyset", "privkey");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(objectIds("keyset", "pubkey"), left);
    EXPECT_EQ(objectIds("keyset", "cert"), left);
    EXPECT_EQ(cardList("keyset"), std::vector<std::string>{names[0]});

    // The default container: neither a silent context nor a process in
    // which no window can be shown can ask (among them processes whose Qt
    // platform, named or not, has no server behind it: Qt would end them),
    // and both say so; nothing is deleted.
    using orvalis::test::NoWindowEnvironment;
    std::vector<std::tuple<DWORD, const char *, NoWindowEnvironment::Kind>> refusals = {
        {CRYPT_DELETEKEYSET | CRYPT_SILENT, "silent context", NoWindowEnvironment::NoDisplay}};
    for (const NoWindowEnvironment::Kind kind : NoWindowEnvironment::kKinds)
        refusals.emplace_back(CRYPT_DELETEKEYSET, "no display", kind);
    for (const auto &[flags, why, kind] : refusals) {
        SCOPED_TRACE(NoWindowEnvironment::name(kind));
        const NoWindowEnvironment environment(kind);
        std::filesystem::remove(trace());
        EXPECT_FALSE(acquire(&prov, names[0].c_str(), flags, nullptr));
        EXPECT_EQ(GetLastError(), NTE_SILENT_CONTEXT) << std::hex << GetLastError();
        EXPECT_NE(traceText().find("keys of the default container " + names[0] + " kept, nobody to ask (" + why),
                  std::string::npos)
            << traceText();
        EXPECT_EQ(prov, 0u);
        EXPECT_EQ(objectIds("keyset", "privkey"), left);
        EXPECT_EQ(objectIds("keyset", "cert"), left);
        EXPECT_EQ(cardList("keyset"), std::vector<std::string>{names[0]});
    }
}

// A container known only from the token's objects joins the card's list
// when it is saved.
TEST_F(KeysetTest, SavedTokenContainerIsRegistered) {
    removeDataObject("pool");
    const std::string name = cardList("pool").at(0);
    csp::refreshLogSettings();
    csp::CSPcontext context(CRYPT_SILENT, name.c_str());
    ASSERT_TRUE(csp::CSPcontext::initLibrary(false)) << std::hex << GetLastError();
    ASSERT_TRUE(context.readContainer()) << std::hex << GetLastError();
    EXPECT_EQ(context.getContainer().getOrigin() & csp::kOriginDataObject, 0u);
    ASSERT_TRUE(context.setPin(csptest::kPin.c_str()));
    ASSERT_TRUE(context.saveContainer(false)) << std::hex << GetLastError();
    context.logOut();

    {
        csp::PKCS11Device device;
        const int i = openToken(device, "pool");
        ASSERT_GE(i, 0);
        const auto slot = static_cast<std::uint32_t>(i);
        device.ensureSession(slot, true);
        CSPDataObj_v11 records;
        ASSERT_EQ(device.readKalvexCspDataObject_v11(slot, &records), csp::kP11Ok);
        ASSERT_EQ(records.GetContainerCount(), 1);
        csp::CspContainerInfoList list;
        ASSERT_EQ(device.readCspContainerList(slot, list), csp::kP11Ok);
        ASSERT_EQ(list.size(), 1u);  // the registered record and the key are one container
        EXPECT_STREQ(list.last()->getName(), name.c_str());
        EXPECT_NE(list.last()->getOrigin() & csp::kOriginDataObject, 0u);
    }
    removeDataObject("pool");
}

// A card whose key and certificate pkcs11-tool wrote: its default container
// (the certificate's) stays the default after a new container got a key,
// the new one goes silently, and the default one is not deleted silently.
TEST_F(KeysetTest, ANewContainerLeavesTheCardsDefaultWhereItWas) {
    cachePin("tool");
    const auto before = cardList("tool");
    ASSERT_EQ(before.size(), 1u);
    const std::string theDefault = before[0];
    const auto keys = objectIds("tool", "privkey"), certificates = objectIds("tool", "cert");
    auto genKey = entry<CPGenKeyFn>("CPGenKey");
    auto destroyKey = entry<CPDestroyKeyFn>("CPDestroyKey");
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(acquire(&prov, inReader("tool", "nowy").c_str(), CRYPT_NEWKEYSET | CRYPT_SILENT, nullptr))
        << std::hex << GetLastError() << traceText();
    HCRYPTKEY key = 0;
    ASSERT_TRUE(genKey(prov, AT_KEYEXCHANGE, 1024u << 16, &key)) << std::hex << GetLastError() << traceText();
    EXPECT_TRUE(destroyKey(prov, key));
    EXPECT_TRUE(release(prov, 0));
    EXPECT_EQ(objectIds("tool", "privkey").size(), keys.size() + 1);

    // The reader's default container, for the provider and as the card's list reads.
    ASSERT_TRUE(acquire(&prov, inReader("tool", "").c_str(), CRYPT_SILENT, nullptr)) << std::hex << GetLastError();
    EXPECT_EQ(containerOf(prov), theDefault);
    EXPECT_TRUE(release(prov, 0));
    {
        csp::PKCS11Device device;
        const int i = openToken(device, "tool");
        ASSERT_GE(i, 0);
        device.ensureSession(static_cast<std::uint32_t>(i), true);
        csp::CspContainerInfoList list;
        ASSERT_EQ(device.readCspContainerList(static_cast<std::uint32_t>(i), list), csp::kP11Ok);
        const csp::CspContainerInfo *found = list.findDefaultContainer(nullptr, -1);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(const_cast<csp::CspContainerInfo *>(found)->getName(), theDefault);
    }

    // The new container needs no question: a silent context deletes it.
    prov = 77;
    ASSERT_TRUE(acquire(&prov, inReader("tool", "nowy").c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr))
        << std::hex << GetLastError() << traceText();
    EXPECT_EQ(prov, 0u);
    EXPECT_EQ(objectIds("tool", "privkey"), keys);
    EXPECT_EQ(cardList("tool"), before);
    // The default one would need a yes.
    std::filesystem::remove(trace());
    EXPECT_FALSE(acquire(&prov, inReader("tool", "").c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr));
    EXPECT_EQ(GetLastError(), NTE_SILENT_CONTEXT) << std::hex << GetLastError() << traceText();
    EXPECT_EQ(objectIds("tool", "privkey"), keys);
    EXPECT_EQ(objectIds("tool", "cert"), certificates);
    removeDataObject("tool");
}

// The card's default flag on a record that is not the first (as the card
// manager writes it) stays on that record when the provider writes the list.
TEST_F(KeysetTest, AFlaggedDefaultKeepsItsFlagWhenTheListIsWritten) {
    cachePin("pool");
    {
        csp::PKCS11Device device;
        const int i = openToken(device, "pool");
        ASSERT_GE(i, 0);
        const auto slot = static_cast<std::uint32_t>(i);
        device.ensureSession(slot, true);
        ASSERT_EQ(device.login(slot, reinterpret_cast<const std::uint8_t *>(csptest::kPin.data()),
                               csptest::kPin.size(), false),
                  csp::kP11Ok);
        CSPDataObj_v11 records;
        for (const char *name : {"pierwszy", "domyslny"}) {
            CSPContainerObj_v11 *record = records.AddContainer();
            ASSERT_NE(record, nullptr);
            ASSERT_TRUE(record->SetNameBytes(reinterpret_cast<const std::uint8_t *>(name), std::strlen(name)));
            record->SetDefault(std::string(name) == "domyslny");
        }
        ASSERT_EQ(device.writeKalvexCspDataObject_v11(slot, records), csp::kP11Ok) << std::hex << device.getLastRv();
    }
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(acquire(&prov, inReader("pool", "").c_str(), CRYPT_SILENT, nullptr)) << std::hex << GetLastError();
    EXPECT_EQ(containerOf(prov), "domyslny");
    EXPECT_TRUE(release(prov, 0));
    ASSERT_TRUE(acquire(&prov, inReader("pool", "trzeci").c_str(), CRYPT_NEWKEYSET | CRYPT_SILENT, nullptr))
        << std::hex << GetLastError() << traceText();
    EXPECT_TRUE(release(prov, 0));
    ASSERT_TRUE(acquire(&prov, inReader("pool", "").c_str(), CRYPT_SILENT, nullptr)) << std::hex << GetLastError();
    EXPECT_EQ(containerOf(prov), "domyslny");
    EXPECT_TRUE(release(prov, 0));
    // Deleting another container keeps it as well.
    ASSERT_TRUE(acquire(&prov, inReader("pool", "pierwszy").c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr))
        << std::hex << GetLastError() << traceText();
    ASSERT_TRUE(acquire(&prov, inReader("pool", "").c_str(), CRYPT_SILENT, nullptr)) << std::hex << GetLastError();
    EXPECT_EQ(containerOf(prov), "domyslny");
    EXPECT_TRUE(release(prov, 0));
    removeDataObject("pool");
}

using KeysetShimTest = ShimModuleTest<KeysetTest>;

// The card refuses the new data object: the container is not created, and
// neither the card nor the provider's own list holds it.
TEST_F(KeysetShimTest, FailedWriteLeavesTheListAsTheCardHasIt) {
    cachePin("pool");
    const Names before = onCard("pool");
    const std::string name = inReader("pool", "Nowy");
    shim.set("create_object_rv", CKR_DEVICE_MEMORY);
    HCRYPTPROV prov = 77;
    EXPECT_FALSE(acquire(&prov, name.c_str(), CRYPT_NEWKEYSET | CRYPT_SILENT, nullptr));
    EXPECT_EQ(GetLastError(), 0x80090023u) << std::hex << GetLastError();
    EXPECT_NE(traceText().find("NTE_NO_PLACE_FOR_NEW_TOKEN: no room on the card for container Nowy"),
              std::string::npos);
    EXPECT_EQ(prov, 0u);
    EXPECT_EQ(onCard("pool"), before);
    // The provider's slot list (this process shares its device when the
    // libraries are shared).
    csp::PKCS11Device &device = csp::getPkcs11Device();
    if (device.getSlotCount() > 0) {
        bool found = false;
        for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
            std::uint32_t state = 0;
            const csp::CspContainerInfoList *list = device.getContainerList(i, &state);
            if (list == nullptr || list->empty()) continue;
            EXPECT_EQ(list->findContainer("Nowy"), nullptr);
            EXPECT_EQ(state, 1u);
            found = true;
        }
        EXPECT_TRUE(found);
    }
    // Once the card has room, the same name is new.
    shim.set("create_object_rv", 0);
    ASSERT_TRUE(acquire(&prov, name.c_str(), CRYPT_NEWKEYSET | CRYPT_SILENT, nullptr)) << std::hex << GetLastError();
    EXPECT_TRUE(release(prov, 0));
    EXPECT_EQ(onCard("pool").count("Nowy"), 1u);
    ASSERT_TRUE(acquire(&prov, name.c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr));
    EXPECT_EQ(onCard("pool"), before);
}

// No card in the reader named: nothing to wait with, silent or not.
TEST_F(KeysetShimTest, NoCardAndNoDialogToWaitForOne) {
    cachePin("pool");
    shim.set("slot_no_token", 1);
    for (const DWORD flags : {CRYPT_NEWKEYSET | CRYPT_SILENT, CRYPT_NEWKEYSET}) {
        HCRYPTPROV prov = 77;
        EXPECT_FALSE(acquire(&prov, inReader("pool", "x").c_str(), flags, nullptr));
        EXPECT_EQ(GetLastError(), SCARD_E_NO_SMARTCARD) << std::hex << GetLastError();
        EXPECT_EQ(prov, 0u);
    }
    EXPECT_NE(traceText().find("no card, and no dialog to wait for one"), std::string::npos) << traceText();
}

// Four threads create, open and delete containers at once; the provider
// mutex lets no two calls into the module overlap.
TEST_F(KeysetShimTest, FourThreadsNeverOverlapInTheModule) {
    cachePin("pool");
    const Names before = onCard("pool");
    shim.set("overlap_check", 200);
    const unsigned long findsBefore = shim.count("C_FindObjects");
    auto genRandom = entry<CPGenRandomFn>("CPGenRandom");
    const std::string prefix = inReader("pool", "");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                const std::string name = "watek " + std::to_string(t) + "-" + std::to_string(i);
                const std::string full = prefix + name;
                HCRYPTPROV prov = 0;
                BYTE random[16];
                if (!acquire(&prov, full.c_str(), CRYPT_NEWKEYSET | CRYPT_SILENT, nullptr)) {
                    ++failures;
                    continue;
                }
                if (!genRandom(prov, sizeof random, random) || !release(prov, 0)) ++failures;
                if (!acquire(&prov, name.c_str(), CRYPT_SILENT, nullptr) || !release(prov, 0)) ++failures;
                if (!acquire(&prov, full.c_str(), CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr)) ++failures;
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0) << traceText();
    EXPECT_GT(shim.count("C_FindObjects"), findsBefore);
    EXPECT_EQ(shim.count("overlap"), 0u);
    shim.set("overlap_check", 0);
    EXPECT_EQ(onCard("pool"), before);
}

}  // namespace
