#pragma once

#include "charting/dataio/UserLocale.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Tests of the format classes run under a known locale (English, "." decimals) and keep their
// files in a temporary folder.
class DataIoTest : public ::testing::Test
{
protected:
    void SetUp() override { useLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { UserLocale::setCurrent(QLocale::system()); }

    static void useLocale(const QLocale &locale) { UserLocale::setCurrent(locale); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString file = path(name);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return file;
    }
    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};
