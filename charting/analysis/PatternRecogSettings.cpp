/*
 * Turns the pattern recognizer window's choices into texts in one settings section and back again.
 * Reading takes a stored text or its default, converts it, and for the pickers and check lists
 * keeps only values the given lists offer. Each group of values is read in an error-handler step
 * of its own, and the first step that answers false ends the read, leaving the later fields as the
 * caller passed them. Saving writes all values in one step but skips pickers without a selection,
 * so their earlier stored values stay.
 */
#include "charting/analysis/PatternRecogSettings.h"

#include "charting/chart/clsBoxSetting.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "platform/runtime/VbNumbers.h"
#include "platform/settings/SettingsStore.h"

#include <QLocale>

namespace PatternRecogSettings {

namespace {

namespace Key {
// These texts are the names the values are stored under. If one is changed, a value saved under
// the old name is no longer found and the default is read in its place.
const QString Tab = QStringLiteral("Tab");
const QString SearchPortfolio = QStringLiteral("SearchPortfolio");
const QString DateFrom = QStringLiteral("DateFrom");
const QString NewPortfolio = QStringLiteral("NewPortfolio");
const QString SaveTo = QStringLiteral("SaveTo");
const QString OutputPortfolio = QStringLiteral("OutputPortfolio");
const QString BoxSetting = QStringLiteral("BoxSetting");
const QString ReversalBoxes = QStringLiteral("ReversalBoxes");
const QString Patterns = QStringLiteral("Patterns");
const QString RSPatterns = QStringLiteral("RSPatterns");
const QString AndOperator = QStringLiteral("AndOperator");
const QString OrOperator = QStringLiteral("OrOperator");
const QString NoRSOperator = QStringLiteral("NoRSOperator");
const QString RSOnlyOperator = QStringLiteral("RSOnlyOperator");
const QString ReportSort = QStringLiteral("ReportSort");
const QString ReportInclude = QStringLiteral("ReportInclude");
} // namespace Key

// The stored reversal default, which stands for the chart's own setting.
constexpr int32_t StoredReversalDefault = -99;
// The code looked up in the reversal list for the chart's own setting. Reading turns a stored -99
// into it first; saving writes -2 as it stands, and that reads back without translation.
constexpr int32_t ChartsOwnReversal = -2;
constexpr int32_t FirstReportCode = 1;

// Raises the conversion error by exception, so it is for use inside an ErrorScope step, which the
// throw ends.
[[noreturn]] void typeMismatch()
{
    throw RtException(RtError::fromNumber(RtErrorNumber::TypeMismatch));
}

// CLng of a text: a number in the user's locale or in plain digits, rounded half to even;
// nullopt when the text is no number or beyond the range.
std::optional<int32_t> toLongOrNone(const QString &text)
{
    // The user's locale goes first because the same text can differ: where the dot groups
    // thousands, "1.234" is 1234, while plain digits would make it 1. Plain digits are the second
    // chance for a text the locale refuses. Halves go to the even number: 2.5 gives 2 and 3.5
    // gives 4.
    const QString t = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(t, &ok);
    if (!ok)
        value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return VbNumbers::toInt32(value);
}

// Keeps a list that does not convert apart from an empty one: nullopt raises the conversion error
// in the step around it, while an empty list passes as nothing checked.
QList<int32_t> checkedIds(const std::optional<QList<int32_t>> &ids)
{
    if (!ids)
        typeMismatch();
    return *ids;
}

// Fixed English words whatever the language in force, because toBool compares with just these; a
// setting saved under one language still reads under another.
QString boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The same inside a step: a text that is no number raises the conversion error.
int32_t toLong(const QString &text)
{
    // An empty or blank text is no number either and raises the error, so the fallback given for a
    // missing key has to be a number, such as "0".
    const std::optional<int32_t> number = toLongOrNone(text);
    if (!number)
        typeMismatch();
    return *number;
}

// CBool of a text: "True" / "False" in any case, or a number (not 0 is true).
bool toBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    // Other texts are rounded to a whole number before the test: "-1" is true, "0.4" becomes 0 and
    // is false, and "yes" raises the conversion error.
    return toLong(t) != 0;
}

// The last id gets its comma too, because ReadListSettings takes only pieces that end at one:
// "1,16" would read back as 1 alone.
QString SaveListSettings(const QList<int32_t> &checked)
{
    QString text;
    for (int32_t id : checked)
        text += QString::number(id) + QLatin1Char(',');
    return text;
}

std::optional<QList<int32_t>> ReadListSettings(const QString &stored, const QList<int32_t> &listIds)
{
    QList<int32_t> ids;
    qsizetype from = 0;
    // For "1,16," the first comma, at 1, ends the piece "1" and from becomes 2; the comma at 4
    // ends "16" and from becomes 5, where no further comma ends the loop. An empty piece, as in
    // "1,,16,", is no number and fails the whole list.
    for (qsizetype comma = stored.indexOf(u','); comma >= 0; comma = stored.indexOf(u',', from)) {
        const std::optional<int32_t> number = toLongOrNone(stored.mid(from, comma - from));
        if (!number)
            return std::nullopt;
        const int32_t id = *number;
        from = comma + 1;
        // An id that is no longer offered is dropped without an error, and a repeated one is kept
        // once. The result has the order of the stored text, not that of listIds.
        if (id != 0 && listIds.contains(id) && !ids.contains(id))
            ids << id;
    }
    return ids;
}

// The lists must be filled before the call, since ids are checked against them. The order of the
// steps counts as well: the name step sets the save option and the step after it replaces that
// choice.
void ReadFormSettings(SettingsStore &store, const PatternRecogLists &lists, clsBoxSetting &box,
                      PatternRecogFormState &state)
{
    ErrorScope err(QStringLiteral("frmPatternRecog.ReadFormSettings"));
    const auto value = [&](const QString &key, const QString &fallback) {
        return store.value(Section, key, fallback);
    };

    if (!err.step(10, [&] { state.tab = toLong(value(Key::Tab, QStringLiteral("0"))); }))
        return;
    if (!err.step(20, [&] {
            // No conversion error is raised for a number beyond the range here: toInt32 answers
            // nullopt, and the picker is left without a selection, as for an id the list lacks.
            const auto id = VbNumbers::toInt32(
                CorvaneGen::SafeVal(value(Key::SearchPortfolio, QStringLiteral("1"))));
            state.searchPortfolio = id && lists.portfolios.contains(*id) ? id : std::nullopt;
        }))
        return;
    if (!err.step(30, [&] {
            state.dateText
                = value(Key::DateFrom, Language::GetString(461, QStringLiteral("Last Month")));
            // indexOf answers -1 for a text that is no entry, which is the state's mark for typed
            // text. The comparison is exact, so an entry's text stored in another language counts
            // as typed.
            state.dateEntry = int32_t(lists.dateEntries.indexOf(state.dateText));
        }))
        return;
    if (!err.step(40, [&] {
            state.newPortfolio = value(Key::NewPortfolio, QString());
            // Typing a name chooses New Portfolio; the stored save option decides below.
            state.saveNew = true;
            state.saveExisting = false;
        }))
        return;
    if (!err.step(50, [&] {
            const auto saveTo
                = VbNumbers::toInt32(CorvaneGen::SafeVal(value(Key::SaveTo, QStringLiteral("1"))));
            // Any stored value but 1 or 2, or one beyond the range, leaves both options off.
            state.saveNew = saveTo == 1;
            state.saveExisting = saveTo == 2;
        }))
        return;
    if (!err.step(60, [&] {
            const int32_t id = toLong(value(Key::OutputPortfolio, QStringLiteral("0")));
            state.outputPortfolio
                = lists.outputPortfolios.contains(id) ? std::optional<int32_t>(id) : std::nullopt;
        }))
        return;
    if (!err.step(70, [&] {
            const QString text = value(Key::BoxSetting, QString());
            // An empty text goes straight to the chart's own default, without SetValue and the
            // message that a refused text brings.
            if (text.isEmpty() || !box.SetValue(text, true))
                box.setChartsOwnDefault(true);
            state.boxSettingText = box.Text();
        }))
        return;
    if (!err.step(80, [&] {
            int32_t code
                = toLong(value(Key::ReversalBoxes, QString::number(StoredReversalDefault)));
            if (code == StoredReversalDefault)
                code = ChartsOwnReversal;
            // A code the list lacks leaves the field as the caller passed it, whereas the
            // portfolio steps clear theirs.
            if (lists.reversalCodes.contains(code))
                state.reversalBoxes = code;
        }))
        return;
    if (!err.step(90, [&] {
            state.patterns
                = checkedIds(ReadListSettings(value(Key::Patterns, QString()), lists.patterns));
        }))
        return;
    if (!err.step(91, [&] {
            state.rsPatterns
                = checkedIds(ReadListSettings(value(Key::RSPatterns, QString()), lists.rsPatterns));
        }))
        return;
    if (!err.step(100, [&] {
            // All four texts are converted before an option changes, so a bad one leaves the group
            // as it was. Where several are true the last tested wins: And and Or both stored as
            // true give Or.
            const bool andOp = toBool(value(Key::AndOperator, QStringLiteral("true")));
            const bool orOp = toBool(value(Key::OrOperator, QStringLiteral("false")));
            const bool noRS = toBool(value(Key::NoRSOperator, QStringLiteral("false")));
            const bool rsOnly = toBool(value(Key::RSOnlyOperator, QStringLiteral("false")));
            // Options of one group: setting one chooses it and unchooses the others.
            state.optAnd = state.optOr = state.optNoRS = state.optRSOnly = false;
            if (andOp)
                state.optAnd = true;
            if (orOp)
                state.optAnd = false, state.optOr = true;
            if (noRS)
                state.optAnd = state.optOr = false, state.optNoRS = true;
            if (rsOnly)
                state.optAnd = state.optOr = state.optNoRS = false, state.optRSOnly = true;
            // Reached when all four read as false. With no keys stored, And reads as true and is
            // chosen instead.
            if (!state.optAnd && !state.optOr && !state.optNoRS && !state.optRSOnly)
                state.optOr = true;
        }))
        return;
    // 0, the default, and codes the list lacks fall back to code 1 if that is offered, otherwise
    // to no selection.
    const auto reportCode = [&](const QString &key, const QList<int32_t> &codes) {
        const int32_t code = toLong(value(key, QStringLiteral("0")));
        if (code != 0 && codes.contains(code))
            return std::optional<int32_t>(code);
        return codes.contains(FirstReportCode) ? std::optional<int32_t>(FirstReportCode)
                                               : std::nullopt;
    };
    if (!err.step(110, [&] { state.reportSort = reportCode(Key::ReportSort, lists.sortCodes); }))
        return;
    err.step(120,
             [&] { state.reportInclude = reportCode(Key::ReportInclude, lists.includeCodes); });
}

void SaveFormSettings(SettingsStore &store, const PatternRecogFormState &state)
{
    ErrorScope err(QStringLiteral("frmPatternRecog.SaveFormSettings"));
    err.step(10, [&] {
        const auto set = [&](const QString &key, const QString &text) {
            store.setValue(Section, key, text);
        };
        set(Key::Tab, QString::number(state.tab));
        // Without a selection the key is not written: the value stored before stays and is
        // restored by the next read if the list still offers it.
        if (state.searchPortfolio)
            set(Key::SearchPortfolio, QString::number(*state.searchPortfolio));
        set(Key::DateFrom, state.dateText);
        // With neither option on, the stored save option stays as it was.
        if (state.saveNew)
            set(Key::SaveTo, QStringLiteral("1"));
        else if (state.saveExisting)
            set(Key::SaveTo, QStringLiteral("2"));
        set(Key::NewPortfolio, state.newPortfolio);
        if (state.outputPortfolio)
            set(Key::OutputPortfolio, QString::number(*state.outputPortfolio));
        set(Key::BoxSetting, state.boxSettingText);
        if (state.reversalBoxes)
            set(Key::ReversalBoxes, QString::number(*state.reversalBoxes));
        set(Key::Patterns, SaveListSettings(state.patterns));
        set(Key::RSPatterns, SaveListSettings(state.rsPatterns));
        set(Key::AndOperator, boolText(state.optAnd));
        set(Key::OrOperator, boolText(state.optOr));
        set(Key::NoRSOperator, boolText(state.optNoRS));
        set(Key::RSOnlyOperator, boolText(state.optRSOnly));
        if (state.reportSort)
            set(Key::ReportSort, QString::number(*state.reportSort));
        if (state.reportInclude)
            set(Key::ReportInclude, QString::number(*state.reportInclude));
    });
}

} // namespace PatternRecogSettings
