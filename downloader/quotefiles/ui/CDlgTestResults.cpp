#include "downloader/quotefiles/ui/CDlgTestResults.h"

CDlgTestResults::CDlgTestResults(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Test Results"));
}
