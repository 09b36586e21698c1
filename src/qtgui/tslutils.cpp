#include "src/qtgui/tslutils.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QVector>

#include <cstring>
#include <ctime>

#include "src/base/api/orvapi.h"
#include "src/qtgui/progressemiter.h"
#include "src/qtgui/tsllistinfo.h"

namespace {

struct CountryEntry {
    const char *code;
    const char *name;
};

const CountryEntry kCountries[] = {
    {"EU", QT_TRANSLATE_NOOP("TSLUtils", "Unia Europejska")},
    {"AT", QT_TRANSLATE_NOOP("TSLUtils", "Austria")},
    {"BE", QT_TRANSLATE_NOOP("TSLUtils", "Belgia")},
    {"BG", QT_TRANSLATE_NOOP("TSLUtils", "Bułgaria")},
    {"CY", QT_TRANSLATE_NOOP("TSLUtils", "Cypr")},
    {"CZ", QT_TRANSLATE_NOOP("TSLUtils", "Czechy")},
    {"DE", QT_TRANSLATE_NOOP("TSLUtils", "Niemcy")},
    {"DK", QT_TRANSLATE_NOOP("TSLUtils", "Dania")},
    {"EE", QT_TRANSLATE_NOOP("TSLUtils", "Estonia")},
    {"EL", QT_TRANSLATE_NOOP("TSLUtils", "Grecja")},
    {"ES", QT_TRANSLATE_NOOP("TSLUtils", "Hiszpania")},
    {"FI", QT_TRANSLATE_NOOP("TSLUtils", "Finlandia")},
    {"FR", QT_TRANSLATE_NOOP("TSLUtils", "Francja")},
    {"HR", QT_TRANSLATE_NOOP("TSLUtils", "Chorwacja")},
    {"HU", QT_TRANSLATE_NOOP("TSLUtils", "Węgry")},
    {"IE", QT_TRANSLATE_NOOP("TSLUtils", "Irlandia")},
    {"IS", QT_TRANSLATE_NOOP("TSLUtils", "Islandia")},
    {"IT", QT_TRANSLATE_NOOP("TSLUtils", "Włochy")},
    {"LI", QT_TRANSLATE_NOOP("TSLUtils", "Liechtenstein")},
    {"LT", QT_TRANSLATE_NOOP("TSLUtils", "Litwa")},
    {"LU", QT_TRANSLATE_NOOP("TSLUtils", "Luksemburg")},
    {"LV", QT_TRANSLATE_NOOP("TSLUtils", "Łotwa")},
    {"MT", QT_TRANSLATE_NOOP("TSLUtils", "Malta")},
    {"NL", QT_TRANSLATE_NOOP("TSLUtils", "Holandia")},
    {"NO", QT_TRANSLATE_NOOP("TSLUtils", "Norwegia")},
    {"PL", QT_TRANSLATE_NOOP("TSLUtils", "Polska")},
    {"PT", QT_TRANSLATE_NOOP("TSLUtils", "Portugalia")},
    {"RO", QT_TRANSLATE_NOOP("TSLUtils", "Rumunia")},
    {"SE", QT_TRANSLATE_NOOP("TSLUtils", "Szwecja")},
    {"SI", QT_TRANSLATE_NOOP("TSLUtils", "Słowenia")},
    {"SK", QT_TRANSLATE_NOOP("TSLUtils", "Słowacja")},
    {"UK", QT_TRANSLATE_NOOP("TSLUtils", "Anglia")},
};

QString translated(const char *source)
{
    return QCoreApplication::translate("TSLUtils", source);
}

// The texts orvEnumerateTSL hands out belong to the EU list held by the
// engine, which a download of "EU" on the pool thread replaces. Such a
// download and each enumeration step with the copying of its texts take
// this lock, so no text is read after its list was released.
QMutex &storeTextsLock()
{
    static QMutex lock;
    return lock;
}

struct EnumeratedList {
    QString code;
    QString url;
    int status = 0;
    int age = -1;
};

// One step of the enumeration after `cursor` (empty: the first list); false
// at the end or on an engine error.
bool nextList(const QByteArray &cursor, EnumeratedList &out)
{
    QMutexLocker guard(&storeTextsLock());
    const char *code = cursor.isEmpty() ? nullptr : cursor.constData();
    const char *url = nullptr;
    int status = 0;
    int age = -1;
    if (orvEnumerateTSL(&code, &url, &status, &age) != 0 || !code)
        return false;
    out.code = QString::fromUtf8(code);
    out.url = url ? QString::fromUtf8(url) : QString();
    out.status = status;
    out.age = age;
    return true;
}

// Every list the engine enumerates, in its order; what was collected before
// an error stays.
QVector<EnumeratedList> enumerateLists()
{
    QVector<EnumeratedList> lists;
    QByteArray cursor;
    EnumeratedList entry;
    while (nextList(cursor, entry)) {
        lists.append(entry);
        cursor = entry.code.toUtf8();
    }
    return lists;
}

}  // namespace

