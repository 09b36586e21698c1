// The task records of a run on real files: output names, the overwrite and
// rename answers, the finishing move, private temporary copies and detached
// documents across a batch.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "src/engine/orvctx.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/outputquestions.h"
#include "src/qtgui/ovevents.h"
#include "testsupport/qt/qttestapp.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/testfiles.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::runChecked;

using testfiles::q;
using testfiles::writeText;
using testfiles::readText;

// The action window's side of the questions: answers from a script, and the
// files it was asked about.
class AnsweringWindow : public QObject {
public:
    // Answers are taken from the front, one per question. Once the list is empty a question gets
    // OverwriteInterrupt, so a question the test did not expect shows up as a skipped task and a
    // set cancelAll.
    QList<int> overwriteAnswers;
    // Consumed like the overwrite answers. An empty list hands back an empty name, which the
    // rename cases below expect to count as leaving the file alone.
    QStringList newNames;
    // Collects paths for the whole life of the window, so a test that loops over cases has to
    // clear it before each one or compare running totals.
    QStringList askedOverwrite;
    QStringList askedRename;

protected:
    // The answer travels back through a pointer inside the event, so the variable behind it has to
    // be alive while the event is delivered. The type number is checked before each cast because
    // static_cast does no check of its own. Returning true marks the question as handled.
    bool event(QEvent *event) override {
        if (event->type() == QEvent::Type(ShowOverwriteExtQuestionDialogEventType)) {
            auto *question = static_cast<ShowOverwriteExtQuestionDialogEvent *>(event);
            askedOverwrite.append(question->fileInfo.filePath());
            *question->answer = overwriteAnswers.isEmpty() ? OverwriteInterrupt : overwriteAnswers.takeFirst();
            return true;
        }
        if (event->type() == QEvent::Type(ShowRenameDialogEventType)) {
            auto *question = static_cast<ShowRenameDialogEvent *>(event);
            askedRename.append(question->fileInfo.filePath());
            *question->newName = newNames.isEmpty() ? QString() : newNames.takeFirst();
            return true;
        }
        // Events other than the two questions keep QObject's own handling, such as timers and
        // deferred deletion.
        return QObject::event(event);
    }
};

SignatureFileExtProfile mapping(const char *pattern, int format, int type) {
    SignatureFileExtProfile entry;
    entry.pattern = pattern;
    entry.sgnFormat = format;
    entry.signatureType = type;
    return entry;
}

class TaskFiles : public testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ctx.actionWindow = &window;
        ctx.guiConfig = std::make_unique<GuiConfig>();
        // The "*.*" row is the fallback for names with no row of their own: a.doc takes 1/2 from
        // "*.DOC", while a.odt falls through to format 0. The seal table below has nothing but the
        // fallback, so a seal of a.doc gets 1/1 instead, and the tests can tell from the type
        // which table was read.
        ctx.guiConfig->signatureMappings = {mapping("*.PDF", 3, 3), mapping("*.DOC", 1, 2), mapping("*.*", 0, 2)};
        ctx.guiConfig->jPeltMappings = {mapping("*.*", 1, 1)};
        ::setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);
    }

    // Sets the input path alone. Format, type, output paths and answers keep their defaults until
    // a test sets them or a prepare call fills them in.
    QSharedPointer<OVTaskParam> record(const fs::path &input) {
        QSharedPointer<OVTaskParam> task(new OVTaskParam);
        task->inputPath = q(input);
        return task;
    }

    // The order of these members matters. They are destroyed in reverse, so ctx goes first, while
    // the window it points to still exists, and the folder with the files goes last.
    orvalis::test::TempDir dir;
    AnsweringWindow window;
    OrvGuiCtx ctx;
};

