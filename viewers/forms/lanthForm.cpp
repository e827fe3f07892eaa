/*
 * Runs the help window: a toolbar strip with back, home and forward buttons above a read-only rich
 * edit that shows one RTF file of the help folder per topic. Form_Load lists the topic names from
 * the folder's .rtf files and then opens the start page; every page loaded gets the names of the
 * other topics turned into links, and a left-button release on a link opens the matching topic.
 * history_ keeps the topics opened and historyPos_ counts entries up to the page shown, from 1, so
 * opening a topic drops any forward entries while the buttons only move the position and recompute
 * which buttons are enabled.
 */
#include "viewers/forms/lanthForm.h"

#include <richedit.h>

#include <algorithm>
#include <cwctype>

namespace {

// The client area when the window opens: 9960 x 8760 twips.
constexpr int kClientTwipsX = 9960;
constexpr int kClientTwipsY = 8760;
constexpr int kBarHeight = 28;
constexpr int kButtonSize = 28;
// The left edges of the three buttons in the strip, 33 pixels apart: a 28-pixel button and a
// 5-pixel gap.
constexpr int kButtonLefts[] = {15, 48, 81};
// Icon resources in the order of kBack, kHome, kForward, matching the buttons' indices.
constexpr const wchar_t* kButtonPictures[] = {L"go-previous", L"go-home", L"go-next"};
constexpr wchar_t kStartPage[] = L"index";

// Topic names compare without regard to case through this lowering, one wide character at a time.
std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

}  // namespace

lanthForm::lanthForm(std::wstring helpDir) : helpDir_(std::move(helpDir)) {}

bool lanthForm::Open()
{
    forms::FormStyle style;
    style.SetClientSize(forms::Form::TwipsToPixelsX(kClientTwipsX), forms::Form::TwipsToPixelsY(kClientTwipsY));
    return Load(L"Lanthel - Velmora 2", style);
}

void lanthForm::Form_Load()
{
    // History, topics and position start empty, so a second load of the form does not inherit the
    // first one's pages.
    history_.clear();
    topics_.clear();
    historyPos_ = 0;
    RECT client{};
    ::GetClientRect(hWnd(), &client);
    // The strip keeps the form's opening width.
    Picture1.Create(*this, L"Picture1", 0, 0, client.right, kBarHeight);
    Picture1.SetHeightInPix(kBarHeight);
    Picture1.SetVisible(true);
    for (int i = 0; i < 3; ++i) {
        auto& button = ToolBtn[static_cast<size_t>(i)];
        button.Create(Picture1.hWnd(), kButtonLefts[i], 0);
        button.Init();
        button.View.SetHeight(kButtonSize);
        button.View.SetWidth(kButtonSize);
        button.View.LoadIcoFromRes(kButtonPictures[i], L"CUSTOM");
        // i is captured by value, so each button reports its own index to ToolBtn_Click.
        button.Click = [this, i] { ToolBtn_Click(i); };
    }
    // A client area shorter than the strip gives the page a height of 0, not a negative one.
    RichHelp.Create(hWnd(), 0, kBarHeight, client.right, std::max<LONG>(client.bottom - kBarHeight, 0));
    RichHelp.Init();
    RichHelp.Behavior.SetReadOnly(true);
    RichHelp.View.SetWordWrap(true);
    RichHelp.LinkOver = [this](long iType, long lMin, long lMax) { RichHelp_LinkOver(iType, lMin, lMax); };
    // All buttons begin disabled; OpenTopic enables those that the first page allows.
    for (auto& button : ToolBtn)
        button.Behavior.SetEnabled(false);
    // The topics must be listed before the first page opens, since linking the page reads topics_.
    ListTopics();
    OpenTopic(kStartPage);
}

