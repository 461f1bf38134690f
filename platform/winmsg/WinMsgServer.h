#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QLocalServer;
class QLocalSocket;

// A program's receiving end of window messages from other programs: a local socket under the
// program's name that takes sent messages (a number and two integer arguments), hands each to
// the handler on this thread and writes the handler's answer back to the sender.
class WinMsgServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<int64_t(uint32_t message, int64_t wParam, int64_t lParam)>;
    // A handler that also reads the text a message carries.
    using TextHandler = std::function<int64_t(uint32_t message, int64_t wParam, int64_t lParam, const QString &text)>;

    explicit WinMsgServer(Handler handler, QObject *parent = nullptr);
    explicit WinMsgServer(TextHandler handler, QObject *parent = nullptr);
    ~WinMsgServer() override;

    // False when the name cannot be taken (for example another live program holds it).
    bool listen(const QString &name);
    void close();
    bool isListening() const;
    // The name it listens under; empty while it does not.
    QString serverName() const;

    // The socket name of a receiving program, kept per user.
    static QString socketName(const QString &program);

private:
    void connectServer();
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    TextHandler m_handler;
    QLocalServer *m_server = nullptr;
};