TEST_F(TaskFiles, SigningOutputNamesFollowFormatAndType) {
    writeText(dir.file("a.pdf"), pdftest::pagesDocument(1));
    writeText(dir.file("a.xml"), "<dokument/>");
    writeText(dir.file("a.doc"), "treść");
    struct Case {
        const char *input;
        int format, type, p7m;
        const char *output;
    };
    // Type 3 keeps the input's own name, so the signature lands in the document itself. The other
    // types append an extension chosen by format and type: a.doc with 1/2 becomes a.doc.sig, and
    // the p7m flag turns that same pair into a.doc.p7m.
    const Case cases[] = {
        {"a.pdf", 3, 3, 0, "a.pdf"},          {"a.xml", 0, 3, 0, "a.xml"},    {"a.xml", 0, 2, 0, "a.xml.xades"},
        {"a.doc", 1, 2, 0, "a.doc.sig"},      {"a.doc", 1, 2, 1, "a.doc.p7m"}, {"a.doc", 2, 1, 0, "a.doc.p7s"},
        {"a.doc", 4, 1, 0, "a.doc.asics"},    {"a.doc", 0, 1, 0, "a.doc.xades"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.format) + "/" + std::to_string(c.type));
        auto task = record(dir.file(c.input));
        task->checkExistingSignature = false;
        task->signatureFormat = c.format;
        task->signatureType = c.type;
        task->useP7mExtension = c.p7m;
        ASSERT_EQ(ctx.prepareSignTask(task), 0);
        EXPECT_EQ(task->outputPath, q(dir.file(c.output)));
        // The intermediate name is built from the input's name and not from the output's. For
        // a.doc with 2/1 the output is a.doc.p7s, but the engine's file is a.doc.rpr.
        EXPECT_EQ(task->temporaryOutputPath, q(dir.file(std::string(c.input) + ".rpr")));
        EXPECT_EQ(task->writesTemporaryOutput, 1);
        // The folder holds just the three inputs, so the output exists exactly when it is the
        // input itself: 1 for a.xml with 0/3, and 0 for a.xml with 0/2, which names a.xml.xades.
        EXPECT_EQ(task->outputExists, std::string(c.output) == c.input ? 1 : 0);
    }
}

TEST_F(TaskFiles, SigningPreparationTakesTheMappingAndItsErrors) {
    writeText(dir.file("a.doc"), "treść");
    writeText(dir.file("b.pdf"), "not a PDF at all");
    fs::create_directories(dir.file("out"));
    ctx.guiConfig->currentOutputFolder = q(dir.file("out"));

    // No format or type is set on this record, so both must come from the "*.DOC" row. The output
    // goes into the configured folder instead of beside the input.
    auto doc = record(dir.file("a.doc"));
    ASSERT_EQ(ctx.prepareSignTask(doc), 0);
    EXPECT_EQ(doc->signatureFormat, 1);
    EXPECT_EQ(doc->signatureType, 2);
    EXPECT_EQ(doc->outputPath, q(dir.file("out") / "a.doc.sig"));

    EXPECT_EQ(ctx.prepareSignTask(record(dir.file("missing.doc"))), kMissingInputFile);
    EXPECT_EQ(ctx.prepareSignTask(record(dir.file("b.pdf"))), 89);
    // With the fallback row gone, nothing matches a.doc. Preparation then fails with 141 rather
    // than choosing a default format.
    ctx.guiConfig->signatureMappings = {mapping("*.PDF", 3, 3)};
    EXPECT_EQ(ctx.prepareSignTask(record(dir.file("a.doc"))), 141);

    // A ".rpr" that cannot be removed (here a folder with content).
    ctx.guiConfig->signatureMappings = {mapping("*.*", 1, 2)};
    // This path is where the intermediate of a.doc would go. The folder has a child, so an
    // ordinary remove fails on it, and preparation has to report that before the engine is given
    // the path.
    fs::create_directories(dir.file("a.doc.rpr") / "inside");
    EXPECT_EQ(ctx.prepareSignTask(record(dir.file("a.doc"))), -18);
}

// After a failure in another thread (as the start-up download of the
// trusted lists), a missing input is reported by its path and its own text,
// and the engine's texts carry no detail of that failure.
TEST_F(TaskFiles, AMissingInputSaysSoWithoutAnotherThreadsFailure) {
    ORVctx engine;
    ctx.coreCtx = &engine;
    // The failing call runs in its own thread and is joined at once, so the failure is complete
    // before this thread prepares anything and the result does not depend on timing.
    std::thread download([] { EXPECT_EQ(orvNetGetTSL("zz"), 20); });
    download.join();
    writeText(dir.file("a.doc"), "treść");
    const QString missing = q(dir.file("brak.doc"));
    OVTaskList tasks;
    FailedFileList failed;
    // One bad input does not fail the batch: the call returns true, the good record goes into
    // tasks, and the missing one is listed in failed with its code.
    ASSERT_TRUE(ctx.prepareSignTasks({record(dir.file("a.doc")), record(dir.file("brak.doc"))}, tasks, failed, false));
    EXPECT_EQ(tasks.size(), 1);
    EXPECT_EQ(failed, (FailedFileList{{missing, kMissingInputFile}}));
    // The list still holds the entry from the call before. Expecting one entry afterwards, not
    // two, shows that this call does not add to old results. It also returns true although its
    // sole input is missing.
    ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, {missing}, tasks, failed));
    EXPECT_EQ(failed, (FailedFileList{{missing, kMissingInputFile}}));
    EXPECT_EQ(ctx.errorText(kMissingInputFile), QString::fromUtf8("Wskazany plik nie istnieje"));
    EXPECT_EQ(ctx.errorText(59), QString::fromUtf8("Błąd odczytu pliku wejściowego !!!"));
    // The engine is local to this test, while ctx belongs to the fixture and outlives the body.
    // The pointer is cleared so that ctx is not torn down while pointing at a destroyed engine.
    ctx.coreCtx = nullptr;
}

