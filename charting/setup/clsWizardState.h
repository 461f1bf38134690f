#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One page of a wizard: its title, text, options with the state each leads to, and link.
class clsWizardState
{
public:
    QString HyperText() const { return m_hyperText; }
    // With checking: state when it stands in the next-state list, else -1. Without: the state
    // the option leads to, -1 for an option outside the list.
    int32_t IsNext(int32_t state, bool checking, int16_t tickId) const;
    // The option text at the position; false when the position is outside the texts.
    bool TickText(int16_t tickId, QString &text) const;

    bool HasHyperText() const { return m_hasHyperText; }
    void setHasHyperText(bool on) { m_hasHyperText = on; }
    bool HasTickBox() const { return m_hasTickBox; }
    void setHasTickBox(bool on) { m_hasTickBox = on; }
    void setHyperLinkMessages(const QString &text) { m_hyperText = text; }
    void setNextStates(const std::vector<int32_t> &states) { m_nextStates = states; }
    void setNextWithOptions(const std::vector<int32_t> &states) { m_nextWithOptions = states; }
    int32_t OptionTick() const { return m_optionTick; }
    void setOptionTick(int32_t optionId) { m_optionTick = optionId; }
    void setPrevStates(const std::vector<int32_t> &states) { m_prevStates = states; }
    QString StateName() const { return m_name; }
    void setStateName(const QString &name) { m_name = name; }
    QString TextMsg() const { return m_text; }
    void setTextMsg(const QString &text) { m_text = text; }
    void setTickMessages(const QStringList &texts) { m_tickTexts = texts; }

private:
    QString m_name;
    std::vector<int32_t> m_prevStates;
    std::vector<int32_t> m_nextStates;
    std::vector<int32_t> m_nextWithOptions;
    bool m_hasHyperText = false;
    bool m_hasTickBox = false;
    QString m_text;
    QStringList m_tickTexts;
    QString m_hyperText;
    int32_t m_optionTick = -1;
};
