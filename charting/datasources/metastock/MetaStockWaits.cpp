#include "charting/datasources/metastock/MetaStockWaits.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/Utilities.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/BusyScope.h"

namespace {

int looks = 0;   // window-thread state
// A wait of the running work ran out: its other reads give up at once rather than wait out
// the same holder again, each read of a chart's display one wait after another.
bool workWaitedOut = false;

QString notReadNow(const QString &heldBy)
{
    return Language::GetMessage(9841, {heldBy}, QStringLiteral("[!Reason]: its data could not be read now."));
}

QString waitingText(const QString &heldBy)
{
    return Language::GetMessage(9840, {heldBy}, QStringLiteral("Waiting: [!Reason]..."));
}

bool waitOnWindowThread(const QString &heldBy, bool refused)
{
    if (refused) {
        // The note names whoever holds the file by then, and goes once nobody does.
        StatusDisplay::notice(notReadNow(heldBy), [refusal = MetaStockFile::LastRefused()] {
            const QString holder = MetaStockFile::HolderNow(refusal);
            return holder.isEmpty() ? QString() : notReadNow(holder);
        });
        if (BusyScope::isBusy() && !workWaitedOut) {
            workWaitedOut = true;
            BusyScope::whenIdle(nullptr, [] { workWaitedOut = false; });
        }
        return false;
    }
    // Outside work nothing may run under the reader: a look is made again later, and another
    // read waits as other threads do.
    if (!BusyScope::isBusy())
        return looks == 0;
    if (CorvaneGen::gbAbort || workWaitedOut)
        return false;
    StatusDisplay::setText(waitingText(heldBy));
    BusyScope::pumpMessages();
    return !CorvaneGen::gbAbort;
}

} // namespace

namespace MetaStockWaits {

LookOnly::LookOnly()
{
    ++looks;
}

LookOnly::~LookOnly()
{
    --looks;
}

void install()
{
    MetaStockFile::SetWaitHook(waitOnWindowThread);
    MetaStockFile::SetNoticeHook([](const QString &notice) { Utilities::PrintLogFileMessage(notice); });
}

void remove()
{
    MetaStockFile::SetWaitHook({});
    MetaStockFile::SetNoticeHook({});
}

QString waitUnderWay()
{
    const QString heldBy = MetaStockFile::WaitingFor();
    return heldBy.isEmpty() ? QString() : waitingText(heldBy);
}

QString waitUnderWay(const void *owner)
{
    const QString heldBy = MetaStockFile::WaitingFor(owner);
    return heldBy.isEmpty() ? QString() : waitingText(heldBy);
}

} // namespace MetaStockWaits
