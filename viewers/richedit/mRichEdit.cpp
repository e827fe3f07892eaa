#include "viewers/richedit/mRichEdit.h"

#include <algorithm>
#include <cstring>

#include "viewers/richedit/Qel_RichEdit.h"

namespace {

struct StreamState {
    std::wstring text;
    long position = 0;  // bytes read in file mode; the next 1-based character in text mode
    long total = -1;
    bool fileMode = false;
    Qel_RichEdit* target = nullptr;
};

StreamState g_stream;

}  // namespace

void SetStreamTarget(Qel_RichEdit* control)
{
    g_stream.target = control;
}

Qel_RichEdit* GetStreamTarget()
{
    return g_stream.target;
}

void ClearStreamTarget()
{
    g_stream.target = nullptr;
}

void SetFileStreamMode(bool mode)
{
    g_stream.position = 0;
    g_stream.fileMode = mode;
    g_stream.total = -1;
}

void SetStreamText(const std::wstring& text)
{
    g_stream.text = text;
    g_stream.position = 1;
    g_stream.total = static_cast<long>(text.size());
    g_stream.fileMode = false;
}

DWORD CALLBACK EditStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* delivered)
{
    *delivered = 0;
    if (wanted <= 0)
        return 0;
    if (g_stream.fileMode) {
        DWORD read = 0;
        ::ReadFile(reinterpret_cast<HANDLE>(cookie), buffer, static_cast<DWORD>(wanted), &read, nullptr);
        *delivered = static_cast<LONG>(read);
        g_stream.position += static_cast<long>(read);
        if (g_stream.target)
            g_stream.target->RaiseLoadStatus(g_stream.position, -1);
        return 0;
    }
    if (g_stream.position > g_stream.total)
        return 0;
    const long left = g_stream.total - g_stream.position + 1;
    const long chars = std::min<long>(left, wanted / static_cast<LONG>(sizeof(wchar_t)));
    std::memcpy(buffer, g_stream.text.data() + (g_stream.position - 1), chars * sizeof(wchar_t));
    g_stream.position += chars;
    *delivered = static_cast<LONG>(chars * sizeof(wchar_t));
    if (g_stream.target) {
        if (g_stream.position > g_stream.total)
            g_stream.target->RaiseLoadStatus(g_stream.total, g_stream.total);
        else
            g_stream.target->RaiseLoadStatus(g_stream.position, g_stream.total);
    }
    return 0;
}