TEST_F(TaskFiles, SealsTakeTheSealMapping) {
    writeText(dir.file("a.doc"), "treść");
    auto task = record(dir.file("a.doc"));
    task->checkExistingSignature = false;
    ASSERT_EQ(ctx.prepareSealTask(task), 0);
    EXPECT_EQ(task->action, ActionSeal);
    EXPECT_EQ(task->signatureFormat, 1);
    // The signature table would give type 2 for a.doc through its "*.DOC" row. Type 1 proves that
    // the seal table was used.
    EXPECT_EQ(task->signatureType, 1);
    EXPECT_EQ(task->outputPath, q(dir.file("a.doc.sig")));
}

TEST_F(TaskFiles, ExtensionMappingKeysAndFormats) {
    struct Case {
        int action;
        bool graphic;
        const char *file;
        const char *key;
        int format;
    };
    // The key is in upper case whatever the file's spelling, so "a.Pdf" finds "*.PDF". A graphic
    // signature or seal raises the mapped PDF format from 3 to 5. A name without an extension uses
    // the fallback key, as does a.doc for a seal, because that table has no row for it.
    const Case cases[] = {
        {ActionSign, false, "a.pdf", "*.PDF", 3}, {ActionSign, true, "a.Pdf", "*.PDF", 5},
        {ActionSign, false, "a.doc", "*.DOC", 1}, {ActionSign, false, "a.odt", "*.*", 0},
        {ActionSign, false, "noext", "*.*", 0},   {ActionSeal, true, "a.pdf", "*.PDF", 5},
        {ActionSeal, false, "a.doc", "*.*", 1},
    };
    ctx.guiConfig->jPeltMappings.insert(mapping("*.PDF", 3, 3));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ctx.currentAction = c.action;
        // Both flags are cleared before the one belonging to the current action is set. Otherwise
        // the graphic choice of an earlier row would carry over into the next.
        ctx.addGraphSign = ctx.addGraphSeal = false;
        (c.action == ActionSeal ? ctx.addGraphSeal : ctx.addGraphSign) = c.graphic;
        QString key;
        ctx.documentTypeKey(q(dir.file(c.file)), key);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(ctx.formatForFileExtension(q(dir.file(c.file))), c.format);
    }
    // With an empty table the lookup yields 0, the same number that a real row may hold, as the
    // a.odt case above shows.
    ctx.guiConfig->signatureMappings.clear();
    ctx.currentAction = ActionSign;
    EXPECT_EQ(ctx.formatForFileExtension(q(dir.file("a.pdf"))), 0);
}

// Three inputs lead to the same code: a file of zero length, a file that does not exist, and a
// file with content whose detached document is empty. The records go straight to
// prepareOutputFile, so the check cannot rely on prepareSignTask having run.
TEST_F(TaskFiles, EmptyInputsFailBeforeAnythingIsWritten) {
    writeText(dir.file("empty.doc"), "");
    writeText(dir.file("full.doc"), "x");
    writeText(dir.file("empty-document.txt"), "");
    auto empty = record(dir.file("empty.doc"));
    EXPECT_EQ(ctx.prepareOutputFile(empty), 202);
    auto gone = record(dir.file("gone.doc"));
    EXPECT_EQ(ctx.prepareOutputFile(gone), 202);
    auto withDocument = record(dir.file("full.doc"));
    withDocument->detachedDocuments = QStringList{q(dir.file("empty-document.txt"))};
    EXPECT_EQ(ctx.prepareOutputFile(withDocument), 202);
    // No question was put to the window, so the size check comes before the overwrite step. The
    // user is not asked about a task that is bound to fail.
    EXPECT_TRUE(window.askedOverwrite.isEmpty());
}

