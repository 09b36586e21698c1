/*
 * Runs X509PathVerifier over certificate chains stored as PEM files under the test data directory
 * and checks its result code and the policy table it leaves behind. One table of cases feeds two
 * tests: the first compares with expected codes and policy sets, the second with what the openssl
 * command says about the same chain. Both go through runOurs, which loads a chain, verifies it
 * twice and reduces each result table to a set of identifiers. Further tests look at mappings,
 * table cells, qualifiers, state between calls and the order of the overridable checks. The last
 * two exercise PolicyTable directly, without certificates.
 */
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/poltab.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"

using orvalis::test::Bytes;

namespace {

namespace fs = std::filesystem;
using PolicySet = std::set<std::string>;

// The anyPolicy identifier in dotted form. OpenSSL prints this one by name, so runOpenssl turns
// the name back into this string before sets are compared.
const std::string kAny = "2.5.29.32.0";
// The four test policies differ only in their last arc, which describe() relies on to name them by
// a single digit in failure traces.
const std::string P1 = "1.3.6.1.4.1.32473.99.1";
const std::string P2 = "1.3.6.1.4.1.32473.99.2";
const std::string P3 = "1.3.6.1.4.1.32473.99.3";
const std::string P4 = "1.3.6.1.4.1.32473.99.4";

fs::path chainFolder(const std::string &chain) { return fs::path(TEST_DATA_DIR) / "policy" / chain; }

// Certificates 1.pem .. n.pem below the chain's root.
int chainLength(const std::string &chain) {
    // Counting stops at the first missing number, so files 1, 2 and 4 would give a chain of 2. A
    // folder that does not exist gives 0, which loadPath turns into a failure.
    int n = 0;
    while (fs::exists(chainFolder(chain) / (std::to_string(n + 1) + ".pem"))) ++n;
    return n;
}

// The DER of a PEM certificate, through OpenSSL.
Bytes derOfPem(const fs::path &file) {
    FILE *f = std::fopen(file.c_str(), "r");
    if (!f) throw std::runtime_error("cannot open " + file.string());
    X509 *x = PEM_read_X509(f, nullptr, nullptr, nullptr);
    // Closed before the result is tested, so the throw below does not leave the file open.
    std::fclose(f);
    if (!x) throw std::runtime_error("no certificate in " + file.string());
    unsigned char *der = nullptr;
    // With a null output pointer i2d_X509 allocates the buffer itself, which is why it is released
    // with OPENSSL_free after copying. An error gives a length of zero or less, and the function
    // then returns an empty vector.
    const int n = i2d_X509(x, &der);
    X509_free(x);
    Bytes out(der, der + (n > 0 ? n : 0));
    OPENSSL_free(der);
    return out;
}

// The chain without its root, nearest the root first, each certificate read
// from its DER with the default flags.
void loadPath(const std::string &chain, X509CertificateSequence &path) {
    // Assertions return from this function only, and need it to be void, which is why the path
    // comes back through a reference. After a failed read the caller goes on with the certificates
    // loaded so far, but the test is already marked as failed.
    const int n = chainLength(chain);
    ASSERT_GT(n, 0) << chain;
    for (int i = 1; i <= n; ++i) {
        auto *cert = new SignedCertificate();
        // Added to the list before it is read, so a failing assertion below still leaves the
        // certificate reachable through the path.
        path.AddTail(cert);
        const Bytes der = derOfPem(chainFolder(chain) / (std::to_string(i) + ".pem"));
        ASSERT_GT(cert->readFrom(der, 0), 0) << chain << " " << i;
    }
}

// A policy set of the given identifiers, without qualifiers.
class Policies : public CertificatePolicies {
public:
    // Lets tests write the set in braces, as in Policies{P1, P2}; the work is done by the vector
    // constructor, which runOurs uses for the lists of the case table.
    Policies(std::initializer_list<std::string> ids) : Policies(std::vector<std::string>(ids)) {}
    explicit Policies(const std::vector<std::string> &ids) {
        for (const std::string &id : ids) EXPECT_EQ(addPolicy(id.c_str()), 1);
    }
};

std::string text(const ASNobjectId &id) {
    std::string out;
    id.toText(out);
    return out;
}

// The identifiers of the first column whose row 0 is no longer anyPolicy
// (the policies where the path first became specific); anyPolicy itself
// when every column still holds it.
PolicySet firstSpecificPolicies(PolicyTable &table) {
    // If row 0 reads anyPolicy, P1, P1, column 0 is skipped and column 1 is read from each row.
    // The search stops at the last column, so the index stays valid when row 0 holds nothing but
    // anyPolicy. Row 0 alone picks the column, and the set folds rows with equal identifiers into
    // one entry.
    PolicySet set;
    if (table.IsEmpty()) return set;
    int column = 0;
    while (column + 1 < table.getColumns() && text(table.getRow(0)[column].policyIdentifier) == kAny) ++column;
    for (int row = 0; row < table.GetCount(); ++row) set.insert(text(table.getRow(row)[column].policyIdentifier));
    return set;
}

struct Outcome {
    // The starting value is none of the codes that pathCases expects, so a result that was not
    // filled in cannot pass for a real one.
    int result = -1;
    PolicySet authority;  // every test policy acceptable
    PolicySet user;       // the case's acceptable policies
};

Outcome runOurs(const std::string &chain, bool explicitPolicy, bool inhibitMapping,
                const std::vector<std::string> &acceptable) {
    Outcome out;
    X509CertificateSequence path;
    loadPath(chain, path);
    X509PathVerifier verifier;
    Policies user(acceptable);
    out.result = verifier.verify(path, explicitPolicy, inhibitMapping, user);
    // The set has to be taken here, because the second verify below reuses the verifier and
    // replaces its result table.
    out.user = firstSpecificPolicies(verifier.getResultTable());
    Policies everything{kAny, P1, P2, P3, P4};
    // This second run only serves to learn the policies the path itself supports, so its result
    // code is dropped and no explicit policy is demanded. The mapping flag is kept, since it
    // changes the table: "map" gives P1 without it and an empty set with it.
    verifier.verify(path, false, inhibitMapping, everything);
    out.authority = firstSpecificPolicies(verifier.getResultTable());
    return out;
}

struct OpensslOutcome {
    bool ok = false;
    bool printed = false;  // the policy sets are printed only when policy processing ran
    PolicySet authority;
    PolicySet user;
};

OpensslOutcome runOpenssl(const std::string &chain, bool explicitPolicy, bool inhibitMapping,
                          const std::vector<std::string> &acceptable) {
    const int n = chainLength(chain);
    // The root is given only as the trust anchor, the certificates between it and the target as
    // untrusted, and the target comes last as the one to verify. For a chain of 3 that is
    // -untrusted 1.pem, -untrusted 2.pem, then 3.pem.
    std::vector<std::string> argv = {"openssl", "verify", "-policy_check", "-policy_print"};
    if (explicitPolicy) argv.push_back("-explicit_policy");
    if (inhibitMapping) argv.push_back("-inhibit_map");
    for (const std::string &id : acceptable) argv.insert(argv.end(), {"-policy", id});
    argv.insert(argv.end(), {"-CAfile", (chainFolder(chain) / "root.pem").string()});
    for (int i = 1; i < n; ++i)
        argv.insert(argv.end(), {"-untrusted", (chainFolder(chain) / (std::to_string(i) + ".pem")).string()});
    argv.push_back((chainFolder(chain) / (std::to_string(n) + ".pem")).string());
    const auto run = orvalis::test::runCommand(argv);

    OpensslOutcome out;
    // Both the exit status and the printed verdict must say success.
    out.ok = run.ok() && run.out.find(": OK") != std::string::npos;
    std::istringstream lines(run.out);
    // Points at the set that belongs to the last heading seen. Policy lines before the first
    // heading are ignored, because there is no set to put them in.
    PolicySet *current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        // Searching backwards from position 0 tests for a prefix, so a heading with more text
        // after its colon is recognised as well.
        if (line.rfind("Authority Policies:", 0) == 0) {
            current = &out.authority;
            out.printed = true;
        } else if (line.rfind("User Policies:", 0) == 0) {
            current = &out.user;
        } else if (current && line.rfind("  Policy: ", 0) == 0) {
            // 10 is the length of the prefix "  Policy: ", so the rest of the line is the
            // identifier.
            const std::string id = line.substr(10);
            // OpenSSL prints the long name of an identifier it knows. The test policies have no
            // name there and appear in dotted form, so only anyPolicy needs translating.
            current->insert(id == "X509v3 Any Policy" ? kAny : id);
        }
    }
    return out;
}

