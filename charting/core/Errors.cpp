#include "charting/core/Errors.h"

#include <algorithm>

namespace {

struct ErrorModule
{
    QString major, minor, revision, appName;
    ErrorPresenter *presenter = nullptr;
};

ErrorModule &module()
{
    static ErrorModule m;
    return m;
}

} // namespace

namespace Errors {

ErrorAction HandleError(int number, const QString &description, int line, const QString &location)
{
    ErrorPresenter *p = module().presenter;
    if (!p)
        return ErrorAction::Ignore;
    const ErrorAction action = p->askUser(number, description, line, location);
    if (action == ErrorAction::Exit)
        p->exitApplication();
    return action;
}

void SetVersion(const QString &major, const QString &minor, const QString &revision)
{
    module().major = major;
    module().minor = minor;
    module().revision = revision;
}

void AppName(const QString &name)
{
    module().appName = name;
}

QString versionText()
{
    return module().major + u'.' + module().minor + u'.' + module().revision;
}

QString revision()
{
    return module().revision;
}

void setPresenter(ErrorPresenter *presenter)
{
    module().presenter = presenter;
}

ErrorPresenter *presenter()
{
    return module().presenter;
}

} // namespace Errors

ErrorAction ErrorScope::report(int line, const RtError &error)
{
    m_failed = true;
    m_lastError = error;
    if (std::find(m_passOver.begin(), m_passOver.end(), error.number) != m_passOver.end())
        m_lastAction = ErrorAction::Ignore;
    else
        m_lastAction = Errors::HandleError(error, line, m_location);
    return m_lastAction;
}
