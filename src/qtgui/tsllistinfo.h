#pragma once

// One trusted list as the engine enumerates it, attached to its row of the
// trusted-list page (role Qt::UserRole + 18).

#include <QMetaType>
#include <QObject>
#include <QString>

class TslListInfo : public QObject {
    Q_OBJECT
public:
    explicit TslListInfo(QObject *parent = nullptr);
    TslListInfo(const QString &countryCode, const QString &url, int status, int age);
    TslListInfo(const TslListInfo &other);
    TslListInfo &operator=(const TslListInfo &other);
    ~TslListInfo() override;

    QString countryCode;
    QString url;
    // 0 no stored list, 1 loaded in the engine, 2 stored but not loaded.
    int status = 0;
    // Seconds since the stored file was written, -1 when unknown.
    int age = -1;
};
Q_DECLARE_METATYPE(TslListInfo)

// The item role that holds a row's TslListInfo.
constexpr int TslListInfoRole = Qt::UserRole + 18;

// Registers "TslListInfo" with Qt's meta-type system (once, any thread).
void registerTslListInfoMetaType();
