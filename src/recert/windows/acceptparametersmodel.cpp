/*
 * Turns plain values into the display texts of the renewal summary and keeps no state between
 * calls. Both given and computed periods end in periodText, and computed dates pass through
 * formatDate first.
 */
#include "src/recert/windows/acceptparametersmodel.h"

#include <algorithm>

QString AcceptRecertificationParametersModel::formatDate(int year, int month, int day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year);
}

QString AcceptRecertificationParametersModel::periodText(const QString &start, const QString &end) {
    return tr("od") + QLatin1Char(' ') + start + QLatin1Char(' ') + tr("do") + QLatin1Char(' ') + end;
}

QString AcceptRecertificationParametersModel::newPeriodText(const QString &start, const QString &end,
                                                            const QDate &today, const QDate &oldEnd,
                                                            int maxAdditionalDays, int validPeriod,
                                                            bool plusRemainingDays, int beginning) {
    if (!start.isEmpty() && !end.isEmpty()) return periodText(start, end);
    const QDate from = beginning == 0 ? today : oldEnd;
    QDate to = from.addMonths(validPeriod);
    // The limit works only from above: with 40 days left and a maximum of 30, 30 are added. Months
    // are added before days, so 31-01-2024 plus one month gives 29-02-2024, and 10 carried days
    // then give 10-03-2024.
    if (plusRemainingDays) to = to.addDays(std::min<qint64>(today.daysTo(oldEnd), maxAdditionalDays));
    const auto text = [](const QDate &date) { return formatDate(date.year(), date.month(), date.day()); };
    return periodText(text(from), text(to));
}

bool AcceptRecertificationParametersModel::deviceTexts(int carrierChoice, bool oldInRemoteService, QString &newDevice,
                                                       QString &oldDevice) {
    const QString sameCarrier = tr("na dotychczasowym nośniku ");
    const QString card = tr("na karcie");
    const QString remote = tr("w chmurze (zVera)");
    switch (carrierChoice) {
    case 0: newDevice = sameCarrier; oldDevice = card; return true;
    case 1: newDevice = sameCarrier; oldDevice = remote; return true;
    // Only choices 2 and 3 consult oldInRemoteService; for 0 and 1 the choice itself fixes the old
    // carrier's text.
    case 2: newDevice = tr("na nowej karcie"); oldDevice = oldInRemoteService ? remote : card; return true;
    case 3: newDevice = remote; oldDevice = oldInRemoteService ? remote : card; return true;
    // Neither output has been assigned here, so the caller's strings stay as they were.
    default: return false;
    }
}

// The scan stops at the first match even when its value is empty.
QString AcceptRecertificationParametersModel::newDnValue(const std::vector<NewDnEntry> &entries, int attributeType) {
    for (const NewDnEntry &entry : entries)
        if (entry.kind == attributeType) return entry.value;
    return QString();
}