TEST_F(TaskFiles, OverwriteAnswers) {
    writeText(dir.file("a.doc"), "treść");
    writeText(dir.file("a.doc.sig"), "old signature");
    struct Case {
        const char *name;
        int answer;
        QString newName;
        bool replaceConfirmed, skip, overwriteAll, cancelAll;
        const char *output;
    };
    const QString renamed = q(dir.file("renamed.sig"));
    // Two answers reach beyond the task at hand: "replace all" also sets overwriteAll, and
    // "interrupt" also sets cancelAll. An empty new name acts like "leave", so the task is skipped
    // and its output path stays as it was. A real new name changes the path and needs no replace
    // confirmation.
    const Case cases[] = {
        {"replace", OverwriteReplace, {}, true, false, false, false, "a.doc.sig"},
        {"replace all", OverwriteReplaceAll, {}, true, false, true, false, "a.doc.sig"},
        {"leave", OverwriteLeave, {}, false, true, false, false, "a.doc.sig"},
        {"interrupt", OverwriteInterrupt, {}, false, true, false, true, "a.doc.sig"},
        {"rename", OverwriteRename, renamed, false, false, false, false, "renamed.sig"},
        {"rename to nothing", OverwriteRename, {}, false, true, false, false, "a.doc.sig"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // These flags live in ctx and outlast a task. If "replace all" were not reset here, the
        // next row would be settled without its question being asked.
        ctx.overwriteAll = ctx.cancelAll = false;
        window.askedOverwrite.clear();
        window.overwriteAnswers = {c.answer};
        window.newNames = QStringList{c.newName};
        auto task = record(dir.file("a.doc"));
        task->checkExistingSignature = false;
        task->signatureFormat = 1;
        task->signatureType = 1;
        ASSERT_EQ(ctx.prepareSignTask(task), 0);
        // The return value is 0 for each answer, "interrupt" included. The decision is carried by
        // skip, replaceConfirmed and the two run-wide flags, so a caller has to look at those
        // before going on.
        ASSERT_EQ(ctx.prepareOutputFile(task), 0);
        EXPECT_EQ(window.askedOverwrite, QStringList{q(dir.file("a.doc.sig"))});
        EXPECT_EQ(task->replaceConfirmed, c.replaceConfirmed);
        EXPECT_EQ(task->skip, c.skip);
        EXPECT_EQ(ctx.overwriteAll, c.overwriteAll);
        EXPECT_EQ(ctx.cancelAll, c.cancelAll);
        EXPECT_EQ(task->outputPath, q(dir.file(c.output)));
    }
}

TEST_F(TaskFiles, LastingAnswersEndTheQuestionWithoutAsking) {
    writeText(dir.file("a.pdf"), pdftest::pagesDocument(1));
    // Each call prepares a fresh record for the same file. The "*.PDF" row gives 3/3, so output
    // and input are one path. Nothing is finished in this test, so a.pdf stays a readable PDF for
    // the next call.
    auto signAgain = [&] {
        auto task = record(dir.file("a.pdf"));
        EXPECT_EQ(ctx.prepareSignTask(task), 0);
        EXPECT_EQ(task->outputPath, task->inputPath);
        EXPECT_EQ(ctx.prepareOutputFile(task), 0);
        return task;
    };
    // A PAdES signature in place always asks.
    window.overwriteAnswers = {OverwriteReplace};
    EXPECT_TRUE(signAgain()->replaceConfirmed);
    EXPECT_EQ(window.askedOverwrite.size(), 1);
    ctx.overwriteAll = true;
    EXPECT_TRUE(signAgain()->replaceConfirmed);
    ctx.overwriteAll = false;
    ctx.cancelAll = true;
    EXPECT_TRUE(signAgain()->skip);
    // The count is still 1 after three preparations: the second was settled by overwriteAll and
    // the third by cancelAll. The scripted answers are used up by then, so another question would
    // have been answered with an interrupt.
    EXPECT_EQ(window.askedOverwrite.size(), 1);
}

TEST_F(TaskFiles, EnvelopedXmlSignatureInPlaceAsksBeforeReplacingTheDocument) {
    writeText(dir.file("a.xml"), "<a/>");
    const QString renamed = q(dir.file("a-signed.xml"));
    struct Case {
        const char *name;
        int answer;
        bool replaceConfirmed, skip;
        QString output;
    };
    const Case cases[] = {
        {"replace", OverwriteReplace, true, false, q(dir.file("a.xml"))},
        {"leave", OverwriteLeave, false, true, q(dir.file("a.xml"))},
        {"rename", OverwriteRename, false, false, renamed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.askedOverwrite.clear();
        window.overwriteAnswers = {c.answer};
        window.newNames = QStringList{renamed};
        auto task = record(dir.file("a.xml"));
        task->checkExistingSignature = false;
        task->signatureFormat = 0;
        task->signatureType = 3;
        ASSERT_EQ(ctx.prepareSignTask(task), 0);
        // With format 0 and type 3 the signature goes inside the XML, so the file at risk is the
        // user's own document and not an earlier signature.
        ASSERT_EQ(task->outputPath, task->inputPath);
        ASSERT_EQ(ctx.prepareOutputFile(task), 0);
        EXPECT_EQ(window.askedOverwrite, QStringList{q(dir.file("a.xml"))});
        EXPECT_EQ(task->replaceConfirmed, c.replaceConfirmed);
        EXPECT_EQ(task->skip, c.skip);
        EXPECT_EQ(task->outputPath, c.output);
    }
    // Even the "replace" answer leaves the document untouched at this stage. The answer is merely
    // recorded, and the replacement belongs to finishOutputFile.
    EXPECT_EQ(readText(dir.file("a.xml")), "<a/>");
}

TEST_F(TaskFiles, DetachedDocumentGoesBesideItsSignatureUnlessReplaceAllEndedTheStep) {
    fs::create_directories(dir.file("out"));
    writeText(dir.file("a.doc"), "treść");
    ctx.guiConfig->currentOutputFolder = q(dir.file("out"));
    auto prepared = [&] {
        auto task = record(dir.file("a.doc"));
        task->checkExistingSignature = false;
        task->signatureFormat = 0;
        task->signatureType = 2;
        EXPECT_EQ(ctx.prepareSignTask(task), 0);
        return task;
    };
    // An older signature in the output folder makes the first task ask its question. It is still
    // there for the second task, because neither task is finished.
    writeText(dir.file("out") / "a.doc.xades", "old");
    window.overwriteAnswers = {OverwriteReplace};
    auto single = prepared();
    ASSERT_EQ(ctx.prepareOutputFile(single), 0);
    EXPECT_EQ(single->documentSourcePath, q(dir.file("a.doc")));
    // The task now works on the copy in the output folder, so signature and document lie side by
    // side, and documentSourcePath remembers where the document came from.
    EXPECT_EQ(single->inputPath, q(dir.file("out") / "a.doc"));
    EXPECT_EQ(single->outputPath, q(dir.file("out") / "a.doc.xades"));
    EXPECT_EQ(readText(dir.file("out") / "a.doc"), "treść");

    // The first task's copy is removed so that the last check can tell whether the second task
    // made one of its own.
    fs::remove(dir.file("out") / "a.doc");
    ctx.overwriteAll = true;
    auto all = prepared();
    ASSERT_EQ(ctx.prepareOutputFile(all), 0);
    EXPECT_TRUE(all->replaceConfirmed);
    EXPECT_TRUE(all->documentSourcePath.isEmpty());
    EXPECT_FALSE(fs::exists(dir.file("out") / "a.doc"));
}

TEST_F(TaskFiles, CopyAskingAnswers) {
    writeText(dir.file("source.txt"), "nowy");
    struct Case {
        const char *name;
        int answer;
        QString newName;
        bool result, cancelAll, overwriteAll;
        const char *target, *targetText;
    };
    const QString renamed = q(dir.file("renamed.txt"));
    // A true result means that the run may go on, not that something was copied: "leave" and an
    // empty new name both return true with the old text in place. Of these answers, "interrupt"
    // alone returns false.
    const Case cases[] = {
        {"replace", OverwriteReplace, {}, true, false, false, "target.txt", "nowy"},
        {"replace all", OverwriteReplaceAll, {}, true, false, true, "target.txt", "nowy"},
        {"leave", OverwriteLeave, {}, true, false, false, "target.txt", "stary"},
        {"interrupt", OverwriteInterrupt, {}, false, true, false, "target.txt", "stary"},
        {"rename", OverwriteRename, renamed, true, false, false, "renamed.txt", "nowy"},
        {"rename to nothing", OverwriteRename, {}, true, false, false, "target.txt", "stary"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ctx.cancelAll = ctx.overwriteAll = false;
        fs::remove(dir.file("renamed.txt"));
        // The target is written anew for each row, since a replace leaves "nowy" in it and the
        // next "leave" could not then be told from a copy.
        writeText(dir.file("target.txt"), "stary");
        window.overwriteAnswers = {c.answer};
        window.newNames = QStringList{c.newName};
        QString target = q(dir.file("target.txt"));
        EXPECT_EQ(ctx.copyFileAsking(q(dir.file("source.txt")), target), c.result);
        EXPECT_EQ(ctx.cancelAll, c.cancelAll);
        EXPECT_EQ(ctx.overwriteAll, c.overwriteAll);
        // The target is passed by reference and follows a rename: it goes in as target.txt and
        // comes back as renamed.txt. The caller has to use the returned value from then on.
        EXPECT_EQ(target, q(dir.file(c.target)));
        EXPECT_EQ(readText(dir.file(c.target)), c.targetText);
    }
    // A stopped run copies nothing; a missing target is copied without asking.
    ctx.cancelAll = true;
    QString target = q(dir.file("fresh.txt"));
    EXPECT_FALSE(ctx.copyFileAsking(q(dir.file("source.txt")), target));
    ctx.cancelAll = false;
    window.askedOverwrite.clear();
    EXPECT_TRUE(ctx.copyFileAsking(q(dir.file("source.txt")), target));
    EXPECT_EQ(readText(dir.file("fresh.txt")), "nowy");
    EXPECT_TRUE(window.askedOverwrite.isEmpty());
}

TEST_F(TaskFiles, FinishingMovesTheNewFileOverTheOldOne) {
    writeText(dir.file("a.doc"), "treść");
    writeText(dir.file("a.doc.sig"), "old signature");
    auto task = record(dir.file("a.doc"));
    task->checkExistingSignature = false;
    task->signatureFormat = 1;
    task->signatureType = 2;
    ASSERT_EQ(ctx.prepareSignTask(task), 0);
    window.overwriteAnswers = {OverwriteReplace};
    ASSERT_EQ(ctx.prepareOutputFile(task), 0);

    // No new file: the old output stays whole.
    EXPECT_EQ(ctx.finishOutputFile(task), -6);
    EXPECT_EQ(readText(dir.file("a.doc.sig")), "old signature");

    writeText(dir.file("a.doc.rpr"), "new signature");
    ASSERT_EQ(ctx.finishOutputFile(task), 0);
    EXPECT_EQ(readText(dir.file("a.doc.sig")), "new signature");
    EXPECT_FALSE(fs::exists(dir.file("a.doc.rpr")));
    EXPECT_EQ(readText(dir.file("a.doc")), "treść");
    EXPECT_TRUE(task->attributesValid);
}

TEST_F(TaskFiles, FinishingReplacesALinkAtTheTargetNotWhatItPointsTo) {
    writeText(dir.file("a.doc"), "treść");
    writeText(dir.file("elsewhere"), "not ours");
    fs::create_symlink(dir.file("elsewhere"), dir.file("a.doc.sig"));
    auto task = record(dir.file("a.doc"));
    task->checkExistingSignature = false;
    task->signatureFormat = 1;
    task->signatureType = 2;
    ASSERT_EQ(ctx.prepareSignTask(task), 0);
    // The confirmation is set by hand in place of prepareOutputFile, so no question is asked and
    // the test covers the move alone.
    task->replaceConfirmed = true;
    writeText(dir.file("a.doc.rpr"), "new signature");
    ASSERT_EQ(ctx.finishOutputFile(task), 0);
    EXPECT_FALSE(fs::is_symlink(dir.file("a.doc.sig")));
    EXPECT_EQ(readText(dir.file("a.doc.sig")), "new signature");
    // Writing through the path a.doc.sig would follow the link and overwrite this file. Putting
    // the new file in place of the directory entry leaves it alone.
    EXPECT_EQ(readText(dir.file("elsewhere")), "not ours");
}

TEST_F(TaskFiles, CountersignatureOutputReplacesTheSignedFile) {
    writeText(dir.file("a.p7m"), "old");
    auto task = record(dir.file("a.p7m"));
    task->action = ActionContraSignature;
    ASSERT_EQ(ctx.prepareCountersignatureOutput(task), 0);
    // Unlike signing, a countersignature carries the intermediate name in outputPath itself until
    // the end. Finishing moves a.p7m.rpr over a.p7m and then sets outputPath to the final name, so
    // the path should be read again after that call.
    EXPECT_EQ(task->outputPath, q(dir.file("a.p7m.rpr")));
    EXPECT_EQ(task->outputExists, 0);
    writeText(dir.file("a.p7m.rpr"), "countersigned");
    ASSERT_EQ(ctx.finishOutputFile(task), 0);
    EXPECT_EQ(readText(dir.file("a.p7m")), "countersigned");
    EXPECT_EQ(task->outputPath, q(dir.file("a.p7m")));
    EXPECT_FALSE(fs::exists(dir.file("a.p7m.rpr")));
}

TEST_F(TaskFiles, TemporaryCopiesArePrivatePdfNamedAndNeverFollowALink) {
    writeText(dir.file("source.txt"), "zawartość");
    QString first, second;
    ASSERT_EQ(ctx.makeTemporaryCopy(q(dir.file("source.txt")), first), 0);
    ASSERT_EQ(ctx.makeTemporaryCopy(q(dir.file("source.txt")), second), 0);
    EXPECT_NE(first, second);
    const fs::path folder = dir.file("cache") / "orvalis";
    for (const QString &copy : {first, second}) {
        EXPECT_EQ(QFileInfo(copy).path(), q(folder));
        EXPECT_TRUE(copy.startsWith(q(folder / "OV-temporary-file-")));
        EXPECT_TRUE(copy.endsWith(".pdf"));
        EXPECT_EQ(readText(copy.toStdString()), "zawartość");
    }
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask takes in the setuid, setgid and sticky bits as well, so the folder's mode has to be
    // exactly 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    struct stat file;
    ASSERT_EQ(::stat(first.toUtf8().constData(), &file), 0);
    // Just the group and other bits are tested here. A mode of 0600 or 0700 would pass, while 0644
    // would fail.
    EXPECT_EQ(file.st_mode & 077, 0u);

    // A folder planted as a link is not used.
    fs::remove_all(folder);
    fs::create_directories(dir.file("planted"));
    // A link to a directory looks like a directory to any check that follows links, so the folder
    // has to be examined as a link too. The planted folder staying empty shows that no copy went
    // through it.
    fs::create_symlink(dir.file("planted"), folder);
    QString copy;
    EXPECT_EQ(ctx.makeTemporaryCopy(q(dir.file("source.txt")), copy), 58);
    EXPECT_TRUE(fs::is_empty(dir.file("planted")));
    EXPECT_EQ(ctx.makeTemporaryCopy(q(dir.file("missing.txt")), copy), 58);
}

TEST_F(TaskFiles, FinishingRemovesTheTemporaryCopyOfTheInput) {
    writeText(dir.file("a.pdf"), pdftest::pagesDocument(1));
    auto task = record(dir.file("a.pdf"));
    ASSERT_EQ(ctx.prepareSignTask(task), 0);
    // As when the engine could not read the chosen file itself.
    QString copy;
    ASSERT_EQ(ctx.makeTemporaryCopy(task->inputPath, copy), 0);
    task->chosenInputPath = task->inputPath;
    task->inputPath = copy;
    // The intermediate is named after the copy, so it lies in the cache folder too. The output
    // path was fixed by prepareSignTask before the input was swapped and still points to a.pdf.
    task->temporaryOutputPath = copy + ".rpr";
    task->replaceConfirmed = true;
    writeText(task->temporaryOutputPath.toStdString(), "signed PDF");
    ASSERT_EQ(ctx.finishOutputFile(task), 0);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Finishing puts the chosen path back as the input, since the copy it pointed to has just been
    // deleted.
    EXPECT_EQ(task->inputPath, q(dir.file("a.pdf")));
    EXPECT_EQ(readText(dir.file("a.pdf")), "signed PDF");
}

// Detached and attached CMS signatures made by openssl over documents of
// the folder.
class SignedBatch : public TaskFiles {
protected:
    void SetUp() override {
        TaskFiles::SetUp();
        const fs::path key = dir.file("key.pem"), cert = dir.file("cert.pem");
        // The -nodes option leaves the key without a passphrase and -subj supplies the name, so
        // openssl has nothing to ask for and the test cannot hang at a prompt.
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=Podpisujacy", "-days",
                    "2", "-keyout", key.string(), "-out", cert.string()});
        // The paths are captured by value because key and cert are locals of SetUp, and the
        // function is called after SetUp has returned. The -binary option signs the document's
        // bytes as they are, without converting line endings.
        sign = [=, this](const std::string &document, const std::string &signature, bool attached) {
            std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-in", dir.file(document).string(),
                                          "-signer", cert.string(), "-inkey", key.string(), "-outform", "DER",
                                          "-out", dir.file(signature).string()};
            // By default openssl leaves the content out of the signature. This option embeds it,
            // which makes the difference between a detached and an attached signature here.
            if (attached) argv.push_back("-nodetach");
            runChecked(argv);
        };
    }
    std::function<void(const std::string &, const std::string &, bool)> sign;
};

