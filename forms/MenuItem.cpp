/*
 * Adds heap-owned sub-items, so a returned reference survives later additions.
 */
#include "forms/MenuItem.h"

namespace forms {

MenuItem& MenuItem::Add(std::wstring caption, std::function<void()> click)
{
    items_.push_back(std::make_unique<MenuItem>(std::move(caption)));
    items_.back()->Click = std::move(click);
    return *items_.back();
}

}  // namespace forms
