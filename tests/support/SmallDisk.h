#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

// A real file system of a few pages (a tmpfs mounted in a temporary folder) for tests of a disk
// that runs full. Mounting needs root and a kernel that allows it: where it does not work,
// IsMounted() is false and the test skips, its write-seam twin covering the same path.
class SmallDisk
{
public:
    // Mounted in a new folder inside parent when one is given.
    explicit SmallDisk(int kilobytes = 64, const QString &parent = {});
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool IsMounted() const { return m_mounted; }
    QString Path() const { return m_dir.path(); }
    // Takes every free page with a filler file; Free gives them back.
    bool Fill();
    void Free();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Skips the test when no small file system can be mounted here.
#define SKIP_WITHOUT_SMALL_DISK(disk)                                                      \
    if (!(disk).IsMounted())                                                               \
    GTEST_SKIP() << "no small file system can be mounted here (needs root)"
