#pragma once

#include <QList>
#include <QString>

#include <utility>

// The per-user settings store that stands in for the registry: text values by section and
// key under one application name (an INI file in the user's configuration folder).
class SettingsStore
{
public:
    // CorvaneApp: SettingsStore(QString(), "CorvaneAppV40"); Tickhaul: maker and product.
    SettingsStore(QString organization, QString application);

    static SettingsStore corvane();

    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    bool contains(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    // Several values of one section, written to the file once.
    void setValues(const QString &section, const QList<std::pair<QString, QString>> &values);
    void remove(const QString &section, const QString &key);
    void removeSection(const QString &section);
    QStringList keys(const QString &section) const;
    QStringList sections() const;

    QString filePath() const;

private:
    QString m_organization;
    QString m_application;
};
