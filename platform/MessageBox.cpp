/*
 * Keeps one presenter for the whole process and passes each request to whichever is installed at
 * that moment.
 */
#include "platform/MessageBox.h"

#include <mutex>

namespace {

struct PresenterSlot {
    std::mutex mutex;
    MessageBoxPresenter presenter;
};

// Never destroyed: a worker may still ask while the process ends.
PresenterSlot& Slot()
{
    static PresenterSlot* slot = new PresenterSlot;
    return *slot;
}

} // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    std::lock_guard lock(Slot().mutex);
    std::swap(Slot().presenter, presenter);
    return presenter;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    MessageBoxPresenter presenter;
    {
        // Copied under the lock but called outside it: a box may wait long, and its presenter may
        // itself replace the presenter without deadlock.
        std::lock_guard lock(Slot().mutex);
        presenter = Slot().presenter;
    }
    return presenter ? presenter(text, caption, flags) : IDCANCEL;
}
