// CorvaneApp: lays the shipped files into a fresh per-user program folder, loads the main
// window and runs the message loop.
#include "charting/app/CorvaneApplication.h"
#include "charting/app/frmMDI.h"
#include "platform/runtime/SanitizerDefaults.h"
#include "platform/settings/ProgramFolder.h"

int main(int argc, char **argv)
{
    CorvaneApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("CorvaneApp"));
    const QString programDir = ProgramFolder::corvane();
    ProgramFolder::installShippedFiles(ProgramFolder::resources(QStringLiteral("CorvaneApp")), programDir);

    auto *window = new frmMDI;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // One command-line text, as the program reads it: names with blanks keep their quotes.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    for (QString &argument : arguments)
        if (argument.contains(u' '))
            argument = u'"' + argument + u'"';
    if (!window->Load(programDir, arguments.join(u' '))) {
        delete window;
        return 1;
    }
    window->show();
    return QApplication::exec();
}
