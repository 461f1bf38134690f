/*
 * Describes the wizard's pages as tables and hands them to the flow engine in one call. Every
 * table is indexed by State, so a page's title, text, options and neighbours sit at the same index
 * in each. The option texts and the targets in withOptions are further matched by column, and the
 * possible next and previous pages are lists ended by -1. A new page or option has to be entered
 * in each table it concerns.
 */
#include "charting/setup/DataWizardStates.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"

namespace DataWizardStates {

namespace {

const QString kOtherSoftwareLink = QStringLiteral("http://www.corvane.example/cvn/DataExisting.htm");

// Makes one row per state, all of equal width and filled with the same value, so setRow can write
// into any state's row.
clsWizardFlow::StateTable table(int columns, int32_t fill)
{
    return clsWizardFlow::StateTable(kStateCount, std::vector<int32_t>(static_cast<size_t>(columns), fill));
}

// Overwrites the start of a row and leaves the rest at its fill. The copy does not check the
// width, so values must not outnumber the table's columns.
void setRow(clsWizardFlow::StateTable &rows, int32_t state, std::initializer_list<int32_t> values)
{
    auto &row = rows[static_cast<size_t>(state)];
    std::copy(values.begin(), values.end(), row.begin());
}

} // namespace

void Initialise(clsWizardFlow &flow, const QString &downloadCaption, const QString &dataMenuCaption)
{
    using Language::GetString;

    // States 8 to 10 have no page; their entries stay empty and merely keep the index equal to the
    // state number.
    QStringList names(kStateCount);
    names[kWelcome] = GetString(918, QStringLiteral("Welcome"));
    names[kSelectDataSource] = GetString(914, QStringLiteral("Select Data Source"));
    names[kOnlineData] = GetString(1116);
    names[kMetaStock] = GetString(911, QStringLiteral("MetaStock Data"));
    names[kTC2000] = GetString(915, QStringLiteral("TC2000 Setup"));
    names[kTextFiles] = GetString(1237, QStringLiteral("Text or Excel Data"));
    names[kDeleteSampleData] = GetString(392, QStringLiteral("Delete Sample Data"));
    names[kOtherSoftware] = GetString(912, QStringLiteral("Other Charting Software"));
    names[kComplete] = GetString(910, QStringLiteral("Data Wizard Complete"));

    // Rows start empty (0) and each used row is ended by -1.
    auto next = table(kNextColumns, 0);
    setRow(next, kWelcome, {kSelectDataSource, -1});
    // Six targets and the closing -1 fill all seven columns, so another target needs a larger
    // kNextColumns. The -1 matters because the fill value 0 is also the number of kWelcome.
    setRow(next, kSelectDataSource, {kOnlineData, kMetaStock, kTC2000, kDeleteSampleData, kTextFiles, kOtherSoftware, -1});
    for (const int32_t s : {kOnlineData, kMetaStock, kTC2000, kTextFiles})
        setRow(next, s, {kDeleteSampleData, -1});
    setRow(next, kDeleteSampleData, {kComplete, -1});
    setRow(next, kOtherSoftware, {kComplete, -1});
    setRow(next, kComplete, {-1});

    auto prev = table(kPrevColumns, 0);
    setRow(prev, kWelcome, {-1});
    setRow(prev, kSelectDataSource, {kWelcome, -1});
    for (const int32_t s : {kOnlineData, kMetaStock, kTC2000, kTextFiles, kOtherSoftware})
        setRow(prev, s, {kSelectDataSource, -1});
    // kSelectDataSource is listed beside the source pages because the AmiBroker option comes here
    // directly, without a page of its own. With the -1 this row fills all six columns.
    setRow(prev, kDeleteSampleData, {kOnlineData, kMetaStock, kTC2000, kSelectDataSource, kTextFiles, -1});
    setRow(prev, kComplete, {kDeleteSampleData, kOtherSoftware, -1});

    std::vector<bool> tick(kStateCount, false);
    std::vector<bool> hyper(kStateCount, false);
    tick[kSelectDataSource] = true;
    hyper[kOtherSoftware] = true;

    QStringList text(kStateCount);
    text[kWelcome] = GetString(929);
    text[kSelectDataSource] = GetString(927, QStringLiteral("Please select one of the following:"));
    // The captions pass through CaptionToText before they are put into the sentence, and are read
    // at this call, so a later change of caption needs a new Initialise.
    text[kOnlineData] =
        Language::GetMessage(1118, {CorvaneGen::CaptionToText(downloadCaption), CorvaneGen::CaptionToText(dataMenuCaption)});
    text[kDeleteSampleData] = GetString(930);
    text[kOtherSoftware] = GetString(925, QStringLiteral("Please click on the link below for further information:"));
    text[kComplete] = GetString(924, QStringLiteral("Your data source has completed successfully.  Press Finish to end "
                                                    "this wizard."));

    std::vector<QStringList> tickText(kStateCount, QStringList(kOptionColumns));
    tickText[kSelectDataSource] = {GetString(1117),
                                   GetString(919, QStringLiteral("I use Metastock or have a Metastock database")),
                                   GetString(920, QStringLiteral("I use TC2000")),
                                   GetString(1063, QStringLiteral("I use AmiBroker")),
                                   GetString(1236, QStringLiteral("I have data in text or Excel files")),
                                   GetString(921, QStringLiteral("I use another charting program"))};

    auto withOptions = table(kOptionColumns, 0);
    // Pages without a choice of their own name the same target in the first four columns, so any
    // of those options leads to the same page; the last two columns stay 0.
    setRow(withOptions, kWelcome, {kSelectDataSource, kSelectDataSource, kSelectDataSource, kSelectDataSource});
    setRow(withOptions, kSelectDataSource,
           {kOnlineData, kMetaStock, kTC2000, kDeleteSampleData, kTextFiles, kOtherSoftware});
    for (const int32_t s : {kOnlineData, kMetaStock, kTC2000, kTextFiles})
        setRow(withOptions, s, {kDeleteSampleData, kDeleteSampleData, kDeleteSampleData, kDeleteSampleData});
    // kComplete names itself, so the last page leads nowhere further.
    for (const int32_t s : {kDeleteSampleData, kOtherSoftware, kComplete})
        setRow(withOptions, s, {kComplete, kComplete, kComplete, kComplete});

    QStringList hyperTexts(kStateCount);
    hyperTexts[kOtherSoftware] = kOtherSoftwareLink;

    flow.Initialise(names, next, prev, tick, hyper, text, tickText, withOptions, hyperTexts);
}

} // namespace DataWizardStates
