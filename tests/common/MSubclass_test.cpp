/*
 * Tests the message-hook layer that lets several ISubclass clients share one window of the own
 * process: hooking swaps the window procedure for SubclassWndProc and records the state in window
 * properties named from the handle, and the last unhook puts the own procedure back and removes
 * them. OwnProc stands for the replaced procedure and Recorder for a client, both writing to g_log
 * so each check can compare the exact order of MsgResponse, WindowProc and own-procedure calls.
 * Later groups cover refused hooks and their error numbers, clients or windows that go away
 * mid-dispatch, planted properties and CallOriginalWndProc.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/MSubclass.h"
#include "common/NumberedError.h"
#include "tests/support/TestSupport.h"

namespace {

// Both lie in the range OwnProc answers, so one that no client takes reaches it and logs prev.
constexpr UINT kMsg = WM_APP + 1;
constexpr UINT kOtherMsg = WM_APP + 2;
constexpr LRESULT kPreviousResult = 1000;

std::vector<std::string> g_log;

// The window's own procedure: answers the test messages with a result of its own.
LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Answers 1000 plus the window's user-data tag, so two windows' own procedures can be told
    // apart: MakeWindow(500) answers 1500.
    if (msg >= WM_APP && msg < WM_APP + 100) {
        g_log.push_back("prev");
        return kPreviousResult + static_cast<LRESULT>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(LONG_PTR tag = 0)
{
    HWND hwnd = testsupport::MakeTestWindow(L"CommonHookTestWindow", OwnProc);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, tag);
    return hwnd;
}

// A client with a fixed answer and result that writes what happens to g_log.
class Recorder : public ISubclass {
public:
    Recorder(std::string name, int answer, LRESULT result) : name_(std::move(name)), answer_(answer), result_(result) {}
    int MsgResponse(UINT&) override
    {
        g_log.push_back(name_ + ".resp");
        return answer_;
    }
    LRESULT WindowProc(HWND, UINT, WPARAM, LPARAM) override
    {
        g_log.push_back(name_ + ".proc");
        return result_;
    }

private:
    std::string name_;
    int answer_;
    LRESULT result_;
};

std::wstring Handle(HWND hwnd)
{
    return std::to_wstring(reinterpret_cast<LONG_PTR>(hwnd));
}

LONG_PTR Prop(HWND hwnd, const std::wstring& name)
{
    return reinterpret_cast<LONG_PTR>(GetPropW(hwnd, name.c_str()));
}

bool HasProp(HWND hwnd, const std::wstring& name)
{
    return GetPropW(hwnd, name.c_str()) != nullptr;
}

LONG_PTR CurrentProc(HWND hwnd)
{
    return GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
}

LONG_PTR Addr(const ISubclass& c)
{
    return reinterpret_cast<LONG_PTR>(&c);
}

class HookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        hwnd = MakeWindow();
        ASSERT_NE(hwnd, nullptr);
        // Taken before any hook, so the checks can see that the last unhook put it back.
        own = CurrentProc(hwnd);
    }
    void TearDown() override { DestroyWindow(hwnd); }

    std::wstring H() const { return Handle(hwnd); }
    // Property names start with the handle in decimal: for a handle of 131234, entry 1 of WM_APP +
    // 1 is "131234#32769#1" and its client count "131234#32769C".
    std::wstring Entry(UINT msg, int i) const
    {
        return H() + L"#" + std::to_wstring(msg) + L"#" + std::to_wstring(i);
    }
    std::wstring Count(UINT msg) const { return H() + L"#" + std::to_wstring(msg) + L"C"; }

    HWND hwnd = nullptr;
    LONG_PTR own = 0;
};

// ---------------------------------------------------------------------------------------------
// Dispatch order

struct DispatchCase {
    const char* title;
    std::vector<int> answers;  // one client per answer, named A, B, C in hook order
    std::vector<std::string> log;
    LRESULT result;
};

TEST_F(HookTest, DispatchOrderAndResult)
{
    // Answers 2, 1 and 0 act as before, after and consume: the first client's answer decides
    // whether the own procedure runs before the clients, every client's WindowProc runs in hook
    // order, then the last client is asked again and 1 runs the own procedure after, unless it
    // already ran. The result is the own procedure's when it runs last, else the last client's.
    const DispatchCase cases[] = {
        {"first before, last after: previous once, before", {2, 1},
         {"A.resp", "prev", "A.proc", "B.proc", "B.resp"}, 20},
        {"one client after: previous after, its result returned", {1},
         {"A.resp", "A.proc", "A.resp", "prev"}, kPreviousResult},
        {"one client before", {2}, {"A.resp", "prev", "A.proc", "A.resp"}, 10},
        {"one client consumes", {0}, {"A.resp", "A.proc", "A.resp"}, 10},
        {"only the first decides before, only the last after", {1, 2},
         {"A.resp", "A.proc", "B.proc", "B.resp"}, 20},
        {"middle client is not asked", {0, 2, 1},
         {"A.resp", "A.proc", "B.proc", "C.proc", "C.resp", "prev"}, kPreviousResult},
        {"previous at most once", {2, 0, 1},
         {"A.resp", "prev", "A.proc", "B.proc", "C.proc", "C.resp"}, 30},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::unique_ptr<Recorder>> clients;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // Clients A, B and C return 10, 20 and 30, so the result shows which one ran last.
            clients.push_back(std::make_unique<Recorder>(std::string(1, static_cast<char>('A' + i)), c.answers[i],
                                                         static_cast<LRESULT>(10 * (i + 1))));
            HookMessage(clients.back().get(), hwnd, kMsg);
        }
        g_log.clear();
        EXPECT_EQ(SendMessageW(hwnd, kMsg, 0, 0), c.result);
        EXPECT_EQ(g_log, c.log);
        for (auto& client : clients)
            UnhookMessage(client.get(), hwnd, kMsg);
        // Each case must leave the window as it found it, or the next case would start with stale
        // hooks.
        EXPECT_EQ(CurrentProc(hwnd), own);
    }
}

TEST_F(HookTest, UnhookedMessagesAndMessagesWithoutClientsGoToTheOwnProcedure)
{
    Recorder a("A", 0, 10), b("B", 0, 20);
    HookMessage(&a, hwnd, kMsg);
    HookMessage(&b, hwnd, kOtherMsg);
    UnhookMessage(&b, hwnd, kOtherMsg);  // kOtherMsg keeps a count of 0

    g_log.clear();
    // A message whose count fell back to 0 skips the clients just as one never hooked does.
    EXPECT_EQ(SendMessageW(hwnd, kOtherMsg, 0, 0), kPreviousResult);
    EXPECT_EQ(SendMessageW(hwnd, WM_APP + 5, 0, 0), kPreviousResult);
    EXPECT_EQ(g_log, (std::vector<std::string>{"prev", "prev"}));
    UnhookMessage(&a, hwnd, kMsg);
}

// ---------------------------------------------------------------------------------------------
// Window properties

TEST_F(HookTest, PropertiesFollowHooksAndTheLastUnhookRestoresTheWindow)
{
    Recorder a("A", 0, 0), b("B", 0, 0);

    HookMessage(&a, hwnd, kMsg);
    EXPECT_EQ(CurrentProc(hwnd), reinterpret_cast<LONG_PTR>(&SubclassWndProc));
    // "C" plus the handle counts hooks of any message on the window, the bare handle holds the own
    // procedure, and the per-message count and entry hold the client.
    EXPECT_EQ(Prop(hwnd, L"C" + H()), 1);
    EXPECT_EQ(Prop(hwnd, H()), own);
    EXPECT_EQ(Prop(hwnd, Count(kMsg)), 1);
    EXPECT_EQ(Prop(hwnd, Entry(kMsg, 1)), Addr(a));

    HookMessage(&b, hwnd, kOtherMsg);  // second hook: procedure untouched
    EXPECT_EQ(CurrentProc(hwnd), reinterpret_cast<LONG_PTR>(&SubclassWndProc));
    EXPECT_EQ(Prop(hwnd, H()), own);
    EXPECT_EQ(Prop(hwnd, L"C" + H()), 2);
    EXPECT_EQ(Prop(hwnd, Entry(kOtherMsg, 1)), Addr(b));

    UnhookMessage(&a, hwnd, kMsg);
    EXPECT_EQ(Prop(hwnd, L"C" + H()), 1);
    EXPECT_FALSE(HasProp(hwnd, Entry(kMsg, 1)));
    EXPECT_EQ(CurrentProc(hwnd), reinterpret_cast<LONG_PTR>(&SubclassWndProc));

    // The last hook going restores the procedure and removes both window-wide properties.
    UnhookMessage(&b, hwnd, kOtherMsg);
    EXPECT_EQ(CurrentProc(hwnd), own);
    EXPECT_FALSE(HasProp(hwnd, L"C" + H()));
    EXPECT_FALSE(HasProp(hwnd, H()));
}

TEST_F(HookTest, UnhookingTheFirstOfThreeMovesTheOthersDown)
{
    Recorder a("A", 0, 0), b("B", 0, 0), c("C", 0, 0);
    for (Recorder* r : {&a, &b, &c})
        HookMessage(r, hwnd, kMsg);

    UnhookMessage(&a, hwnd, kMsg);
    // Entries stay numbered from 1 without gaps: B and C move from 2 and 3 to 1 and 2.
    EXPECT_EQ(Prop(hwnd, Count(kMsg)), 2);
    EXPECT_EQ(Prop(hwnd, Entry(kMsg, 1)), Addr(b));
    EXPECT_EQ(Prop(hwnd, Entry(kMsg, 2)), Addr(c));
    EXPECT_FALSE(HasProp(hwnd, Entry(kMsg, 3)));

    g_log.clear();
    SendMessageW(hwnd, kMsg, 0, 0);
    // All answer 0, so the own procedure never runs.
    EXPECT_EQ(g_log, (std::vector<std::string>{"B.resp", "B.proc", "C.proc", "C.resp"}));
}

TEST_F(HookTest, UnmatchedUnhookChangesNothing)
{
    Recorder a("A", 0, 0), stranger("S", 0, 0);
    HookMessage(&a, hwnd, kMsg);

    UnhookMessage(&stranger, hwnd, kMsg);   // never hooked
    UnhookMessage(&a, hwnd, kOtherMsg);     // other message
    UnhookMessage(&a, nullptr, kMsg);       // no window

    EXPECT_EQ(Prop(hwnd, L"C" + H()), 1);
    EXPECT_EQ(Prop(hwnd, Count(kMsg)), 1);
    EXPECT_EQ(Prop(hwnd, Entry(kMsg, 1)), Addr(a));
    EXPECT_EQ(CurrentProc(hwnd), reinterpret_cast<LONG_PTR>(&SubclassWndProc));

    UnhookMessage(&a, hwnd, kMsg);
    UnhookMessage(&a, hwnd, kMsg);  // a second time: nothing left to remove
    EXPECT_EQ(CurrentProc(hwnd), own);
}

// ---------------------------------------------------------------------------------------------
// Errors

void ExpectHookError(const std::function<void()>& call, std::int32_t code, const wchar_t* text)
{
    try {
        call();
        ADD_FAILURE() << "no error raised, expected " << code;
    } catch (const NumberedError& e) {
        // Number carries the code ORed into 0x80040000, while Code gives the bare code back.
        EXPECT_EQ(e.Number(), static_cast<std::int32_t>(0x80040000u | static_cast<std::uint32_t>(code)));
        EXPECT_EQ(e.Code(), code);
        EXPECT_EQ(e.Description(), text);
        EXPECT_EQ(e.Source(), L"common_MSubclass_test.WindowProc");
    }
}

TEST_F(HookTest, ErrorNumbersCarryTheObjectBaseSourceAndText)
{
    // 13081 is 0x3319, so its number is 0x80043319.
    EXPECT_EQ(ObjectErrorNumber(13081), static_cast<std::int32_t>(0x80043319u));

    Recorder a("A", 0, 0);
    HWND gone = MakeWindow();
    DestroyWindow(gone);
    ExpectHookError([&] { HookMessage(&a, gone, kMsg); }, 13083, L"Invalid window");
    ExpectHookError([&] { HookMessage(&a, nullptr, kMsg); }, 13083, L"Invalid window");
    for (std::int32_t code : {13081, 13082, 13083, 13084}) {
        const wchar_t* texts[] = {L"Can't subclass window", L"Message already handled by another class",
                                  L"Invalid window", L"Can't modify external window"};
        // The texts are indexed by code - 13081, so 13083 picks Invalid window.
        ExpectHookError([&] { RaiseSubclassError(code); }, code, texts[code - 13081]);
    }
    try {
        RaiseSubclassError(1000);  // small codes are plain numbers without source or text
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.Number(), 1000);
        EXPECT_EQ(e.Source(), L"");
        EXPECT_EQ(e.Description(), L"");
    }
}

TEST_F(HookTest, SameClientTwiceOnOneMessageIsRefusedAndChangesNothing)
{
    Recorder a("A", 0, 0);
    HookMessage(&a, hwnd, kMsg);
    // A refused second hook adds nothing: both counts stay at 1.
    ExpectHookError([&] { HookMessage(&a, hwnd, kMsg); }, 13082, L"Message already handled by another class");
    EXPECT_EQ(Prop(hwnd, L"C" + H()), 1);
    EXPECT_EQ(Prop(hwnd, Count(kMsg)), 1);

    UnhookMessage(&a, hwnd, kMsg);  // the single unhook frees the window
    EXPECT_EQ(CurrentProc(hwnd), own);
    EXPECT_FALSE(HasProp(hwnd, L"C" + H()));
}

TEST(HookErrors, WindowOfAnotherProcessIsRefusedAndLeftAlone)
{
    const std::wstring title = L"common hook foreign " + std::to_wstring(GetCurrentProcessId());
    const std::wstring quitName = L"common_hook_quit_" + std::to_wstring(GetCurrentProcessId());
    UniqueHandle quit(CreateEventW(nullptr, TRUE, FALSE, quitName.c_str()));
    // The helper keeps a Static window with this title open until the named event is set.
    UniqueHandle helper =
        testsupport::StartBeside(L"common_helper.exe", L"window \"" + title + L"\" " + quitName).handle;
    ASSERT_TRUE(helper);
    HWND foreign = nullptr;
    // Messages are pumped while waiting up to 20 seconds for the window to appear.
    testsupport::PumpUntil([&] { return (foreign = FindWindowW(L"Static", title.c_str())) != nullptr; },
                           std::chrono::seconds(20));
    if (foreign) {
        Recorder a("A", 0, 0);
        ExpectHookError([&] { HookMessage(&a, foreign, kMsg); }, 13084, L"Can't modify external window");
        EXPECT_FALSE(IsOwnProcessWindow(foreign));
        // The refused hook set no count property on the foreign window.
        EXPECT_FALSE(GetPropW(foreign, (L"C" + Handle(foreign)).c_str()));
    }
    // The helper is told to quit, and ended if it has not within 10 seconds, before the final
    // assertion, so a missing window never leaves it running.
    SetEvent(quit.get());
    if (WaitForSingleObject(helper.get(), 10000) != WAIT_OBJECT_0)
        testsupport::EndProcess(helper);
    ASSERT_NE(foreign, nullptr) << "helper window never appeared";
}

// ---------------------------------------------------------------------------------------------
// Lifetime: clients that go while hooked, windows that go inside WindowProc

TEST_F(HookTest, ClientDestroyedWhileHookedUnhooksItself)
{
    Recorder keeper("K", 0, 5);
    HookMessage(&keeper, hwnd, kMsg);
    {
        Recorder brief("B", 0, 7);
        HookMessage(&brief, hwnd, kMsg);
        HookMessage(&brief, hwnd, kOtherMsg);
    }
    // Destroying brief removed both its hooks: only keeper's remains, and kOtherMsg now goes
    // straight to the own procedure.
    EXPECT_EQ(Prop(hwnd, L"C" + H()), 1);
    EXPECT_EQ(Prop(hwnd, Count(kMsg)), 1);
    g_log.clear();
    EXPECT_EQ(SendMessageW(hwnd, kMsg, 0, 0), 5);
    EXPECT_EQ(SendMessageW(hwnd, kOtherMsg, 0, 0), kPreviousResult);

    UnhookMessage(&keeper, hwnd, kMsg);
    EXPECT_EQ(CurrentProc(hwnd), own);
}

// Destroys its window on kMsg and unhooks itself as the window goes, like a form that
// unloads from one of its own handlers.
class Unloader : public ISubclass {
public:
    int MsgResponse(UINT&) override { return kResponseAfter; }
    // WM_DESTROY arrives inside DestroyWindow, so both unhooks run while kMsg is still being
    // dispatched and the window's procedure is restored under it.
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) override
    {
        if (msg == kMsg)
            DestroyWindow(hwnd);
        if (msg == WM_DESTROY) {
            UnhookMessage(this, hwnd, kMsg);
            UnhookMessage(this, hwnd, WM_DESTROY);
        }
        return 0;
    }
};

TEST(HookLifetime, ClientUnloadsItsWindowInsideWindowProc)
{
    HWND hwnd = MakeWindow();
    Unloader client;
    HookMessage(&client, hwnd, kMsg);
    HookMessage(&client, hwnd, WM_DESTROY);
    // Passes if dispatch survives both the window and its hooks vanishing under it.
    SendMessageW(hwnd, kMsg, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

// Ends itself inside its WindowProc; it must not be asked anything afterwards. Its storage
// stays, so a late call would land on the bare interface and abort the test.
class SelfEnding : public ISubclass {
public:
    explicit SelfEnding(std::optional<SelfEnding>* home) : home_(home) {}
    // Consume keeps the own procedure out, so the 42 it returns is the whole result.
    int MsgResponse(UINT&) override { return kResponseConsume; }
    LRESULT WindowProc(HWND, UINT, WPARAM, LPARAM) override
    {
        // Resetting the optional runs the client's destructor, which unhooks it while the kMsg
        // dispatch is still going.
        home_->reset();
        return 42;
    }

private:
    std::optional<SelfEnding>* home_;
};

TEST_F(HookTest, ClientEndingInsideWindowProcIsNotCalledAgain)
{
    std::optional<SelfEnding> client;
    client.emplace(&client);
    HookMessage(&*client, hwnd, kMsg);
    EXPECT_EQ(SendMessageW(hwnd, kMsg, 0, 0), 42);
    EXPECT_FALSE(client.has_value());
    // Its unhook in the destructor was the last one, so the own procedure is back.
    EXPECT_EQ(CurrentProc(hwnd), own);
}

TEST_F(HookTest, PlantedEntryIsNeverCalled)
{
    Recorder a("A", 0, 10);
    HookMessage(&a, hwnd, kMsg);
    // Anyone can set properties on a window: a value that names no client is passed over.
    SetPropW(hwnd, Entry(kMsg, 1).c_str(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x12345678)));
    g_log.clear();
    // With no real client left to call, the message goes to the own procedure alone.
    EXPECT_EQ(SendMessageW(hwnd, kMsg, 0, 0), kPreviousResult);
    EXPECT_EQ(g_log, std::vector<std::string>{"prev"});
    // The true entry is put back so that UnhookMessage finds a and restores the window.
    SetPropW(hwnd, Entry(kMsg, 1).c_str(), reinterpret_cast<HANDLE>(Addr(a)));
    UnhookMessage(&a, hwnd, kMsg);
}

// ---------------------------------------------------------------------------------------------
// CallOriginalWndProc

// Asks the own procedure from inside WindowProc, optionally after a nested message to a
// second hooked window.
class Forwarder : public ISubclass {
public:
    HWND nested = nullptr;
    int MsgResponse(UINT&) override { return kResponseConsume; }
    LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) override
    {
        if (nested)
            SendMessageW(nested, msg, w, l);
        // Adds 1 so the result shows that the client ran as well as the own procedure.
        return CallOriginalWndProc(hwnd, msg, w, l) + 1;
    }
};

TEST_F(HookTest, CallOriginalWndProcWorksOnlyInsideWindowProc)
{
    HWND second = MakeWindow(500);  // its own procedure answers 1500
    Forwarder outer, inner;
    outer.nested = second;
    HookMessage(&outer, hwnd, kMsg);
    HookMessage(&inner, second, kMsg);

    g_log.clear();
    // inner reaches second's own procedure inside outer's WindowProc, yet outer's own call still
    // reaches hwnd's own procedure: 1000 + 1.
    EXPECT_EQ(SendMessageW(hwnd, kMsg, 0, 0), kPreviousResult + 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"prev", "prev"}));  // second's, then the outer one's

    g_log.clear();
    // Outside any WindowProc it calls nothing and gives 0.
    EXPECT_EQ(CallOriginalWndProc(hwnd, kMsg, 0, 0), 0);
    EXPECT_TRUE(g_log.empty());

    UnhookMessage(&outer, hwnd, kMsg);
    UnhookMessage(&inner, second, kMsg);
    DestroyWindow(second);
}

} // namespace