TEST_F(SignedBatch, DetachedDocumentsAcrossABatch) {
    writeText(dir.file("doc.txt"), "dokument");
    writeText(dir.file("plain.txt"), "bez podpisu");
    writeText(dir.file("lone.txt"), "bez pary");
    sign("doc.txt", "doc.txt.p7s", false);
    sign("doc.txt", "doc.txt.sig", false);
    sign("lone.txt", "lone.txt.p7s", false);
    // The document has to exist while it is signed, so it is removed afterwards. What remains is a
    // signature whose document cannot be found.
    fs::remove(dir.file("lone.txt"));
    // One order puts a signature before its document and the other puts the document first.
    // Pairing must not depend on which is met first, so both runs expect the same results.
    const QStringList orders[] = {
        {q(dir.file("doc.txt.p7s")), q(dir.file("doc.txt")), q(dir.file("doc.txt.sig")), q(dir.file("plain.txt")),
         q(dir.file("lone.txt.p7s"))},
        {q(dir.file("doc.txt")), q(dir.file("doc.txt.p7s")), q(dir.file("plain.txt")), q(dir.file("doc.txt.sig")),
         q(dir.file("lone.txt.p7s"))},
    };
    for (const QStringList &files : orders) {
        SCOPED_TRACE(files.join(' ').toStdString());
        OVTaskList tasks;
        FailedFileList failed;
        // The signature whose document is gone asks for it; the question is
        // closed without a choice.
        ModalAnswerer answerer;
        ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, files, tasks, failed));
        EXPECT_EQ(answerer.dialogs, 1);
        ASSERT_EQ(tasks.size(), 3);
        // The lone signature comes last in both orders. Taking it out leaves the two signatures of
        // doc.txt, which share the checks in the loop below.
        const QSharedPointer<OVTaskParam> lone = tasks.takeLast();
        EXPECT_EQ(lone->inputPath, q(dir.file("lone.txt.p7s")));
        EXPECT_EQ(lone->detachedDocuments, QStringList{q(dir.file("lone.txt"))});
        // The expected document is still listed, named by dropping ".p7s" from lone.txt.p7s, and
        // the code at the same index says that it was not available. The two lists have to be read
        // in step.
        EXPECT_EQ(lone->detachedDocumentResults, QList<int>{-16});
        for (const auto &task : tasks) {
            EXPECT_EQ(task->detached, 1);
            EXPECT_EQ(task->signatureType, 2);
            EXPECT_EQ(task->detachedDocuments, QStringList{q(dir.file("doc.txt"))});
            EXPECT_EQ(task->detachedDocumentResults, QList<int>{0});
        }
        // The document itself is not reported, the unsigned file is (89).
        EXPECT_EQ(failed, (FailedFileList{{q(dir.file("plain.txt")), 89}}));
    }
}

