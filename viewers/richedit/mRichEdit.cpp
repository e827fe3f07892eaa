#include "viewers/richedit/mRichEdit.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

void SetStreamText(std::wstring text)
{
    g_stream.total = static_cast<long>(text.size());
    g_stream.text = std::move(text);
    g_stream.position = 1;
    g_stream.fileMode = false;
}

DWORD CALLBACK EditStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* delivered)
{
    *delivered = 0;
    if (wanted <= 0)
        return 0;
    if (g_stream.fileMode) {
        const HANDLE file = reinterpret_cast<HANDLE>(cookie);
        DWORD read = 0;
        ::ReadFile(file, buffer, static_cast<DWORD>(wanted), &read, nullptr);
        // The window reads each piece on its own: a CR at the end of one and the LF at the start
        // of the next would make two line ends. The CR goes with the next piece.
        LARGE_INTEGER back{};
        back.QuadPart = -1;
        if (read > 1 && buffer[read - 1] == '\r' && ::SetFilePointerEx(file, back, nullptr, FILE_CURRENT))
            --read;
        *delivered = static_cast<LONG>(read);
        g_stream.position += static_cast<long>(read);
        if (g_stream.target)
            g_stream.target->RaiseLoadStatus(g_stream.position, -1);
        return 0;
    }
    if (g_stream.position > g_stream.total)
        return 0;
    const long left = g_stream.total - g_stream.position + 1;
    long chars = std::min<long>(left, wanted / static_cast<LONG>(sizeof(wchar_t)));
    // As with a file: a CR LF is never split between two pieces.
    const wchar_t* next = g_stream.text.data() + (g_stream.position - 1);
    if (chars > 1 && chars < left && next[chars - 1] == L'\r' && next[chars] == L'\n')
        --chars;
    std::memcpy(buffer, next, chars * sizeof(wchar_t));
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