struct PathCase {
    const char *chain;
    bool explicitPolicy;
    bool inhibitMapping;
    std::vector<std::string> acceptable;
    // 0 stands for an accepted path; the comparison with OpenSSL treats every other code as a
    // refusal.
    int expected;
    PolicySet authority;
    PolicySet user;
    // Where OpenSSL follows RFC 5280 and this processing does not, the reason.
    const char *opensslDiffers = nullptr;
};

const std::vector<PathCase> &pathCases() {
    // Built on the first call and shared by both tests. In the second row the chain supports P1,
    // the caller accepts only P2 and demands a policy, so the result is 10 with authority P1 and
    // an empty user set. Among the rows that demand an explicit policy, 6 goes with an empty
    // authority set, and 10 with a path that has policies but none of the acceptable ones.
    static const std::vector<PathCase> cases = {
        {"simple", false, false, {P1, P2}, 0, {P1}, {P1}},
        {"simple", true, false, {P2}, 10, {P1}, {}},
        {"simple", true, false, {}, 10, {P1}, {}},
        {"anypolicy", true, false, {P1}, 0, {P1}, {P1}},
        {"gap", false, false, {P1}, 0, {}, {}},
        {"gap", true, false, {P1}, 6, {}, {}},
        {"single", false, false, {P1}, 0, {}, {}},
        {"single", true, false, {P1}, 6, {}, {}},
        // The acceptable policies are named in the domain where the path became specific.
        {"map", true, false, {P1}, 0, {P1}, {P1}},
        {"map", true, false, {P3}, 10, {P1}, {}},
        {"map", true, true, {P1}, 6, {}, {}},
        {"maptwo", true, false, {P1}, 0, {P1}, {P1}},
        {"mapany", true, false, {P2}, 0, {P2}, {P2}},
        {"mapany", true, false, {P1}, 10, {P2}, {}},
        {"inhibitmap0", true, false, {P1}, 6, {}, {}},
        {"inhibitmap0", false, false, {P1}, 0, {}, {}},
        {"inhibitmap1", true, false, {P1}, 6, {}, {}},
        {"inhibitmap2", true, false, {P1}, 0, {P1}, {P1}},
        {"explicit0", false, false, {P1}, 6, {}, {}},
        {"explicit2", false, false, {P1}, 6, {}, {}},
        {"explicit3", false, false, {P1}, 0, {}, {}},
        {"explicitselfissued", false, false, {P1}, 0, {}, {}},
        {"pathlen0top", false, false, {P1}, 3, {}, {}},
        {"pathlen0bottom", false, false, {P1}, 0, {P1}, {P1}},
        // A self-issued rollover certificate does not count against the constraint; the CA below it does.
        {"pathlen0rollover", false, false, {P1}, 0, {P1}, {P1}},
        {"pathlen0rolloversub", false, false, {P1}, 3, {}, {}},
        {"notca", false, false, {P1}, 2, {}, {}},
        {"qualifiers", true, false, {P1}, 0, {P1}, {P1}},
        {"anybeside", true, false, {P1}, 6, {}, {}},
        {"anybeside", false, false, {P1, P2}, 0, {}, {}},
        {"anybesidemap", true, false, {P1}, 0, {P1}, {P1}},
        {"bigskip", false, false, {P1}, 0, {}, {}},
        {"emptypolicies", false, false, {P1}, 0, {}, {}},
        {"emptypolicies", true, false, {P1}, 6, {}, {}},
        {"emptymappings", false, false, {P1}, 8, {}, {}},
        {"badbasic", false, false, {P1}, 1, {}, {}},
        {"badpolicies", false, false, {P1}, 4, {}, {}},
        {"badmappings", false, false, {P1}, 8, {}, {}},
        {"badconstraints", false, false, {P1}, 9, {}, {}},
        {"pathlenselfissued", false, false, {P1}, 0, {P1}, {P1},
         "a self-issued CA is not held to its own path length here"},
        {"inhibitany", true, false, {P1}, 0, {P1}, {P1}, "inhibitAnyPolicy is not processed here"},
    };
    return cases;
}

