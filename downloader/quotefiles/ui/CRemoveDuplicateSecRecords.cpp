#include "downloader/quotefiles/ui/CRemoveDuplicateSecRecords.h"

CRemoveDuplicateSecRecords::CRemoveDuplicateSecRecords(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Remove duplicate Security Records"));
}
