#pragma once

#include <QString>

// What the dial-up steps ask of the user: a short notice while dialing and the countdown
// before hanging up (true: hang up, also when the countdown runs out).
class IDialUpPrompts
{
public:
    virtual ~IDialUpPrompts() = default;
    virtual void ShowDialingNotice() = 0;
    virtual bool ConfirmHangUp(const QString &connection) = 0;
};

// The user's dial-up settings and the two steps of a run: connect before the first download,
// hang up with a countdown after the run.
class CDialUpLink
{
public:
    CDialUpLink();       // reads "DownloadOptions\m_bUseRasConnection" and "m_strConnection"

    bool Connect(IDialUpPrompts *prompts);
    bool HangUpWithCountdown(IDialUpPrompts *prompts);   // false in every case

    int m_bUseRasConnection = 0;
    QString m_strConnection;
};