std::string describe(const PathCase &c) {
    // Gives the failing case a short name: chain "simple" with an explicit policy and P2
    // acceptable reads "simple explicit 2".
    std::string s = std::string(c.chain) + (c.explicitPolicy ? " explicit" : "") + (c.inhibitMapping ? " inhibit" : "");
    for (const std::string &id : c.acceptable) s += " " + id.substr(id.rfind('.') + 1);
    return s;
}

std::string joined(const PolicySet &set) {
    // A std::set iterates in sorted order, so equal sets give equal strings, and a mismatch shows
    // up as readable text.
    std::string s;
    for (const std::string &id : set) s += id + " ";
    return s;
}

TEST(PolicyProcessing, ResultsAndPolicySetsOfBuiltChains) {
    for (const PathCase &c : pathCases()) {
        SCOPED_TRACE(describe(c));
        const Outcome ours = runOurs(c.chain, c.explicitPolicy, c.inhibitMapping, c.acceptable);
        // Expectations rather than assertions, so that one failing case does not hide the ones
        // after it.
        EXPECT_EQ(ours.result, c.expected);
        EXPECT_EQ(joined(ours.authority), joined(c.authority));
        EXPECT_EQ(joined(ours.user), joined(c.user));
    }
}

TEST(PolicyProcessing, VerdictsAndPolicySetsAgreeWithOpenssl) {
    for (const PathCase &c : pathCases()) {
        SCOPED_TRACE(describe(c));
        const Outcome ours = runOurs(c.chain, c.explicitPolicy, c.inhibitMapping, c.acceptable);
        const OpensslOutcome theirs = runOpenssl(c.chain, c.explicitPolicy, c.inhibitMapping, c.acceptable);
        if (c.opensslDiffers) {
            // A noted difference must really occur: if both verdicts became the same, this would
            // fail and show that the note in the case table no longer holds. The policy sets are
            // not compared for such a case.
            EXPECT_NE(ours.result == 0, theirs.ok) << c.opensslDiffers;
            continue;
        }
        EXPECT_EQ(ours.result == 0, theirs.ok);
        // Without printed sets, theirs are empty merely because nothing was parsed, so only the
        // verdicts can be compared.
        if (!theirs.printed) continue;
        EXPECT_EQ(joined(ours.authority), joined(theirs.authority));
        EXPECT_EQ(joined(ours.user), joined(theirs.user));
    }
}

