#include "tests/downloader/app/ui/UnattendedTickhaul.h"

QString UnattendedTickhaul::Executable()
{
    // The build names the program's path for this test target alone.
    return QStringLiteral(TICKHAUL_EXECUTABLE);
}
