// What the four operation dialogs share: the title line, the progress bar,
// percentage label and Cancel button that follow the operation protocol,
// and the start of the job on a worker thread, one job at a time.
#pragma once

#include "platform/Dialog.h"
#include "res/DialogIds.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The bold title font of the hub and the four operation dialogs.
void CreateTitleFont(CFont& font);

// Files chosen before the dialog opens, such as those the program was started
// with: what the chooser behind a button gives when it is confirmed.
struct GivenChoice {
    int button;
    std::vector<std::string> paths;
};

class COperationDlg : public CDialog {
public:
    COperationDlg(int templateId, int startId);

    bool OnInitDialog() override;

protected:
    // Starts the job at once on a worker thread of its own. The routine must
    // carry copies of everything it needs: the dialog may close before it ends.
    // Start stays disabled until the worker has ended, its last box included:
    // the one progress bar and Cancel button belong to that job alone.
    void LaunchWorker(std::function<unsigned()> routine);

    // Enables a control that filled fields make usable; Start waits for the
    // running job to end.
    void EnableStep(int id);

    // A button that opens a chooser: a given choice is taken through it.
    void MapChooser(int id, std::function<void()> handler);
    // Takes each choice in turn through its button, as if the person had
    // pressed it and confirmed those files in its chooser. Call it once the
    // dialog is made.
    void TakeChoices(std::vector<GivenChoice> choices);

    // Lets the person choose a file; false when they cancel. Without
    // mustExist a new name may be typed.
    bool ChooseFile(std::string& path, bool mustExist = true);
    // Lets the person choose one file or several; false when they cancel.
    bool ChooseFiles(std::vector<std::string>& paths);
    // Says why a name the chooser gave as shown was not taken: it shows as
    // another's does. Nothing when the person cancelled (shown empty). False.
    bool RefuseUnclearName(const std::string& shown);
    // Puts a chosen or dropped file's path into the edit field and enables the control.
    void TakeFile(int fieldId, int enableId, const std::string& path);
    // Takes the file the person chooses as TakeFile does.
    bool BrowseInto(int fieldId, int enableId, bool mustExist = true);
    // Takes a file dropped on the edit field as a chosen one.
    void MapDropInto(int fieldId, int enableId);

    // Called on WM_OPERATION_STATE 0, after the frame is hidden, with its wParam.
    virtual void OnOperationFinished(WPARAM) {}

    CFont m_titleFont;

private:
    LRESULT OnOperationState(WPARAM wParam, LPARAM lParam);
    LRESULT OnOperationProgress(WPARAM wParam, LPARAM lParam);
    void OnCancelOperation();
    LRESULT OnWorkerEnded(WPARAM wParam, LPARAM lParam);

    // Moves the keyboard focus to id when it is still where the running job
    // put it: never away from where the person put it.
    void MoveJobFocus(int id);

    const int m_startId;
    std::map<int, std::function<void()>> m_choosers;
    // What the chooser opened now gives without asking, while a given choice is taken.
    std::optional<std::vector<std::string>> m_givenPaths;
    // Where the running job has put the keyboard focus; 0 when it has not.
    int m_jobFocus = 0;
    // The running job's worker, 0 when none runs. Only its id is kept, since
    // the thread may end any time.
    DWORD m_workerThreadId = 0;
    // Counts the jobs started: a thread id may come back for a later job.
    unsigned long long m_jobNumber = 0;
};