TEST_F(SignedBatch, SignedContentOutputNames) {
    writeText(dir.file("doc.txt"), "dokument");
    sign("doc.txt", "doc.txt.p7m", true);
    sign("doc.txt", "signed", true);
    // The dot sits in the folder's name to catch a search over the whole path: cutting "v.1/noext"
    // at its last dot would yield "v" as a document name.
    fs::create_directories(dir.file("v.1"));
    sign("doc.txt", "v.1/noext", true);
    OVTaskList tasks;
    FailedFileList failed;
    ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify,
                                     {q(dir.file("doc.txt.p7m")), q(dir.file("signed")), q(dir.file("v.1/noext"))},
                                     tasks, failed));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0]->outputPath, q(dir.file("doc.txt")));
    // The document doc.txt is still beside the signature, so writing out the signed content would
    // meet an existing file.
    EXPECT_EQ(tasks[0]->outputExists, 1);
    EXPECT_EQ(tasks[0]->detached, 0);
    // A name without "." has no document name, also in a folder named with one.
    EXPECT_EQ(failed, (FailedFileList{{q(dir.file("signed")), -15}, {q(dir.file("v.1/noext")), -15}}));

    // Signing is refused by this function as a whole, with false instead of an entry in failed.
    // Records for signing go through prepareSignTasks.
    EXPECT_FALSE(ctx.prepareFileTasks(ActionSign, {q(dir.file("doc.txt.p7m"))}, tasks, failed));
}

