#include "platform/MessageBox.h"

#include <mutex>

namespace {

std::mutex g_presenterMutex;
MessageBoxPresenter g_presenter;

} // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    std::lock_guard lock(g_presenterMutex);
    std::swap(g_presenter, presenter);
    return presenter;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxPresenter presenter;
    {
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    return presenter ? presenter(text, caption, flags) : IDCANCEL;
}
