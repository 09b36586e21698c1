// The program's catalogues: each language the program ships switches the
// open main window (each view), the settings dialog and the signature options
// window to it, leaving no Polish text in their widgets; so too the windows
// that may be open when the language changes (card diagnostics and the PIN
// change over a scripted token, document view, signature information, the
// selection dialogs, both wizards), each titled by its name; every other
// window and box the program shows, made in each language (the PIN dialog of
// every kind among them); some main-window texts checked exactly; Qt's
// standard buttons follow the language, Polish included; the language list
// offers what is shipped and shows the language in use, each name whole.

#include "scriptedpkcs11.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMutex>
#include <QStatusBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/base/api/orvapi.h"
#include "src/qtgui/carddiagnosticmainwindow.h"
#include "src/qtgui/certdialog.h"
#include "src/qtgui/changepindialog.h"
#include "src/qtgui/changetokenpinwindow.h"
#include "src/qtgui/cloudacceptondevicedialog.h"
#include "src/qtgui/cloudpindialog.h"
#include "src/qtgui/contrsignaturewizard.h"
#include "src/qtgui/dialogaddsignature.h"
#include "src/qtgui/dialogsign.h"
#include "src/qtgui/documentviewdialog.h"
#include "src/qtgui/graphicalsignatureoptions.h"
#include "src/qtgui/graphicalsignaturewindow.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvalismaindialog.h"
#include "src/qtgui/orvalismaingbox.h"
#include "src/qtgui/overwriteextquestiondialog.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/raportdialog.h"
#include "src/qtgui/renamefiledialog.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/refreshpkcs11dataworker.h"
#include "src/qtgui/selectprofiledialog.h"
#include "src/qtgui/selecttokendialog.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "src/qtgui/signatureinfodialog.h"
#include "src/qtgui/settingsdialog.h"
#include "src/qtgui/settingsgeneralwidget.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/settingstabwidget.h"
#include "src/qtgui/settingsxmldocsconfigdialog.h"
#include "src/qtgui/signatureattributesdialog.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/placementfiles.h"
#include "src/qtgui/tests/settingstest.h"
#include "src/qtgui/tokentreeview.h"
#include "src/qtgui/userselectdetachedfilesdialog.h"
#include "src/qtgui/verifysignaturewizard.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/wholeentries.h"
#include "testsupport/tempdir.h"

