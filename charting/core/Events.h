#pragma once

#include <QObject>
#include <QString>

// The status events through which the data sources report busy state, status texts and
// progress without knowing any window. One object is current at a time; the data facade
// makes a new one each time it is created, and raisers always use the current one.
class Events : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The current object; nullptr before the first data facade exists.
    static Events *current();
    // Makes a new object the current one (the previous one stays alive for its subscribers
    // until the caller's owner releases it).
    static void setCurrent(Events *events);

    void SetMouseBusy(bool bBusy) { Q_EMIT MouseBusy(bBusy); }
    void SetLabel(const QString &sText) { Q_EMIT StatusTextChanged(sText); }
    void SetStatus(float fStatus) { Q_EMIT StatusValueChanged(fStatus); }

Q_SIGNALS:
    void MouseBusy(bool bBusy);
    void StatusTextChanged(const QString &sText);
    void StatusValueChanged(float fStatus);
};