TSLUtils::TSLUtils(QObject *parent) : QObject(parent), pool(new QThreadPool(this))
{
    pool->setMaxThreadCount(1);
    for (const CountryEntry &entry : kCountries)
        countryNames.insert(QString::fromLatin1(entry.code), translated(entry.name));
    registerTslListInfoMetaType();
}

TSLUtils::~TSLUtils()
{
    waitForPool();
}

bool TSLUtils::countryName(const QString &code, QString &name) const
{
    name.clear();
    const QString stored = countryNames.value(code);
    if (!stored.isEmpty())
        name = translated(stored.toUtf8().constData());
    return !name.isEmpty();
}

void TSLUtils::waitForPool()
{
    pool->waitForDone(-1);
}

QString TSLUtils::statusText(int status)
{
    switch (status) {
    case 0:
        return QCoreApplication::translate("TSLUtils", "Brak listy");
    case 1:
        return QCoreApplication::translate("TSLUtils", "Załadowana");
    case 2:
        return QCoreApplication::translate("TSLUtils", "Niezaładowana");
    default:
        return QCoreApplication::translate("TSLUtils", "Nieznany");
    }
}

QString TSLUtils::fileTimeText(const char *path)
{
    struct stat status {};
    std::time_t modified = 0;
    if (path && *path && ::stat(path, &status) == 0)
        modified = status.st_mtime;
    std::tm local {};
    char buffer[128] = {};
    if (!localtime_r(&modified, &local) || std::strftime(buffer, sizeof buffer, "%d.%m.%Y %H:%M:%S", &local) == 0)
        return {};
    return QString::fromLocal8Bit(buffer);
}

QString TSLUtils::rowText(const QString &code, const QString &url, int status, const QString &fileTime) const
{
    QString name;
    countryName(code, name);
    const QString lineStart = QStringLiteral("\n\t ");
    const QString separator = QStringLiteral(" : ");
    QString text = name + QStringLiteral(" (") + code + QStringLiteral(")");
    text += lineStart + QCoreApplication::translate("TSLUtils", "Status") + separator + statusText(status);
    if (status != 0)
        text += lineStart + QCoreApplication::translate("TSLUtils", "Ostatnio pobrana") + separator + fileTime;
    text += lineStart + QCoreApplication::translate("TSLUtils", "Adres listy") + separator + url;
    return text;
}

void TSLUtils::buildTSLListDataModel(ORVctx *ctx, QStandardItemModel *model)
{
    (void)ctx;  // the trusted-list store is process-wide
    if (!model)
        return;
    for (const EnumeratedList &list : enumerateLists()) {
        // Zero-filled: the engine writes the path without its terminator
        // and refuses one that would not leave room for it.
        char fileName[512] = {};
        const QByteArray code = list.code.toUtf8();
        orvGetTSLFilename(code.constData(), fileName);
        fileName[sizeof fileName - 1] = '\0';
        auto *item = new QStandardItem(rowText(list.code, list.url, list.status, fileTimeText(fileName)));
        item->setData(QVariant::fromValue(TslListInfo(list.code, list.url, list.status, list.age)), TslListInfoRole);
        model->appendRow(item);
    }
    model->sort(0, Qt::AscendingOrder);
}

void TSLUtils::downloadTSLIntoContext(ORVctx *ctx, ProgressEmiter *emitter)
{
    (void)ctx;
    {
        QMutexLocker guard(&storeTextsLock());
        orvNetGetTSL("EU");
    }
    for (const EnumeratedList &list : enumerateLists())
        pool->start(new DownloadTSLTask(list.code, emitter), 0);
    pool->start(new EndDownloadTSLTask(emitter), 0);
}

DownloadTSLTask::DownloadTSLTask(const QString &countryCode, ProgressEmiter *emitter)
    : countryCode(countryCode), emitter(emitter)
{
    setAutoDelete(true);
}

void DownloadTSLTask::run()
{
    if (!emitter || emitter->isCancelled())
        return;
    {
        const QByteArray code = countryCode.toUtf8();
        QMutexLocker guard(&storeTextsLock());
        orvNetGetTSL(code.constData());
    }
    emitter->emitProgress();
}

EndDownloadTSLTask::EndDownloadTSLTask(ProgressEmiter *emitter) : DownloadTSLTask(QString(), emitter) {}

void EndDownloadTSLTask::run()
{
    if (emitter)
        emitter->emitDone();
}
