#pragma once

#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"

// A download run's window and report for benchmarks, which watch neither.
class NullView : public IDownloadView
{
public:
    void SetText(int, const QString &) override {}
    IStatusLine *StatusLine(int) override { return nullptr; }
    void Enable(int, bool) override {}
    void Show(int, bool) override {}
    void SetProgressRange(int, int, int) override {}
    void SetProgressPos(int, int) override {}
    void StepProgress(int) override {}
    void EnableListRows(bool) override {}
    void EnableSlotRows(bool) override {}
    void PaintStep(int) override {}
    void SetCaption(const QString &) override {}
    int ListRowIndex(int) override { return 0; }
    void Post(int) override {}
    void ShowInformation(const QString &) override {}
};

class NullReport : public IDownloadReport
{
public:
    void SetRunDescription(const DownloadRunDescription &) override {}
    void Open() override {}
    void SetListPaths(const QString &) override {}
    QString ListPaths() const override { return {}; }
    void AddMissingDays(const QString &, const QString &, const QString &) override {}
    void WriteSummary(bool, const QString &) override {}
};