TEST(PolicyProcessing, MappingsAreAccumulatedAndRowsFollowThem) {
    X509CertificateSequence path;
    loadPath("maptwo", path);
    X509PathVerifier verifier;
    Policies acceptable{P1};
    ASSERT_EQ(verifier.verify(path, true, false, acceptable), 0);

    // The verifier keeps the mappings in the order it met them: the one to P3 is at the head and
    // the one to P4 at the tail.
    PolicyMappings &met = verifier.getMappings();
    ASSERT_EQ(met.GetCount(), 2);
    EXPECT_EQ(text(met.GetHead()->issuerDomainPolicy), P1);
    EXPECT_EQ(text(met.GetHead()->subjectDomainPolicy), P3);
    EXPECT_EQ(text(met.GetTail()->subjectDomainPolicy), P4);

    // Of the two rows the mappings made, the target keeps the P4 one.
    PolicyTable &table = verifier.getResultTable();
    ASSERT_EQ(table.GetCount(), 1);
    ASSERT_EQ(table.getColumns(), 3);
    // A row runs from the certificate nearest the root to the target. Column 0 keeps P1, the name
    // in the issuer's domain, which is why P1 is the acceptable policy here although the target
    // itself carries P4.
    EXPECT_EQ(text(table.getRow(0)[0].policyIdentifier), P1);
    EXPECT_EQ(text(table.getRow(0)[1].policyIdentifier), P4);
    EXPECT_EQ(text(table.getRow(0)[2].policyIdentifier), P4);
}

