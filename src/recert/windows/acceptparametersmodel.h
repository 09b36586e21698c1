#pragma once

// The renewal summary's values without widgets: dates, the new validity
// period, the carrier texts and the new subject's values.

#include <QCoreApplication>
#include <QDate>
#include <QString>

#include <vector>

#include "src/recert/windows/recertdata.h"

class AcceptRecertificationParametersModel {
    Q_DECLARE_TR_FUNCTIONS(AcceptRecertificationParametersModel)
public:
    // "%1-%2-%3": day and month with two digits, the year in decimal.
    static QString formatDate(int year, int month, int day);
    // "od <start> do <end>".
    static QString periodText(const QString &start, const QString &end);

    // The new period: `start` and `end` texts when both are given, else
    // computed. The start is `today` for beginning 0, else the old end; the
    // end adds `validPeriod` calendar months (clamped to the month's last
    // day) and, when carrying over, the signed days from today to the old
    // end, at most `maxAdditionalDays`.
    static QString newPeriodText(const QString &start, const QString &end, const QDate &today, const QDate &oldEnd,
                                 int maxAdditionalDays, int validPeriod, bool plusRemainingDays, int beginning);

    // newDeviceType and oldDeviceType for a carrier choice; false for a
    // choice the form keeps its texts for.
    static bool deviceTexts(int carrierChoice, bool oldInRemoteService, QString &newDevice, QString &oldDevice);

    // The value of the first entry of that attribute type, or empty.
    static QString newDnValue(const std::vector<NewDnEntry> &entries, int attributeType);
};