namespace {

// The messages of the program's catalogue: context and Polish source text.
std::vector<std::pair<QByteArray, QByteArray>> catalogueMessages()
{
    QFile file(QStringLiteral(SIGNER_TS_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << SIGNER_TS_FILE;
    std::vector<std::pair<QByteArray, QByteArray>> messages;
    QByteArray context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText().toUtf8();
        else if (xml.name() == QLatin1String("source"))
            messages.emplace_back(context, xml.readElementText().toUtf8());
    }
    return messages;
}

// The source texts that the catalogue installed now translates into another
// text: a widget still showing one took it from a context the catalogue
// does not have, or was not translated again.
std::set<QString> translatedSources(const std::vector<std::pair<QByteArray, QByteArray>> &messages)
{
    std::set<QString> sources;
    for (const auto &[context, source] : messages) {
        const QString polish = QString::fromUtf8(source);
        if (QCoreApplication::translate(context.constData(), source.constData()) != polish)
            sources.insert(polish);
    }
    return sources;
}

// Words that give a Polish text away when it has no Polish letter.
const QRegularExpression &polishWords()
{
    static const QRegularExpression words(
        QStringLiteral("\\b(Podpisz|Podpis|Weryfikuj|Zamknij|Ustawienia|Karta|Wersja|Funkcje|Pliki|Plik|Certyfikat|"
                       "Certyfikaty|Dodaj|Wybierz|Zapisz|Anuluj|Szyfruj|Odszyfruj|Kontrasygnata|Diagnostyka|Listy|"
                       "Aktualizacje|Pobierz|Serwer|Uwierzytelnianie|Nazwa|Resetuj|Ustaw|Katalog|Katalogi|Algorytm|"
                       "Rozszerzenie|Opcje|Wyczyść|Sprawdź|Tak|Nie|dla|oraz|lub|jest|plików|podpisu|pieczęci)\\b"),
        QRegularExpression::UseUnicodePropertiesOption);
    return words;
}

// Polish texts of the program's windows and boxes; none may remain in
// another language, wherever it shows (a text without Polish letters or
// words of its own is caught here).
const char *const kPolishTexts[] = {
    // the PIN dialog of each kind
    "Wprowadź PIN", "Wprowadzanie PIN-u", "Wprowadzanie hasła", "Podaj PIN chroniący klucz do podpisywania",
    "Podaj hasło chroniące klucz do podpisywania", "Podaj hasło chroniące klucz do szyfrowania",
    "Podaj hasło chroniące nośnik punktów zaufania", "Podaj dodatkowy PIN chroniący klucz do podpisywania",
    "Podaj PIN#1 (PIN do karty)", "Wprowadzanie hasła do pieczęci", "Podaj hasło do pieczęci.",
    // buttons and titles many windows share
    "Anuluj", "Zamknij", "Dalej", "Wstecz", "Zapisz", "Pomoc", "Błąd!",
    // the boxes of the main window's buttons
    "Opcje karty są dostępne tylko dla profilu", "Wystąpił błąd podczas uruchamiania",
    "Wystąpił błąd przy uruchamianiu",
};

// The first of kPolishTexts that `text` holds; empty when none.
QString polishTextIn(const QString &text)
{
    for (const char *polish : kPolishTexts)
        if (text.contains(QString::fromUtf8(polish)))
            return QString::fromUtf8(polish);
    return {};
}

bool looksPolish(const QString &text, const std::set<QString> &translated)
{
    static const QRegularExpression letters(QStringLiteral("[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]"));
    // The language list names each language in itself.
    for (const LanguageEntry &entry : languageTable())
        if (text.trimmed() == QString::fromStdString(entry.nativeName))
            return false;
    // Short names ("OK", "PIN") may stay as they are in a translation.
    return text.contains(letters) || text.contains(polishWords()) || !polishTextIn(text).isEmpty() ||
           (text.size() > 3 && translated.count(text));
}

// A widget the user can reach: neither it nor a parent is hidden, except the
// pages a stack (tabs) holds behind the current one.
bool reachable(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *w = widget; w && w != top; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    return true;
}

// Every text of `top` and its reachable widgets, each with where it was found.
std::vector<std::pair<QString, QString>> shownTexts(QWidget *top)
{
    std::vector<std::pair<QString, QString>> texts;
    const auto add = [&texts](const QWidget *widget, const char *what, const QString &text) {
        if (!text.trimmed().isEmpty())
            texts.emplace_back(QLatin1String(widget->metaObject()->className()) + QLatin1Char(' ') +
                                   widget->objectName() + QLatin1Char('.') + QLatin1String(what),
                               text);
    };
    add(top, "windowTitle", top->windowTitle());
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (!reachable(widget, top))
            continue;
        if (widget->isWindow())
            add(widget, "windowTitle", widget->windowTitle());
        if (auto *label = qobject_cast<QLabel *>(widget))
            add(widget, "text", label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            add(widget, "text", button->text());
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            add(widget, "title", group->title());
        if (auto *tabs = qobject_cast<QTabWidget *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(widget, "tab", tabs->tabText(i));
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            for (int i = 0; i < combo->count(); ++i)
                add(widget, "item", combo->itemText(i));
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            add(widget, "placeholder", edit->placeholderText());
        if (auto *tree = qobject_cast<QTreeWidget *>(widget))
            for (int i = 0; i < tree->columnCount(); ++i)
                add(widget, "header", tree->headerItem()->text(i));
    }
    return texts;
}

class Translations : public SettingsTest {
protected:
    void TearDown() override
    {
        switchTo(QStringLiteral("pl"));
        SettingsTest::TearDown();
    }

    // As the program does on a language choice.
    void switchTo(const QString &code)
    {
        QLocale::setDefault(QLocale(code));
        OVGuiUtils::installTranslator(appTranslator, QStringLiteral("orvalis_%1.qm").arg(code));
        OVGuiUtils::installTranslator(qtTranslator, QStringLiteral("qt_%1.qm").arg(code));
        QCoreApplication::processEvents();
    }

    // `body` in each shipped language but Polish, switched to as the program
    // does; it gets the source texts the catalogue translates.
    void inEachOtherLanguage(const std::vector<std::pair<QByteArray, QByteArray>> &messages,
                             const std::function<void(const std::set<QString> &)> &body)
    {
        for (const LanguageEntry &entry : shippedLanguages()) {
            if (entry.code == "pl")
                continue;
            SCOPED_TRACE(entry.code);
            switchTo(QString::fromStdString(entry.code));
            ASSERT_FALSE(appTranslator.isEmpty()) << "the catalogue holds no translation";
            body(translatedSources(messages));
        }
    }

    // The settings dialog's language choice, as the user makes it.
    void choose(SettingsDialog &dialog, const QString &code)
    {
        QComboBox *box = dialog.form()->settingsWidget->form()->generalTab->form()->languageComboBox;
        box->setCurrentIndex(languageIndexByCode(code.toStdString()));
    }

    QTranslator appTranslator;
    QTranslator qtTranslator;
};

TEST_F(Translations, EveryLanguageButPolishHasItsCatalogueAndQtsOwn)
{
    for (const LanguageEntry &entry : languageTable()) {
        const QString code = QString::fromStdString(entry.code);
        SCOPED_TRACE(entry.code);
        QTranslator qt;
        EXPECT_TRUE(qt.load(QStringLiteral(":/trans/qt_%1.qm").arg(code)));
        QTranslator own;
        EXPECT_EQ(own.load(QStringLiteral(":/trans/orvalis_%1.qm").arg(code)), code != QLatin1String("pl"));
    }
}

TEST_F(Translations, NoPolishTextLeftInTheMainWindowAndTheSettingsDialog)
{
    const auto messages = catalogueMessages();
    ASSERT_GT(messages.size(), 100u);
    OrvalisMainDialog window;
    window.show();
    SettingsDialog dialog(&window);
    QObject::connect(&dialog, &SettingsDialog::languageChanged, &dialog,
                     [this](const QString &code) { switchTo(code); });
    dialog.show();
    // In Polish the check finds the Polish texts, so that it can find them.
    int polish = 0;
    for (const auto &[where, text] : shownTexts(&dialog))
        polish += looksPolish(text, {});
    EXPECT_GT(polish, 50);

    // The options window of the signing dialog, in both modes.
    SettingsSignatureDialog signatureOptions(false, nullptr);
    SettingsSignatureDialog sealOptions(true, nullptr);
    signatureOptions.show();
    sealOptions.show();
    const OrvalisMainDialog::Form &f = *window.form();

    for (const LanguageEntry &entry : shippedLanguages()) {
        if (entry.code == "pl")
            continue;
        SCOPED_TRACE(entry.code);
        choose(dialog, QString::fromStdString(entry.code));
        ASSERT_FALSE(appTranslator.isEmpty()) << "the catalogue holds no translation";
        const std::set<QString> translated = translatedSources(messages);
        const auto check = [&translated](QWidget *top) {
            for (const auto &[where, text] : shownTexts(top))
                EXPECT_FALSE(looksPolish(text, translated)) << where.toStdString() << ": " << text.toStdString();
        };
        // Each view of the main window's button column.
        for (QPushButton *view : {f.advancedViewButton, f.cardsOperationsButton, f.normalViewButton}) {
            view->click();
            check(&window);
        }
        for (QWidget *top : std::initializer_list<QWidget *>{&dialog, &signatureOptions, &sealOptions})
            check(top);
    }
}

TEST_F(Translations, WindowsOpenWhileTheLanguageChangesFollowIt)
{
    const auto messages = catalogueMessages();
    orvalis::test::TempDir folder;
    orvalis::test::ScriptedPkcs11 script(folder.path());
    // Names that no language translates.
    script.slotList.resize(1);
    script.slotList[0].label = "Demo 1";
    script.write();
    const std::string module = script.moduleAs("libscripted-a.so");
    RefreshPkcs11DataWorker::setLibraryListSource([module] { return QString::fromStdString(module); });
    // The profile, a token profile now, names the module.
    registry->cardProfile("Karta", module);
    ASSERT_TRUE(guiCtx().readProfile(true)) << answerer.texts();

    QMutex deviceLock;
    auto diagnostics = std::make_unique<CardDiagnosticMainWindow>(&deviceLock, nullptr);
    diagnostics->show();
    auto *diagnosticsTree = diagnostics->findChild<TokenTreeView *>("treeView");
    ASSERT_TRUE(waitFor([&] { return diagnosticsTree->model() && diagnosticsTree->model()->rowCount() > 0; }));
    auto pinWindow = std::make_unique<ChangeTokenPinWindow>(nullptr);
    pinWindow->show();
    auto *pinTree = pinWindow->findChild<TokenTreeView *>("treeView");
    ASSERT_TRUE(waitFor([&] { return pinTree->model() && pinTree->model()->rowCount() > 0; }));
    // Their details pane shows the token, with its byte counts.
    for (QWidget *window : std::initializer_list<QWidget *>{diagnostics.get(), pinWindow.get()}) {
        auto *tree = window->findChild<TokenTreeView *>("treeView");
        const QModelIndex token = tree->model()->index(0, 0, tree->model()->index(0, 0));
        ASSERT_TRUE(token.isValid());
        tree->setCurrentIndex(token);
        emit tree->tokenElementSelected(token.data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>(),
                                        token);
    }
    ASSERT_TRUE(diagnostics->findChild<QLabel *>("privateMemoryTotal")->text().contains(QString::fromUtf8("bajtów")));

    const std::filesystem::path plain = folder.path() / "notatka.txt";
    std::ofstream(plain) << "bez podpisu\n";
    DocumentViewDialog documentView;
    documentView.setFileName(QString::fromStdString(plain.string()));
    documentView.loadSignedFile();
    documentView.show();
    SignatureInfoDialog signatureInfo;
    signatureInfo.show();
    SelectTokenDialog tokens;
    TokenDescription token;
    token.label = QStringLiteral("Demo 1");
    token.serialNumber = QStringLiteral("0001");
    tokens.setTokens({token});
    tokens.show();
    SelectUserCertificateDialog certificates(nullptr);
    certificates.show();
    SelectProfileDialog profiles;
    profiles.setProfiles({QStringLiteral("Demo")});
    profiles.show();
    VerifySignatureWizard verification(ActionVerify);
    verification.show();
    ContrSignatureWizard countersignature;
    countersignature.show();
    const std::vector<QWidget *> windows{diagnostics.get(), pinWindow.get(), &documentView, &signatureInfo, &tokens,
                                         &certificates, &profiles, &verification, &countersignature};

    // Each is titled by its name, in every language.
    const auto titledByName = [&windows] {
        for (QWidget *window : windows)
            EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Orvalis Signature")))
                << window->metaObject()->className() << ": " << window->windowTitle().toStdString();
    };
    titledByName();
    const QString polishTitle = diagnostics->windowTitle();
    inEachOtherLanguage(messages, [&](const std::set<QString> &translated) {
        for (QWidget *window : windows)
            for (const auto &[where, text] : shownTexts(window))
                EXPECT_FALSE(looksPolish(text, translated))
                    << window->metaObject()->className() << " " << where.toStdString() << ": " << text.toStdString();
        for (QStatusBar *status : {diagnostics->statusBar(), pinWindow->statusBar()})
            EXPECT_FALSE(looksPolish(status->currentMessage(), translated)) << status->currentMessage().toStdString();
        titledByName();
        EXPECT_NE(diagnostics->windowTitle(), polishTitle);
    });
    // And back: the Polish texts return.
    switchTo(QStringLiteral("pl"));
    EXPECT_EQ(diagnostics->windowTitle(), polishTitle);
    EXPECT_TRUE(diagnostics->findChild<QLabel *>("privateMemoryTotal")->text().contains(QString::fromUtf8("bajtów")));
    EXPECT_EQ(verification.findChild<QPushButton *>("verifyButton")->text(), QStringLiteral("&Weryfikuj"));
    EXPECT_EQ(verification.page(0)->findChild<QGroupBox *>("selectedFilesGroupBox")->title(),
              QString::fromUtf8("Lista plików"));

    pinWindow.reset();
    diagnostics.reset();
    RefreshPkcs11DataWorker::setLibraryListSource({});
    Pkcs11Utils::instance().unloadDevice();
}

// Every window and box the program can show, each made after the language
// switch: none shows a Polish text, the PIN dialog of every kind included.
TEST_F(Translations, EveryWindowAndBoxMadeInALanguageShowsItsTexts)
{
    const auto messages = catalogueMessages();
    orvalis::test::TempDir folder;
    const orvalis::test::OpensslCert cert =
        orvalis::test::opensslIssueEc(folder.path(), "Jan Kowalski", "keyUsage = digitalSignature\n", 7, nullptr);
    SignedCertificate *decoded = nullptr;
    ASSERT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
    // The placement window's document.
    const std::filesystem::path document = folder.path() / "umowa.pdf";
    std::ofstream(document, std::ios::binary) << placementfiles::pageDocument(1);
    using orvalis::platform::RegistryHive;
    using orvalis::platform::RegistryKey;

    // The dialogs shown modally by the boxes' paths, with their texts.
    std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> modalDialogs;
    onDialog = [&modalDialogs](QDialog &dialog) {
        modalDialogs.emplace_back(QLatin1String(dialog.metaObject()->className()), shownTexts(&dialog));
        dialog.reject();
    };

    // In Polish the list finds the PIN dialog's texts, so that it can find them.
    {
        PinDialog polish(CardPin1, nullptr, true, QString::fromUtf8(kApplicationTitle));
        polish.show();
        int found = 0;
        for (const auto &[where, text] : shownTexts(&polish))
            found += !polishTextIn(text).isEmpty();
        EXPECT_EQ(found, 4) << "title, heading, prompt, cancel";
    }

    inEachOtherLanguage(messages, [&](const std::set<QString> &translated) {
        const auto check = [&translated](const QString &window, const QString &where, const QString &text) {
            EXPECT_FALSE(looksPolish(text, translated))
                << window.toStdString() << " " << where.toStdString() << ": " << text.toStdString();
        };
        // The placement window's renderer, in the installation folder.
        placementfiles::installRenderer(registry->root.path());
        const auto checkWindow = [&check](QWidget &window) {
            window.show();
            QCoreApplication::processEvents();
            const QString name = QLatin1String(window.metaObject()->className());
            for (const auto &[where, text] : shownTexts(&window))
                check(name, where, text);
            window.hide();
        };

        // The PIN dialog of every kind, in both wordings.
        for (const int kind : {SigningKey, DecryptionKey, TrustedListStore, AdditionalSigningPin, CardPin1,
                               SealPassword})
            for (const bool pinWording : {true, false}) {
                SCOPED_TRACE(kind);
                PinDialog dialog(kind, nullptr, pinWording, QString::fromUtf8(kApplicationTitle));
                checkWindow(dialog);
            }
        for (const bool seal : {false, true}) {
            CloudPinDialog pin(nullptr, seal);
            checkWindow(pin);
            CloudAcceptOnDeviceDialog accept(nullptr, seal ? 1 : 0, true);
            checkWindow(accept);
            DialogSign signing(nullptr, -1, seal);
            checkWindow(signing);
            GraphicalSignatureOptions options(QStringLiteral("Jan Kowalski"), seal, nullptr);
            checkWindow(options);
        }
        {
            QVector<PdfSigAppCtx> placements;
            auto *placement = new GraphicalSignature({QString::fromStdString(document.string())}, placements,
                                                     QStringLiteral("Jan Kowalski"), false, nullptr);
            checkWindow(*placement);
            placement->deleteLater();
            QCoreApplication::processEvents();
        }
        ChangePinDialog changePin(nullptr);
        checkWindow(changePin);
        CertDialog certificate(decoded, nullptr);
        checkWindow(certificate);
        DialogAddSignature addSignature;
        checkWindow(addSignature);
        DialogTimestamp timestamp;
        checkWindow(timestamp);
        OverwriteExtQuestionDialog overwrite{QFileInfo(QString::fromStdString(document.string()))};
        checkWindow(overwrite);
        RenameFileDialog rename;
        checkWindow(rename);
        PleaseWaitDialog wait(nullptr);
        checkWindow(wait);
        QtGuiProgressDialog progress;
        checkWindow(progress);
        RaportDialog report;
        checkWindow(report);
        SettingsXmlDocsConfigDialog xmlTypes;
        checkWindow(xmlTypes);
        SignatureAttributesDialog attributes;
        checkWindow(attributes);
        UserSelectDetachedFilesDialog detached(nullptr);
        checkWindow(detached);

        // The boxes of the main window's buttons: card options without a
        // PKCS#11 profile, programs missing from the installation folder,
        // and the GUI context's own boxes.
        answerer.boxes.clear();
        modalDialogs.clear();
        {
            OrvalisMainGBox group(nullptr);
            guiCtx().profileKind = 1;
            group.on_ChangePinButton_clicked();
            group.on_UnlockCardButton_clicked();
            // An installation folder that is not there: each launch fails with a box.
            RegistryKey key;
            ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, GuiConfig::kProgramKey, key), 0);
            ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString((folder.path() / "brak").string())), 0);
            group.on_RecertButton_clicked();
            group.on_ZVeraActivationButton_clicked();
            showErrorBox(QStringLiteral("-"));
            showErrorInformation(QStringLiteral("-"));
        }
        waitFor([this] { return answerer.boxes.size() >= 6; }, 2000);
        EXPECT_EQ(answerer.boxes.size(), 6u) << answerer.texts();
        for (const ShownBox &box : answerer.boxes) {
            check(QStringLiteral("box"), QStringLiteral("title"), box.title);
            check(QStringLiteral("box"), QStringLiteral("text"), box.text);
        }
        for (const auto &[name, texts] : modalDialogs)
            for (const auto &[where, text] : texts)
                check(name, where, text);
    });
    orvDeleteObject(decoded);
}

