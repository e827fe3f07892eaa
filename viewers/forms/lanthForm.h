// The help viewer's window: RTF pages from the help folder, with the names of the other
// topics turned into links, and back, home and forward through the pages visited.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "forms/Form.h"
#include "settings/controls/Qel_ButtonBar.h"
#include "viewers/richedit/Qel_RichEdit.h"
#include "viewers/skinned/Qel_SkinnedButton.h"

class lanthForm : public forms::Form {
public:
    // The pages are read from the folder (ending in a backslash); the program passes its
    // own folder followed by "help\".
    explicit lanthForm(std::wstring helpDir);

    // Loads the window with its caption and opening size.
    bool Open();

    Qel_ButtonBar Picture1;
    std::array<Qel_SkinnedButton, 3> ToolBtn;  // back, home, forward
    Qel_RichEdit RichHelp{Qel_RichEdit::kWithOleCallback};

    enum Button { kBack = 0, kHome = 1, kForward = 2 };

    // Loads a topic as a new page of the history; false when its file cannot be loaded.
    bool OpenTopic(const std::wstring& Topic);
    // Loads a topic without touching the history.
    bool ShowTopic(const std::wstring& Topic);
    void ToolBtn_Click(int Index);
    void RichHelp_LinkOver(long iType, long lMin, long lMax);

    const std::wstring& HelpDir() const { return helpDir_; }
    int HistoryPos() const { return historyPos_; }
    const std::vector<std::wstring>& History() const { return history_; }
    const std::vector<std::wstring>& Topics() const { return topics_; }

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Form_Resize();
    bool LoadPage(const std::wstring& Topic);
    void LinkTopicNames(const std::wstring& shownTopic);
    void ListTopics();

    std::wstring helpDir_;
    int historyPos_ = 0;
    std::vector<std::wstring> history_;
    std::vector<std::wstring> topics_;
};
