#include "downloader/quotefiles/ui/CDlgAnnouncedSplits.h"

CDlgAnnouncedSplits::CDlgAnnouncedSplits(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Announced Splits"));
}
