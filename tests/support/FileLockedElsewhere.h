#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A file that another process locks as a program of another maker does: a child process opens
// it, then waits for a record lock over the whole file (lockf) and keeps it until Release. Once
// it holds the lock it tells whether the file it locked still has the name it opened. The child
// makes only system calls between fork and its end, so the test's threads cannot hold it up.
class FileLockedElsewhere
{
public:
    explicit FileLockedElsewhere(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only the two pipe ends stay open: nothing else of the test's is kept alive here.
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close_range(3, ~0U, 0);
            const int fd = ::open(name.constData(), O_RDWR);
            const char opened = 'o';
            if (fd < 0 || ::write(1, &opened, 1) != 1 || ::lockf(fd, F_LOCK, 0) != 0)
                ::_exit(3);
            struct stat locked, named;
            const bool same = ::fstat(fd, &locked) == 0 && ::stat(name.constData(), &named) == 0
                && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
            const char held = same ? 'h' : 'r';
            if (::write(1, &held, 1) != 1)
                ::_exit(4);
            for (;;) {
                char ignored;
                const ssize_t n = ::read(0, &ignored, 1);
                if (n == 0 || (n < 0 && errno != EINTR))
                    ::_exit(0);
            }
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_release = toChild[1];
        m_said = fromChild[0];
        m_opened = m_pid > 0 && next(std::chrono::seconds(60)) == 'o';
    }
    ~FileLockedElsewhere() { Release(); }
    FileLockedElsewhere(const FileLockedElsewhere &) = delete;
    FileLockedElsewhere &operator=(const FileLockedElsewhere &) = delete;

    // Whether the child has the file open (and waits for its lock or holds it).
    bool Opened() const { return m_opened; }
    // Waits for the child to hold the lock (a bound against hanging only); whether it does.
    bool Locked(std::chrono::seconds within = std::chrono::seconds(60))
    {
        if (m_answer == 0 && m_opened)
            m_answer = next(within);
        return m_answer == 'h' || m_answer == 'r';
    }
    // Whether the file the child holds is the one under the name it opened (false until it holds it).
    bool LockedUnderItsName() const { return m_answer == 'h'; }
    pid_t Pid() const { return m_pid; }
    // The child lets the file go and ends.
    void Release()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        if (m_said >= 0)
            ::close(m_said);
        m_said = -1;
        if (m_pid > 0) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = -1;
    }

private:
    char next(std::chrono::seconds within)
    {
        pollfd ready{m_said, POLLIN, 0};
        int polled;
        do
            polled = ::poll(&ready, 1, int(std::chrono::milliseconds(within).count()));
        while (polled < 0 && errno == EINTR);
        char said = 0;
        if (polled == 1 && ::read(m_said, &said, 1) == 1)
            return said;
        return 0;
    }

    pid_t m_pid = -1;
    int m_release = -1;
    int m_said = -1;
    bool m_opened = false;
    char m_answer = 0;
};
