#include "downloader/quotefiles/ui/CDlgTestSecurities.h"

CDlgTestSecurities::CDlgTestSecurities(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sorting Price Data"));
}
