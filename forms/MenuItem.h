// A menu item of the forms runtime: a caption, a Click event and, for a menu that pops up,
// its sub-items. Control::PopupMenu shows a menu item's sub-items at a point of the control.
//
//   forms::MenuItem menu(L"mnuButton");
//   menu.Add(L"&Open", [] { ... });
//   forms::MenuItem& quit = menu.Add(L"E&xit", [] { ... });
//   button.PopupMenu(menu, 0, 0.0f, 24.0f, &quit);  // quit shown in bold
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {

class MenuItem {
public:
    explicit MenuItem(std::wstring caption = {}) : Caption(std::move(caption)) {}
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    std::wstring Caption;
    bool Enabled = true;
    bool Checked = false;
    std::function<void()> Click;

    // Adds a sub-item; the reference stays valid for the life of this item.
    MenuItem& Add(std::wstring caption, std::function<void()> click = {});
    const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<MenuItem>> items_;
};

}  // namespace forms