TEST_F(Translations, MainWindowTextsInEachLanguage)
{
    // text of: the caption, the view buttons, settings, close, two action buttons
    struct Row {
        const char *code;
        const char *basic, *advanced, *settings, *close, *sign, *verify;
    };
    const Row rows[] = {
        {"pl", "Funkcje podstawowe", "Funkcje zaawansowane", "Ustawienia...", "Zamknij", "Podpisz", "Weryfikuj"},
        {"en", "Basic functions", "Advanced functions", "Settings...", "Close", "Sign", "Verify"},
        {"ru", "Основные функции", "Расширенные функции", "Настройки...", "Закрыть", "Подписать", "Проверить"},
        {"uk", "Основні функції", "Розширені функції", "Налаштування...", "Закрити", "Підписати", "Перевірити"},
    };
    OrvalisMainDialog window;
    const OrvalisMainDialog::Form &f = *window.form();
    // Button texts carry their mnemonic marks.
    const auto plain = [](const QAbstractButton *button) { return button->text().remove(QLatin1Char('&')).toStdString(); };
    const auto action = [&](const char *name) { return plain(f.buttonsWidget->findChild<QPushButton *>(name)); };
    ASSERT_EQ(shippedLanguages().size(), std::size(rows));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        switchTo(QString::fromLatin1(row.code));
        EXPECT_EQ(f.currentMenuLabel->text().toStdString(), row.basic);
        EXPECT_EQ(plain(f.normalViewButton), row.basic);
        EXPECT_EQ(plain(f.advancedViewButton), row.advanced);
        EXPECT_EQ(plain(f.settingsButton), row.settings);
        EXPECT_EQ(plain(f.closeButton), row.close);
        EXPECT_EQ(action("SignatureButton"), row.sign);
        EXPECT_EQ(action("VerifySignatureButton"), row.verify);
        EXPECT_FALSE(QKeySequence::mnemonic(f.closeButton->text()).isEmpty());
    }
}

