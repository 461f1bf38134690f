// Lays a help page out as a PDF at build time: the downloader's Help > Contents (PDF File)
// opens the document this makes of its HTML help.
//     make_help_pdf <page.html> <out.pdf>
#include "platform/runtime/SanitizerDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    // A build has no display to ask for fonts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: make_help_pdf <page.html> <out.pdf>\n", stderr);
        return 2;
    }
    QFile page(QString::fromLocal8Bit(argv[1]));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QFileInfo info(page);
    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(info.absolutePath() + u'/'));
    QFile style(info.absolutePath() + QStringLiteral("/style.css"));
    if (style.open(QIODevice::ReadOnly))
        document.setDefaultStyleSheet(QString::fromUtf8(style.readAll()));
    document.setHtml(QString::fromUtf8(page.readAll()));

    const QString out = QString::fromLocal8Bit(argv[2]);
    QPdfWriter pdf(out);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    document.print(&pdf);
    if (!QFileInfo(out).isFile() || QFileInfo(out).size() == 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
