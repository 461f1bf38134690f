#pragma once

#include "charting/chart/ChartServices.h"
#include "charting/chart/annotations/clsChartLines.h"
#include "charting/chart/annotations/clsChartNotes.h"

#include <memory>

class IAnnotationHost;
class JetDatabase;

// The trend lines and notes a chart model owns for its life, handed to the model as its
// annotations: the model unloads both when it ends.
class ChartAnnotations : public IChartAnnotations
{
public:
    // The lines open their own connection to the database file; the notes work on the data
    // facade's connection.
    ChartAnnotations(const QString &databasePath, std::shared_ptr<JetDatabase> facadeDb,
                     IAnnotationHost *host = nullptr);

    int32_t TotLines() const override { return m_lines.TotLines(); }
    void UnloadLines() override { m_lines.UnloadLines(); }
    void UnloadNotes() override { m_notes.UnloadNotes(); }

    clsChartLines &mobjLines() { return m_lines; }
    clsChartNotes &mobjNotes() { return m_notes; }

private:
    clsChartLines m_lines;
    clsChartNotes m_notes;
};
