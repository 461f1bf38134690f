/*
 * Listens on a local socket, cuts what each connection sends into messages and answers them one by
 * one through the handler. A new connection leads to onNewConnection, its bytes to onReadyRead,
 * which keeps an unfinished frame on the socket itself, so connections do not mix their bytes.
 * Listening again first closes the server that was open.
 */
#include "platform/winmsg/WinMsgServer.h"

#include "platform/winmsg/WinMsgFrame.h"
#include "platform/winmsg/WinMsgNames.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const char *const kBufferProperty = "winmsgBuffer";
}

WinMsgServer::WinMsgServer(Handler handler, QObject *parent) : QObject(parent)
{
    // An empty handler must leave m_handler empty: wrapped in the lambda it would look callable,
    // and onReadyRead could not fall back to answering 0.
    if (handler)
        m_handler = [handler = std::move(handler)](uint32_t message, int64_t wParam, int64_t lParam, const QString &) {
            return handler(message, wParam, lParam);
        };
}

WinMsgServer::WinMsgServer(TextHandler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
}

WinMsgServer::~WinMsgServer()
{
    close();
}

QString WinMsgServer::socketName(const QString &program)
{
    // Per user, so that two users' programs on one machine never see each other's messages.
    return program + u'-' + QString::fromLocal8Bit(qgetenv("USER"));
}

bool WinMsgServer::listen(const QString &given)
{
    close();
    const QString name = WinMsgNames::socketPath(given);
    // A live holder keeps its name; one left behind by a program that died is taken over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    // Only this user may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connectServer();
    return true;
}

void WinMsgServer::connectServer()
{
    connect(m_server, &QLocalServer::newConnection, this, &WinMsgServer::onNewConnection);
}

void WinMsgServer::close()
{
    if (!m_server)
        return;
    m_server->close();
    // The accepted sockets are children of the server, so open connections go with it.
    delete m_server;
    m_server = nullptr;
}

bool WinMsgServer::isListening() const
{
    return m_server && m_server->isListening();
}

QString WinMsgServer::serverName() const
{
    return isListening() ? m_server->serverName() : QString();
}

void WinMsgServer::onNewConnection()
{
    // Several connections may be waiting by the time the signal is handled.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes that came in before readyRead was connected raise no further signal of their own,
        // so they are read here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void WinMsgServer::onReadyRead(QLocalSocket *socket)
{
    // The unfinished rest of the last read comes first, then the new bytes.
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    while (const auto message = WinMsgFrame::take(buffer)) {
        const int64_t answer = m_handler ? m_handler(message->message, message->wParam, message->lParam, message->text) : 0;
        socket->write(WinMsgFrame::encodeAnswer(answer));
        socket->flush();
    }
    socket->setProperty(kBufferProperty, buffer);
}
