/*
 * Implements the rich edit's OLE callback over a temporary compound file.
 * CreateRichEditOleCallback opens the root storage and hands it to the callback object. That
 * object creates one numbered sub-storage for each embedded object and releases the root when its
 * reference count reaches zero. The remaining callback methods return E_NOTIMPL, except the
 * insertion query, which answers S_FALSE.
 */
#include "viewers/richedit/RichEditOleCallback.h"

#include <string>

namespace {

// {00020D03-0000-0000-C000-000000000046}
constexpr IID kIID_IRichEditOleCallback = {0x00020D03, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class RichEditOleCallback final : public IRichEditOleCallback {
public:
    // Takes over the creator's reference to root; the destructor releases it.
    explicit RichEditOleCallback(IStorage* root) : root_(root) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kIID_IRichEditOleCallback)) {
            *ppv = static_cast<IRichEditOleCallback*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // refs_ starts at 1 for the creator; the last Release deletes the object and, with it,
        // drops the root storage.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE* lplpstg) override
    {
        if (!lplpstg)
            return E_POINTER;
        // The counter makes each name distinct (QelRE 1, QelRE 2 and so on); STGM_CREATE replaces
        // any storage that already has that name.
        ++counter_;
        const std::wstring name = L"QelRE " + std::to_wstring(counter_);
        return root_->CreateStorage(name.c_str(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                                    lplpstg);
    }
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                                LPOLEINPLACEFRAMEINFO) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL) override { return E_NOTIMPL; }
    // Refused: an object in a page would run code of its own.
    HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL, DWORD, LPDWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU*) override { return E_NOTIMPL; }

private:
    ~RichEditOleCallback() { root_->Release(); }

    IStorage* root_;
    ULONG refs_ = 1;
    long counter_ = 0;
};

}  // namespace

IRichEditOleCallback* CreateRichEditOleCallback()
{
    IStorage* root = nullptr;
    // A null name gives a temporary file, and STGM_DELETEONRELEASE removes it once the root's last
    // reference goes; on failure no callback is made.
    if (FAILED(::StgCreateDocfile(nullptr, STGM_DELETEONRELEASE | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                  0, &root)) || !root)
        return nullptr;
    return new RichEditOleCallback(root);
}
