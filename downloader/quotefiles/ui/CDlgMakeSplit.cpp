#include "downloader/quotefiles/ui/CDlgMakeSplit.h"

CDlgMakeSplit::CDlgMakeSplit(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Split"));
}