TEST(PolicyProcessing, MappedAnyPolicyRowsNameTheirOwnIssuerPolicy) {
    X509CertificateSequence path;
    loadPath("mapany", path);
    X509PathVerifier verifier;
    Policies acceptable{P1, P2};
    ASSERT_EQ(verifier.verify(path, true, false, acceptable), 0);
    PolicyTable &table = verifier.getResultTable();
    ASSERT_EQ(table.GetCount(), 1);
    // P1 is acceptable too, yet the only row left must begin with P2, the policy whose mapping
    // leads to P4. The case table expects the same: accepting P1 alone on this chain gives 10.
    EXPECT_EQ(text(table.getRow(0)[0].policyIdentifier), P2);
    EXPECT_EQ(text(table.getRow(0)[1].policyIdentifier), P4);
}

TEST(PolicyProcessing, RowsBesideAnAnyPolicyRowAreMappedToo) {
    // CA1 asserts anyPolicy and P1 and maps P1 to P3: both its rows go on as P3.
    X509CertificateSequence path;
    loadPath("anybesidemap", path);
    X509PathVerifier verifier;
    Policies acceptable{P1};
    ASSERT_EQ(verifier.verify(path, true, false, acceptable), 0);
    PolicyTable &table = verifier.getResultTable();
    // Equal rows are not merged in the table. firstSpecificPolicies folds them, so the case table
    // lists P1 once for this chain.
    ASSERT_EQ(table.GetCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(text(table.getRow(row)[0].policyIdentifier), P1);
        EXPECT_EQ(text(table.getRow(row)[1].policyIdentifier), P3);
    }
}

TEST(PolicyProcessing, QualifiersAreMergedOncePerQualifierId) {
    X509CertificateSequence path;
    loadPath("qualifiers", path);
    X509PathVerifier verifier;
    Policies acceptable{P1};
    ASSERT_EQ(verifier.verify(path, true, false, acceptable), 0);
    PolicyTable &table = verifier.getResultTable();
    ASSERT_EQ(table.GetCount(), 1);
    const std::vector<std::vector<std::string>> expected = {
        {"1.3.6.1.5.5.7.2.1"},                       // CA1: its CPS
        {"1.3.6.1.5.5.7.2.1", "1.3.6.1.5.5.7.2.2"},  // CA2: anyPolicy's user notice added
        {"1.3.6.1.5.5.7.2.1", "1.3.6.1.5.5.7.2.2"},  // target: its CPS is not added again
    };
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        PolicyQualifiers &qualifiers = table.getRow(0)[column].policyQualifiers;
        std::vector<std::string> ids;
        // GetNext returns the current entry and moves the position on, so the loop needs no step
        // of its own. The identifiers are compared as a vector, which makes their order part of
        // the expectation.
        for (ListPosition pos = qualifiers.GetHeadPosition(); pos;) ids.push_back(text(qualifiers.GetNext(pos)->policyQualifierId));
        EXPECT_EQ(ids, expected[column]);
    }
    // The first CPS kept is the issuing CA's.
    PolicyQualifierInfo *cps = table.getRow(0)[2].policyQualifiers.GetHead();
    std::vector<std::uint8_t> value;
    ASSERT_GT(cps->qualifier.encode(value), 0);
    // The qualifier is a URI encoded as a character string, so its text appears unchanged among
    // the DER octets and can be searched for there.
    EXPECT_NE(std::string(value.begin(), value.end()).find("/ca1"), std::string::npos);
}