TEST_F(SignedBatch, SignatureUpdatesWriteBesideAndReplace) {
    writeText(dir.file("doc.txt"), "dokument");
    sign("doc.txt", "doc.txt.p7m", true);
    fs::create_directories(dir.file("out"));
    ctx.guiConfig->currentOutputFolder = q(dir.file("out"));
    OVTaskList tasks;
    FailedFileList failed;
    ASSERT_TRUE(ctx.prepareFileTasks(ActionTimestamp, {q(dir.file("doc.txt.p7m"))}, tasks, failed));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    const auto &task = tasks[0];
    EXPECT_EQ(task->action, ActionTimestamp);
    // The intermediate stays beside the input while the final path is in the output folder, so
    // finishing has to move the file from one folder to the other.
    EXPECT_EQ(task->temporaryOutputPath, q(dir.file("doc.txt.p7m.rpr")));
    EXPECT_EQ(task->outputPath, q(dir.file("out") / "doc.txt.p7m"));
    EXPECT_EQ(task->replaceTarget, 1);
    EXPECT_EQ(task->outputExists, 0);

    writeText(dir.file("doc.txt.p7m.rpr"), "timestamped");
    ASSERT_EQ(ctx.finishOutputFile(task), 0);
    EXPECT_EQ(readText(dir.file("out") / "doc.txt.p7m"), "timestamped");
}

TEST_F(SignedBatch, VerifiedDetachedDocumentsAreCopiedToTheOutputFolder) {
    writeText(dir.file("doc.txt"), "dokument");
    sign("doc.txt", "doc.txt.p7s", false);
    fs::create_directories(dir.file("out"));
    ctx.guiConfig->currentOutputFolder = q(dir.file("out"));
    OVTaskList tasks;
    FailedFileList failed;
    ASSERT_TRUE(ctx.prepareFileTasks(ActionVerify, {q(dir.file("doc.txt.p7s"))}, tasks, failed));
    ASSERT_EQ(tasks.size(), 1);
    ASSERT_EQ(ctx.prepareOutputFile(tasks[0]), 0);
    ASSERT_EQ(ctx.finishOutputFile(tasks[0]), 0);
    // Verifying a detached signature makes no new signature file. What reaches the output folder
    // is the document it covers, checked after both the prepare and the finish step.
    EXPECT_EQ(readText(dir.file("out") / "doc.txt"), "dokument");
}

}  // namespace