void lanthForm::ListTopics()
{
    WIN32_FIND_DATAW found;
    const HANDLE listing = ::FindFirstFileW((helpDir_ + L"*.*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name(found.cFileName);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // Exactly ".rtf": a file named Page.RTF is no topic.
        if (name.size() > 4 && name.ends_with(L".rtf"))
            topics_.push_back(name.substr(0, name.size() - 4));
    } while (::FindNextFileW(listing, &found));
    ::FindClose(listing);
}

bool lanthForm::LoadPage(const std::wstring& Topic)
{
    // False when the file cannot be opened or nothing streams in from it.
    return RichHelp.LoadFromFile(helpDir_ + Topic + L".rtf", Qel_RichEdit::kRtfFile);
}

bool lanthForm::OpenTopic(const std::wstring& Topic)
{
    // Redraw and events stay off while the page loads and its links are set, and come back on
    // whether or not the load succeeded.
    RichHelp.Behavior.SetRedraw(false);
    RichHelp.Behavior.SetWantEvents(false);
    const bool loaded = LoadPage(Topic);
    if (loaded) {
        ToolBtn[kHome].Behavior.SetEnabled(Topic != kStartPage);
        // Opening a topic drops the forward entries: with [index, a, b] and position 2 (a shown),
        // opening c leaves [index, a, c] and position 3.
        history_.resize(static_cast<size_t>(historyPos_));
        history_.push_back(Topic);
        historyPos_ = static_cast<int>(history_.size());
        if (historyPos_ > 1)
            ToolBtn[kBack].Behavior.SetEnabled(true);
        // The new page is always the last entry, so nothing lies forward of it.
        ToolBtn[kForward].Behavior.SetEnabled(false);
        LinkTopicNames(Topic);
    }
    RichHelp.Behavior.SetRedraw(true);
    RichHelp.Behavior.SetWantEvents(true);
    return loaded;
}

bool lanthForm::ShowTopic(const std::wstring& Topic)
{
    RichHelp.Behavior.SetRedraw(false);
    RichHelp.Behavior.SetWantEvents(false);
    const bool loaded = LoadPage(Topic);
    // Linked against the page now shown, before the history position follows it.
    if (loaded)
        LinkTopicNames(Topic);
    RichHelp.Behavior.SetRedraw(true);
    RichHelp.Behavior.SetWantEvents(true);
    return loaded;
}

void lanthForm::LinkTopicNames(const std::wstring& shownTopic)
{
    auto& methods = RichHelp.Methods;
    const std::wstring shown = Lower(shownTopic);
    for (const auto& topic : topics_) {
        // The page shown does not link to its own name.
        if (Lower(topic) == shown)
            continue;
        const long length = static_cast<long>(topic.size());
        long start = 0;
        for (;;) {
            // Each occurrence of the name, searched from the end of the previous one to the end of
            // the text, becomes a link.
            const long found = methods.Find(topic, start, methods.CharacterCount(), false, false);
            if (found < 0)
                break;
            methods.SelectionCharRangeSet(found, found + length);
            methods.FormatLinkSet(true, SCF_SELECTION);
            start = found + length;
        }
    }
    // The selection used for formatting is collapsed to the start afterwards.
    methods.SelectionCharRangeSet(0, 0);
}

void lanthForm::RichHelp_LinkOver(long iType, long lMin, long lMax)
{
    // Only the left button's release opens a topic; passing over a link or pressing on it does
    // nothing.
    if (iType != WM_LBUTTONUP)
        return;
    // Only a topic's name opens a page: the link's text never becomes a path of its own.
    const std::wstring text = Lower(RichHelp.Methods.TextInRangeGet(lMin, lMax));
    const auto topic = std::find_if(topics_.begin(), topics_.end(),
                                    [&](const std::wstring& name) { return Lower(name) == text; });
    // Link text that names no listed topic is ignored.
    if (topic != topics_.end())
        OpenTopic(*topic);
}

void lanthForm::ToolBtn_Click(int Index)
{
    if (Index == kHome) {
        OpenTopic(kStartPage);
        return;
    }
    // n is the 1-based history position to go to: at position 2, Back gives n = 1 and shows
    // history_[0].
    const int n = Index == kBack ? historyPos_ - 1 : historyPos_ + 1;
    // Back at position 1 gives 0 and Forward at the last entry gives size + 1; both are ignored.
    if (n < 1 || n > static_cast<int>(history_.size()))
        return;
    // A page that fails to load leaves the position and the buttons as they were.
    if (!ShowTopic(history_[static_cast<size_t>(n - 1)]))
        return;
    historyPos_ = n;
    ToolBtn[kBack].Behavior.SetEnabled(historyPos_ > 1);
    ToolBtn[kForward].Behavior.SetEnabled(historyPos_ < static_cast<int>(history_.size()));
    // Home is disabled while the start page itself is shown.
    ToolBtn[kHome].Behavior.SetEnabled(history_[static_cast<size_t>(historyPos_ - 1)] != kStartPage);
}

void lanthForm::Form_Resize()
{
    RECT client{};
    ::GetClientRect(hWnd(), &client);
    // A form too small for the page leaves it where it was.
    if (client.right <= 0 || client.bottom <= kBarHeight)
        return;
    RichHelp.Move(0, kBarHeight, client.right, client.bottom - kBarHeight);
}

void lanthForm::Form_Unload(int& /*cancel*/)
{
    history_.clear();
    topics_.clear();
    ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
}

LRESULT lanthForm::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The page follows each change of size before the base class handles the message.
    if (msg == WM_SIZE)
        Form_Resize();
    return forms::Form::WindowProc(msg, wParam, lParam);
}