TEST(PolicyProcessing, EachVerifyStartsFromAFreshState) {
    X509CertificateSequence simple;
    loadPath("simple", simple);
    X509CertificateSequence gap;
    loadPath("gap", gap);
    X509PathVerifier verifier;
    Policies acceptable{P1};
    // The first run has to leave something behind, here one row and the inhibited mapping flag.
    // The second run, on a chain without a common policy and with both flags off, must show none
    // of it.
    ASSERT_EQ(verifier.verify(simple, true, true, acceptable), 0);
    ASSERT_EQ(verifier.getResultTable().GetCount(), 1);
    EXPECT_TRUE(verifier.isPolicyMappingInhibited());

    EXPECT_EQ(verifier.verify(gap, false, false, acceptable), 0);
    EXPECT_EQ(verifier.getResultTable().GetCount(), 0);
    EXPECT_FALSE(verifier.isPolicyMappingInhibited());
    EXPECT_FALSE(verifier.isExplicitPolicy());
}

TEST(PolicyProcessing, ConstraintAbove64BitsThrowsOverflow) {
    X509CertificateSequence path;
    loadPath("hugeskip", path);
    X509PathVerifier verifier;
    Policies acceptable{P1};
    // This constraint value is reported by an exception and not by a result code, so callers of
    // verify have to expect both. The "bigskip" chain in the case table is still processed
    // normally and gives 0.
    EXPECT_THROW(verifier.verify(path, false, false, acceptable), std::overflow_error);
}

// Records the checks and answers `code` at `stopAt`.
class RecordingVerifier : public X509PathVerifier {
public:
    RecordingVerifier(int stopAt, int code) : stopAt(stopAt), code(code) {}
    int certificateCheck(SignedCertificate &, int position) override {
        // The call is recorded before the answer is chosen, so the check that ends the walk is
        // listed too. The base class versions are not called from either override.
        calls.push_back("cert" + std::to_string(position));
        return position == stopAt ? code : 0;
    }
    int intermediateCheck(SignedCertificate &, int position) override {
        calls.push_back("inter" + std::to_string(position));
        return 0;
    }
    std::vector<std::string> calls;

private:
    int stopAt;
    int code;
};

TEST(PolicyProcessing, ChecksRunInOrderAndEndTheWalk) {
    X509CertificateSequence path;
    loadPath("simple", path);
    Policies acceptable{P1};

    RecordingVerifier all(-1, 0);
    EXPECT_EQ(all.verify(path, false, false, acceptable), 0);
    // The intermediate check runs for each certificate except the target: three certificates give
    // three "cert" calls and two "inter" calls.
    EXPECT_EQ(all.calls, (std::vector<std::string>{"cert0", "inter0", "cert1", "inter1", "cert2"}));

    RecordingVerifier stopped(1, 77);
    EXPECT_EQ(stopped.verify(path, false, false, acceptable), 77);
    // A non-zero answer at position 1 comes back from verify unchanged, and neither the
    // intermediate check of that certificate nor the target is reached.
    EXPECT_EQ(stopped.calls, (std::vector<std::string>{"cert0", "inter0", "cert1"}));
}

// ---------------------------------------------------------------- PolicyTable

