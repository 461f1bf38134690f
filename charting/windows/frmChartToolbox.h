#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class BoxSettingCombo;
class IRSChart;
class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolBar;
class SearchableCombo;
class SearchableComboPicker;
class clsBoxSetting;
class clsMovingAverage;
class clsRelStrengthList;
class frmViewCharts;

// The chart window's floating tool window: the current chart's box settings, reversal, data
// series, relative-strength market averages and ratio multipliers, the date restriction, the
// last values, the moving-average overlays and the chart's notes. The chart window creates it,
// shows and hides it and reads the chart settings from it; its owner is the main window, so it
// stays above it.
class frmChartToolbox : public QWidget
{
    Q_OBJECT

public:
    enum Page { ChartPage = 0, DrawPage, RSPage, RS2Page, DataPage, MAPage, NotesPage, PageCount };

    // The moving-average editor: edits the overlay in place and answers true after OK.
    using MovingAverageEditor = std::function<bool(QWidget *parent, clsMovingAverage &average)>;
    static void setMovingAverageEditor(MovingAverageEditor editor);

    // charts: the chart window it serves (not owned); owner: the window it stays above.
    frmChartToolbox(frmViewCharts *charts, QWidget *owner);
    ~frmChartToolbox() override;

    void Form_Load();
    // The unload the program starts: the note and the settings are saved.
    void Form_Unload();

    void LoadRelStrengthTab(int32_t vnIndex);
    // True: the refresh was postponed until the message comes again, forced.
    bool RefreshForm(int32_t vnRefreshMessage, bool vbForceRefresh);
    void SaveChartSettings(bool vbForceSave);
    void SaveNote();
    // The notes of the chart the chart window shows, by that chart's list id and code.
    void ShowNotes(const QString &notes, int32_t softId, const QString &code);
    void SetInfo(const QString &vsState, double vdteLast, const QVariant &vvOpenValue,
                 const QVariant &vvHighValue, const QVariant &vvLowValue,
                 const QVariant &vvCloseValue, const QVariant &vvVolume, bool bIsBullishP,
                 const QVariant &vvRSValue, const QVariant &vvRS2Value);
    void SetRSMarketAverage(int32_t vnIndex, int32_t vnChartID, const QString &vsChartCode);
    void SetRSRatioMultiplier(int32_t vnIndex, int32_t vnRSRatioMultiplier);

    // The box setting of pane 0 (main chart) or of relative-strength pane 1 or 2, as the
    // display binds a chart with it; copies in, shown without change handling.
    std::optional<clsBoxSetting> BoxSetting(int32_t pane) const;
    void setBoxSetting(int32_t pane, const clsBoxSetting &setting);
    // The chosen reversal code; -1 when none is chosen.
    int32_t ReversalBoxes() const;
    void setReversalBoxes(int32_t vnValue);
    // The data source's charts behind the first market-average list; nullptr before it is filled.
    IRSChart *RSChartList() const { return m_rsChartList.get(); }
    // The date restriction as day numbers at this moment; 0 means no limit.
    double DateFrom() const;
    double DateTo() const;

    // Pages the chart window shows and hides.
    void setPageVisible(int page, bool visible);
    bool isPageVisible(int page) const;
    void setCurrentPage(int page);
    int currentPage() const;

    // Controls the chart window and tests reach.
    QTabWidget *tabToolbox() const { return m_tabs; }
    QLabel *lblChartNo() const { return m_lblChartNo; }
    QAction *navButton(const QString &key) const;
    QTextEdit *txtInfo() const { return m_txtInfo; }
    QPlainTextEdit *txtNotes() const { return m_txtNotes; }
    QComboBox *cboReversalBoxes() const { return m_cboReversalBoxes; }
    SearchableCombo *scboBoxSetting() const { return m_scboBoxSetting; }
    SearchableCombo *scboDataSeries() const { return m_scboDataSeries; }
    SearchableCombo *scboRSBoxSetting(int index) const { return m_rs[index].boxCombo; }
    SearchableCombo *scboRSDataSeries(int index) const { return m_rs[index].dataSeries; }
    SearchableCombo *scboMarketAverage(int index) const { return m_rs[index].marketAverage; }
    QLineEdit *txtRatioMultiplier(int index) const { return m_rs[index].ratio; }
    SearchableCombo *scboDateFrom() const { return m_dates[0].combo; }
    SearchableCombo *scboDateTo() const { return m_dates[1].combo; }
    QCheckBox *chkShowMA() const { return m_chkShowMA; }
    QCheckBox *chkShowRSMA() const { return m_chkShowRSMA; }
    QListWidget *lstMA() const { return m_lstMA; }
    QPushButton *cmdMAAdd() const { return m_cmdMAAdd; }
    QPushButton *cmdMAEdit() const { return m_cmdMAEdit; }
    QPushButton *cmdMADelete() const { return m_cmdMADelete; }

