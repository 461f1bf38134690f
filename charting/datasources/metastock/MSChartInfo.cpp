#include "charting/datasources/metastock/MSChartInfo.h"

#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSState.h"
#include "charting/datasources/metastock/MetaStockWaits.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/msfl/Msfl.h"
#include "platform/runtime/OleDate.h"

#include <QDate>

MSChartInfo::~MSChartInfo()
{
    if (m_dirId != 0)
        MS::CloseDirectory(m_dirNo, m_dirId);
}

void MSChartInfo::Initialise(const MetaStockChartKey &row)
{
    std::lock_guard guard(MSState::get().mutex);
    int32_t security = row.securityHandle;
    if (security == 0) {
        MS::OpenChartsDirectory(row.chartId, m_dirId, m_dirNo);
        // The open wrote the handle into the row.
        if (const auto db = MS::CVNDatabase(); db && db->isOpen()) {
            JetStatement again(*db, u"SELECT nMShSecurity FROM Charts WHERE nChartID = ?");
            again.bind(1, row.chartId);
            if (again.next())
                security = int32_t(again.columnInt64(0));
        }
    } else {
        m_dirId = row.directoryId;
        MS::AddDirectoryReference(m_dirId, 1);
    }
    m_security = security;
}

double MSChartInfo::LastModified()
{
    if (m_security == 0)
        return 0.0;
    MetaStockSecurityInfo info;
    info.size = int32_t(sizeof(MetaStockSecurityInfo));
    if (const int32_t code = MSFL1_GetSecurityInfo(m_security, &info); code != 0) {
        if (code == MsflCode::SecurityGone)
            return Gone;
        MS::ReportMSError(int16_t(code), QStringLiteral("MSChartInfo_LastModified-3"));
        return 0.0;
    }
    // A look: a file the downloader holds is looked at again at the poll's next tick.
    const MetaStockWaits::LookOnly look;
    if (const int32_t code = MSFL1_LockSecurity(m_security, MsflLockType::SharedRead); code != 0) {
        if (code == MsflCode::SecurityGone)
            return Gone;
        MS::ReportMSError(int16_t(code), QStringLiteral("MSChartInfo_LastModified-2"));
        return 0.0;
    }
    int32_t count = 0;
    int64_t modified = 0;
    int32_t code = MSFL1_GetDataRecordCount(m_security, &count);
    if (code == 0)
        code = MSFLX_GetDataFileStamp(m_security, &modified, nullptr);
    MSFL1_UnlockSecurity(m_security);
    if (code != 0) {
        MS::ReportMSError(int16_t(code), QStringLiteral("MSChartInfo_LastModified-1"));
        return 0.0;
    }
    // The data file's last change as a date: it moves with every write, also one that keeps the
    // number of records (a split, replaced days).
    return OleDate::fromDate(QDate(1970, 1, 1)) + double(modified) / (86400.0 * 1e9);
}
