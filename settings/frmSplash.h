// The splash: the product's logo in a small tool window while the settings window is built.
// Closing it with its close box only hides it; it stays loaded until the settings window
// unloads it.
#pragma once

#include <memory>

#include "controls/Qel_memDC.h"
#include "forms/Form.h"

class cAlphaImage;

class frmSplash : public forms::Form {
public:
    frmSplash();
    ~frmSplash() override;

    // Loads and shows the splash.
    bool Open();
    // Hides the splash.
    void Finish();

    // Picture1's surface, 300 x 300 pixels.
    const Qel_memDC& Picture1() const { return picture1_; }

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<cAlphaImage> logo_;
    Qel_memDC picture1_;
};