    // The MA page's commands (also the buttons' clicks).
    void cmdMAAdd_Click();
    void cmdMAEdit_Click();
    void cmdMADelete_Click();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct RSPageControls
    {
        QLineEdit *ratio = nullptr;
        SearchableCombo *marketAverage = nullptr;
        SearchableCombo *boxCombo = nullptr;
        SearchableCombo *dataSeries = nullptr;
        std::unique_ptr<SearchableComboPicker> picker;
        std::unique_ptr<clsRelStrengthList> list;
        std::unique_ptr<clsBoxSetting> boxSetting;
        std::unique_ptr<BoxSettingCombo> chooser;
    };
    struct DateBox
    {
        SearchableCombo *combo = nullptr;
        QString remembered;   // the text when it got the focus or a change was last applied
    };

    void InitialiseControls();
    void buildPages();
    void LoadFormSettings();
    void SaveFormSettings();
    void LoadDataSeriesList(SearchableCombo *combo, bool includeMainSeries);
    void LoadDateCombo(SearchableCombo *combo);
    void LoadGridPaperLists();
    void LoadMovingAverageList();
    void MovingAverageChanged();
    void editMovingAverage();
    void GridPaperChanged();
    void RSGridPaperChanged(int index);
    void reversalBoxesClicked();
    void dataSeriesSelected();
    void rsDataSeriesSelected(int index);
    void marketAverageSelected(int index);
    void ratioMultiplierLostFocus(int index);
    void ChangedDate(int box);
    void restoreDateChoice(DateBox &box, const QString &stored, const QString &earlier);
    QString dateChoiceToStore(const DateBox &box) const;
    double restrictionDay(const DateBox &box) const;
    bool rsChartShown(int index) const;
    bool handleKey(QKeyEvent *key);
    void relayKey(const QKeyEvent &key);
    void moveFocusToCharts();
    void setTabOrderOfMarketAverages();
    void installKeyPreview(QWidget *widget);

    frmViewCharts *m_charts;
    // The window that keeps the activation while the toolbox appears (see showEvent).
    QPointer<QWidget> m_keepsActivation;
    QTabWidget *m_tabs = nullptr;
    std::array<QWidget *, PageCount> m_pages{};
    QTextEdit *m_txtInfo = nullptr;
    QToolBar *m_toolNav = nullptr;
    QLabel *m_lblChartNo = nullptr;
    QComboBox *m_cboReversalBoxes = nullptr;
    SearchableCombo *m_scboBoxSetting = nullptr;
    SearchableCombo *m_scboDataSeries = nullptr;
    std::array<RSPageControls, 2> m_rs;
    std::array<DateBox, 2> m_dates;
    QLabel *m_lblDatePrompt = nullptr;
    QCheckBox *m_chkShowMA = nullptr;
    QCheckBox *m_chkShowRSMA = nullptr;
    QListWidget *m_lstMA = nullptr;
    QPushButton *m_cmdMAAdd = nullptr;
    QPushButton *m_cmdMAEdit = nullptr;
    QPushButton *m_cmdMADelete = nullptr;
    QPlainTextEdit *m_txtNotes = nullptr;
    std::unique_ptr<clsBoxSetting> m_boxSetting;
    std::unique_ptr<BoxSettingCombo> m_boxChooser;
    std::unique_ptr<IRSChart> m_rsChartList;
    bool mbUpdatingControls = false;
    bool mbRatioEdited = false;
    bool m_checkingRatio = false;
    struct NotesOwner
    {
        int32_t softId = 0;
        QString code;
    };
    std::optional<NotesOwner> m_notesChart;
    bool m_unloading = false;
    bool m_loaded = false;
};