std::string rowText(PolicyTable &table, int row) {
    // A marked row of P1 and P2 becomes the two identifiers, each with a semicolon, followed by
    // "mapped"; an unmarked row ends at the last semicolon.
    std::string s;
    for (int j = 0; j < table.getColumns(); ++j) s += text(table.getRow(row)[j].policyIdentifier) + ";";
    return s + (table.isMapped(row) ? "mapped" : "");
}

TEST(PolicyTable, RowsCopyCellsAndMarks) {
    PolicyTable table;
    EXPECT_EQ(table.addRow(), -1);  // no columns yet
    table.setColumns(2);
    ASSERT_EQ(table.addRow(), 0);
    ASSERT_EQ(table.addRow(), 1);
    table.getRow(0)[0].policyIdentifier.set(P1.c_str());
    table.getRow(0)[1].policyIdentifier.set(P2.c_str());
    PolicyQualifierInfo *qualifier = table.getRow(0)[1].policyQualifiers.appendQualifier();
    ASSERT_NE(qualifier, nullptr);
    qualifier->policyQualifierId.set("1.3.6.1.5.5.7.2.1");
    // A complete DER element: the IA5String tag, a length of 1 and one character.
    const std::uint8_t uri[] = {0x16, 0x01, 'x'};
    ASSERT_GT(qualifier->qualifier.readFrom(uri, sizeof uri, 0), 0);
    table.setMapped(0, true);

    // The copy is appended, so with rows 0 and 1 present its index is 2. It takes over
    // identifiers, qualifiers and the mark, but has cells of its own.
    ASSERT_EQ(table.copyRow(0), 2);
    EXPECT_EQ(rowText(table, 2), P1 + ";" + P2 + ";mapped");
    EXPECT_EQ(table.getRow(2)[1].policyQualifiers.GetCount(), 1);
    EXPECT_NE(table.getRow(2), table.getRow(0));
    EXPECT_EQ(table.copyRow(3), -1);
    EXPECT_EQ(table.getRow(3), nullptr);
    EXPECT_EQ(table.getRow(-1), nullptr);
    EXPECT_FALSE(table.isMapped(1));
    EXPECT_FALSE(table.isMapped(7));
    table.setMapped(7, true);  // ignored

    table.removeRow(0);  // the marks move with their rows
    ASSERT_EQ(table.GetCount(), 2);
    // The rows were marked, unmarked, marked. Without the first, the unmarked one becomes row 0
    // and the marked copy becomes row 1.
    EXPECT_FALSE(table.isMapped(0));
    EXPECT_TRUE(table.isMapped(1));
    table.clearMapped();
    EXPECT_FALSE(table.isMapped(1));

    table.clear();
    EXPECT_EQ(table.GetCount(), 0);
    // Clearing drops the rows but keeps the column count, so addRow works at once and starts again
    // at 0 instead of returning -1.
    EXPECT_EQ(table.getColumns(), 2);
    EXPECT_EQ(table.addRow(), 0);
}

TEST(PolicyTable, AssignmentIsADeepCopy) {
    PolicyTable source;
    source.setColumns(3);
    source.addRow();
    source.addRow();
    source.getRow(1)[2].policyIdentifier.set(P3.c_str());
    source.setMapped(1, true);

    PolicyTable copy;
    // The target starts with another shape and a row of its own, so the assignment has to replace
    // content and not merely fill an empty table.
    copy.setColumns(1);
    copy.addRow();
    copy = source;
    ASSERT_EQ(copy.getColumns(), 3);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_TRUE(copy.isMapped(1));
    EXPECT_FALSE(copy.isMapped(0));
    // Changing a cell and removing a row in the source afterwards would show up in the copy if the
    // two shared any cells.
    source.getRow(1)[2].policyIdentifier.set(P4.c_str());
    source.removeRow(0);
    EXPECT_EQ(text(copy.getRow(1)[2].policyIdentifier), P3);
}

}  // namespace
