// CorvaneApp: lays the shipped files into a fresh per-user program folder, loads the main
// window and runs the message loop.
#include "charting/app/frmMDI.h"
#include "platform/settings/ProgramFolder.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvaneApp"));
    const QString programDir = ProgramFolder::corvane();
    ProgramFolder::installShippedFiles(ProgramFolder::resources(QStringLiteral("CorvaneApp")), programDir);

    auto *window = new frmMDI;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!window->Load(programDir, arguments.join(u' '))) {
        delete window;
        return 1;
    }
    window->show();
    return QApplication::exec();
}
