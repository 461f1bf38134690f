// Writes resources/Language.txt from the fragments of resources/language/.
//     language_table <fragments folder> <output file>
#include "charting/core/LanguageTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

// Exit codes: 2 for a wrong argument count, 1 when a fragment or the output fails, 0 on success.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, hence 3 for two parameters.
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: language_table <fragments folder> <output file>\n");
        return 2;
    }
    QMap<int, QString> texts;
    QString error;
    if (!LanguageTable::readFragments(args[1], texts, &error)) {
        std::fprintf(stderr, "language_table: %s\n", qPrintable(error));
        return 1;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the earlier table in place.
    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly) || out.write(LanguageTable::build(texts)) < 0 || !out.commit()) {
        std::fprintf(stderr, "language_table: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    std::printf("language_table: %lld texts written to %s\n", static_cast<long long>(texts.size()),
                qPrintable(args[2]));
    return 0;
}
