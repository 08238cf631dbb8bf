// What the four operation dialogs share: the title line, the progress bar,
// percentage label and Cancel button that follow the operation protocol,
// and the start of the job on a worker thread.
#pragma once

#include "platform/qt/Dialog.h"

#include <functional>

constexpr int IDC_TITLE = 1045;
constexpr int IDC_PROGRESS = 1014;
constexpr int IDC_PERCENT = 1017;
constexpr int IDC_CANCEL_OPERATION = 1015;

// The bold title font of the hub and the four operation dialogs.
void CreateTitleFont(CFont& font);

class COperationDlg : public CDialog {
public:
    explicit COperationDlg(int templateId);

    bool OnInitDialog() override;

protected:
    // Starts the job at once on a worker thread of its own. The routine must
    // carry copies of everything it needs: the dialog may close before it ends.
    void LaunchWorker(std::function<unsigned()> routine);

    // Lets the person choose a file; on OK puts its path into the edit field
    // and enables the control. Without mustExist a new name may be typed.
    bool BrowseInto(int fieldId, int enableId, bool mustExist = true);

    // Called on WM_OPERATION_STATE 0, after the frame is hidden, with its wParam.
    virtual void OnOperationFinished(WPARAM) {}

    CFont m_titleFont;

private:
    LRESULT OnOperationState(WPARAM wParam, LPARAM lParam);
    LRESULT OnOperationProgress(WPARAM wParam, LPARAM lParam);
    void OnCancelOperation();

    // The worker started last; only its id is kept, since the thread may end any time.
    DWORD m_workerThreadId = 0;
};
