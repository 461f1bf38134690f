#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

void openAndCloseAFileDialog()
{
    QFileDialog dialog(nullptr, u"Open"_qs, QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    dialog.reject();
}

// A file dialog keeps its settings (its last folder, in QtProject.conf) in the environment of the
// test that opened it; one closed after that environment has gone keeps them in the test run's
// own temporary one: never under the user's home, and never in the folder that went.
TEST(TestEnvironmentTest, AFileDialogsSettingsStayInTheTestsOwnFolders)
{
    QString gone;
    {
        const TestEnvironment env;
        gone = env.path();
        openAndCloseAFileDialog();
        EXPECT_TRUE(QFileInfo::exists(env.configDir() + u"/QtProject.conf"_qs));
    }
    openAndCloseAFileDialog();
    EXPECT_FALSE(QFileInfo::exists(gone));
    const QString runConfig = qEnvironmentVariable("XDG_CONFIG_HOME");
    EXPECT_TRUE(runConfig.startsWith(QDir::tempPath() + u'/')) << runConfig.toStdString();
    EXPECT_TRUE(QFile::remove(runConfig + u"/QtProject.conf"_qs));
}

} // namespace