TEST_F(Translations, StandardButtonsFollowTheLanguage)
{
    const std::pair<const char *, const char *> rows[] = {
        {"pl", "Anuluj"}, {"en", "Cancel"}, {"ru", "Отмена"}, {"uk", "Скасувати"}};
    for (const auto &[code, cancel] : rows) {
        SCOPED_TRACE(code);
        switchTo(QString::fromLatin1(code));
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')).toStdString(), cancel);
    }
}

TEST_F(Translations, TheLanguageListOffersTheShippedLanguagesAndShowsTheOneInUse)
{
    std::vector<std::string> shipped;
    for (const LanguageEntry &entry : shippedLanguages())
        shipped.push_back(entry.code);
    EXPECT_EQ(shipped, (std::vector<std::string>{"pl", "en", "uk", "ru"}));
    // The program's font, as its start sets it: at 8 points the list's
    // entries need more than the box's width.
    const QFont testFont = QApplication::font();
    QFont programFont(QStringLiteral("Sagoe UI"));
    programFont.setPointSize(8);
    QApplication::setFont(programFont);
    for (const std::string &code : shipped) {
        SCOPED_TRACE(code);
        config().language = QString::fromStdString(code);
        SettingsDialog dialog(nullptr);
        QComboBox *box = dialog.form()->settingsWidget->form()->generalTab->form()->languageComboBox;
        ASSERT_EQ(box->count(), int(shipped.size()));
        for (int i = 0; i < box->count(); ++i)
            EXPECT_EQ(box->itemText(i).toStdString(), shippedLanguages()[std::size_t(i)].nativeName);
        EXPECT_EQ(box->currentIndex(), languageIndexByCode(code));
        // Each name whole, in the closed box and in its list, on the general page.
        dialog.show();
        dialog.form()->settingsWidget->setCurrentWidget(dialog.form()->settingsWidget->form()->generalTab);
        QCoreApplication::processEvents();
        EXPECT_EQ(cutComboEntries(*box), "");
    }
    QApplication::setFont(testFont);
}

}  // namespace
