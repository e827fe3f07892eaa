#pragma once
// The switcher's form: its only message window and the preview popup. It holds the desktop
// number, the 54 event handles, the thumbnail and label images and the tray icon, reacts to
// the 12 events of its own desktop's block as the relay reports them, announces every switch
// that starts on its desktop, and shows the four desktops over its backdrop on request.

#include "common/Handles.h"
#include "common/MSubclass.h"
#include "controls/IGifRender.h"
#include "controls/LineGS.h"
#include "controls/cGIFViewer.h"
#include "controls/Qel_StyleButton.h"
#include "controls/Qel_memDC.h"
#include "forms/Form.h"
#include "forms/PictureBox.h"
#include "switcher/FormBg.h"
#include "switcher/Qel_SysTray.h"
#include "switcher/cSwitchTimes.h"

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

class mainW : public forms::Form, private IGifRender {
public:
    // CommandLine: the program's command-line text, the desktop number 1 to 4.
    explicit mainW(std::wstring CommandLine);
    ~mainW() override;

    // Makes the hidden, borderless, screen-sized window without a taskbar button and runs
    // Form_Load. False when the window cannot be made.
    bool LoadForm();

    // The desktop number the command line gives, or 0 when it gives none of 1 to 4.
    static int ReadDesktopNumber(const std::wstring& CommandLine);

    // The Windows folder without a trailing backslash.
    static std::wstring WindowsFolder();

    // Thumbnail box size for a screen: (screen - 210) / 2, halves to even.
    static int ThumbSizeFor(int ScreenPixels);

    // True when start-up failed (refused command line or a missing event): the program ends.
    bool StartFailed() const { return startFailed_; }
    int OwnDesk() const { return ownDesk_; }
    int ThumbWidth() const { return thumbWidth_; }
    int ThumbHeight() const { return thumbHeight_; }
    // Thumbnail image of desktop k (1 to 4).
    const Qel_memDC& ThumbDC(int k) const { return thumbDC_[static_cast<size_t>(k - 1)]; }
    const Qel_SysTray& SysTray() const { return Qel_SysTray1; }
    // Name label k (1 to 4): its text and its image.
    const std::wstring& LabelText(int k) const { return labelText_[static_cast<size_t>(k - 1)]; }
    const Qel_memDC& LabelDC(int k) const { return labelDC_[static_cast<size_t>(k - 1)]; }
    // Thumbnail box k, name label k and the bottom bar (1 to 4).
    const forms::PictureBox& Picture1(int k) const { return picture1_[static_cast<size_t>(k - 1)]; }
    const forms::PictureBox& DeskName(int k) const { return deskName_[static_cast<size_t>(k - 1)]; }
    const forms::PictureBox& picBottom() const { return picBottom_; }
    // The bar's buttons: start the settings program, and the help viewer.
    const Qel_StyleButton& cmdStartCN() const { return cmdStartCN_; }
    const Qel_StyleButton& cmdHelp() const { return cmdHelp_; }
    // The busy animation that plays in the own box while the preview opens.
    cGIFViewer& BusyGif() { return *busyGif_; }
    // The backdrop; the program loads it after the form.
    FormBg& Backdrop() { return formBg_; }

    // Frame colour of box and label k: red for the own desktop, grey for the others.
    COLORREF FrameColor(int k) const;

    // Reads the desktop names and hot keys and draws the four name labels to fit them.
    void ReadDesktopLabels();
    // Captures the screen, shows the backdrop and the preview, then scales the own thumbnail.
    void ShowPreviewPopup();
    // Redraws the frame of thumbnail image k; DrawDeskName only its top line, which starts at
    // the right edge of label k.
    void DrawThumbFrame(int k);
    void DrawDeskName(int k);

    // Asks the manager to switch to desktop k, then hands the own thumbnail to the others.
    void GoToDesktop(int k);
    void SignalOthersUpdate();
    // False when nothing was published (clipboard busy, no thumbnail, no memory).
    bool PutThumbnailOnClipboard();
    // Draws the thumbnail of desktop k that its switcher put on the clipboard.
    void LoadThumbnailFromClipboard(int k);

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    // Lays out boxes, labels and bar for the screen, redraws the frames and cuts the window.
    void Form_Resize();
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // The form's hook client for "TaskbarCreated" and WM_COPYDATA.
    class Hook : public ISubclass {
    public:
        explicit Hook(mainW& form) : form_(form) {}
        int MsgResponse(UINT& CurrentMessage) override;
        LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) override;

    private:
        mainW& form_;
    };

    void ISubclass_WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam);
    void OnEventName(const std::string& name);
    void AddTrayIcon();
    void EndStart();
    void CreateControls();
    void StyleBarButtons();
    void cmdStartCN_Click();
    void cmdHelp_Click();
    // Hides the preview and starts a program of the switcher's folder.
    void StartFromBar(const wchar_t* fileName);
    // Inner size of thumbnail box k.
    SIZE ThumbBoxSize(int k) const;
    void Qel_SysTray1_MouseDown(int Button);
    // The busy animation draws straight onto the own box.
    void GetRenderDC(int32_t ViewerID, int32_t FrameIndex, HDC& destDC, HWND& hwndRefresh, bool& bAutoRedraw,
                     bool& PostNotify) override;
    void Rendered(int32_t, int32_t, int32_t, intptr_t) override {}
    void LoadBusyAnimation();
    void ClearFrameTop(int k);
    void DrawFrameTop(int k);
    void Picture1_Paint(int k);
    void DeskName_Paint(int k);
    void Picture1_Click(int k);

    std::wstring commandLine_;
    Hook hook_;
    bool startFailed_ = false;

    UINT taskbarCreatedMsg_ = 0;
    std::wstring explorerPath_;
    std::int16_t ownDesk_ = 0;
    UINT thumbFormat_ = 0;
    std::array<UniqueHandle, 54> eventHandles_;
    std::array<std::wstring, 4> labelText_;
    std::array<Qel_memDC, 4> labelDC_;
    std::array<Qel_memDC, 4> thumbDC_;
    LineGS linePainter_;
    std::unique_ptr<cGIFViewer> busyGif_;
    int thumbWidth_ = 0;
    int thumbHeight_ = 0;
    bool laidOut_ = false;  // the controls exist and follow the form's size

    std::array<forms::PictureBox, 4> picture1_;
    std::array<forms::PictureBox, 4> deskName_;
    forms::PictureBox picBottom_;
    Qel_StyleButton cmdStartCN_;
    Qel_StyleButton cmdHelp_;
    FormBg formBg_;

    // Image1(0..3): the tray icons of desktops 1 to 4.
    std::array<UniqueIcon, 4> image1_;
    Qel_SysTray Qel_SysTray1;

    // The moments of the last switch that started here.
    cSwitchTimes switchTimes_;

    // Thumbnails that arrive from other switchers land here, never in the own thumbnail's
    // rows, so a later publish always sends the own desktop's picture.
    std::vector<std::uint8_t> receiveBits_;
};
