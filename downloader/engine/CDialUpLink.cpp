#include "downloader/engine/CDialUpLink.h"

#include "downloader/base/TickhaulProfile.h"
#include "platform/dialup/CRasDialer.h"

CDialUpLink::CDialUpLink()
{
    const QString section = QStringLiteral("DownloadOptions");
    m_bUseRasConnection = TickhaulProfile::GetProfileInt(section, QStringLiteral("m_bUseRasConnection"), 0);
    m_strConnection = TickhaulProfile::GetProfileString(section, QStringLiteral("m_strConnection"));
}

bool CDialUpLink::Connect(IDialUpPrompts *prompts)
{
    CRasDialer dialer;
    if (dialer.IsConnected(m_strConnection))
        return true;
    if (prompts)
        prompts->ShowDialingNotice();
    return dialer.Dial(m_strConnection);
}

bool CDialUpLink::HangUpWithCountdown(IDialUpPrompts *prompts)
{
    // Without anyone to ask, the countdown runs out, which answers OK.
    if (!prompts || prompts->ConfirmHangUp(m_strConnection)) {
        // Only the connection of the settings: other modem links are not the run's to end.
        CRasDialer dialer;
        dialer.HangUpConnection(m_strConnection);
    }
    return false;
}
