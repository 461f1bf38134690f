#pragma once

// A disk that fills up on demand, for tests of failed commits: while installed, every database
// connection opened afterwards writes through it, and once armed the next writes to the
// databases' log files fail as on a full disk.
class FailingDisk
{
public:
    FailingDisk();
    ~FailingDisk();
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;

    // The next count writes to a log file fail; any thread may arm it.
    void failLogWrites(int count = 1);
    // Writes failed so far.
    int failures() const;
    // Times a log file was asked to reach the disk so far.
    int logSyncs() const;
};
