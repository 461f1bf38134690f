#include "downloader/quotefiles/ui/CDlgMS2ASCII.h"

CDlgMS2ASCII::CDlgMS2ASCII(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Convert MetaStock Data to ASCII Format"));
}
