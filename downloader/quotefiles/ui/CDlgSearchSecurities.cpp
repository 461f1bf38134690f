#include "downloader/quotefiles/ui/CDlgSearchSecurities.h"

CDlgSearchSecurities::CDlgSearchSecurities(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Searching Securities"));
}
