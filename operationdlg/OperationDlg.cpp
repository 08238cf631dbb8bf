/*
 * Runs one job at a time on a worker thread and keeps the dialog's controls in step with it.
 * LaunchWorker starts the thread and disables Start; state and progress messages then show, fill
 * and hide the progress frame, and OnWorkerEnded makes Start usable again. m_workerThreadId,
 * m_jobNumber and m_jobFocus carry the job's state between these handlers. File choices take a
 * separate path: a chooser, a drop or a given choice yields paths for the caller or an edit field.
 */
#include "operationdlg/OperationDlg.h"

#include "core/Catalogue.h"
#include "core/Protocol.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "platform/Shell.h"

#include <string>
#include <utility>

namespace {

// Sent by a worker as it ends, after its result box has been answered.
constexpr UINT WM_WORKER_ENDED = WM_USER + 510;

} // namespace

void CreateTitleFont(CFont& font)
{
    font.CreateFont(26, CFont::FW_BOLD, false, "宋体");
}

COperationDlg::COperationDlg(int templateId, int startId) : CDialog(templateId), m_startId(startId)
{
    MapMessage(WM_WORKER_ENDED, [this](WPARAM w, LPARAM l) { return OnWorkerEnded(w, l); });
    MapMessage(WM_OPERATION_STATE, [this](WPARAM w, LPARAM l) { return OnOperationState(w, l); });
    MapMessage(WM_OPERATION_PROGRESS, [this](WPARAM w, LPARAM l) { return OnOperationProgress(w, l); });
    MapClicked(IDC_CANCEL_OPERATION, [this] { OnCancelOperation(); });
}

bool COperationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CreateTitleFont(m_titleFont);
    SetDlgItemFont(IDC_TITLE, m_titleFont);
    return true;
}

void COperationDlg::LaunchWorker(std::function<unsigned()> routine)
{
    const HWND hWnd = GetSafeHwnd();
    const DWORD id = AfxBeginThread([routine = std::move(routine), hWnd] {
        const unsigned code = RunJob(routine);
        // Sent to the dialog's own thread, so the handler there clears the worker id and enables
        // Start without a lock.
        SendMessage(hWnd, WM_WORKER_ENDED, 0, 0);
        return code;
    });
    // A job without a thread never starts: the person is told, and the frame stays at rest.
    if (id == 0) {
        ShowMessage(IDS_OPERATION_FAILED, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    m_workerThreadId = id;
    ++m_jobNumber;
    // A disabled Start cannot keep the focus: before it is disabled the focus
    // goes to the first control that stays usable, until Cancel shows.
    m_jobFocus = GetFocusDlgItem() == m_startId ? m_startId : 0;
    MoveJobFocus(GetFirstTabDlgItem());
    // Comes after the id and job number are set: from here on EnableStep refuses to enable Start
    // until OnWorkerEnded clears the id.
    EnableDlgItem(m_startId, false);
}

LRESULT COperationDlg::OnWorkerEnded(WPARAM, LPARAM)
{
    m_workerThreadId = 0;
    // Start must be enabled before the focus can return to it, and m_jobFocus is cleared only
    // after that, since MoveJobFocus does nothing once it is 0.
    EnableDlgItem(m_startId, true);
    MoveJobFocus(m_startId);
    m_jobFocus = 0;
    return 0;
}

// When Start had the focus, a job takes it from Start to the first tab stop, to Cancel, back to a
// tab stop and to Start again. One move by the person breaks the chain, because the focus then
// differs from m_jobFocus. An id of 0 moves nothing and leaves m_jobFocus as it was.
void COperationDlg::MoveJobFocus(int id)
{
    if (m_jobFocus == 0 || id == 0 || GetFocusDlgItem() != m_jobFocus)
        return;
    SetFocusDlgItem(id);
    m_jobFocus = id;
}

void COperationDlg::EnableStep(int id)
{
    if (id != m_startId || m_workerThreadId == 0)
        EnableDlgItem(id, true);
}

void COperationDlg::MapChooser(int id, std::function<void()> handler)
{
    // Copied before the next line moves the handler away; TakeChoices calls this copy.
    m_choosers[id] = handler;
    MapClicked(id, std::move(handler));
}

void COperationDlg::TakeChoices(std::vector<GivenChoice> choices)
{
    for (GivenChoice& choice : choices) {
        const auto chooser = m_choosers.find(choice.button);
        // An unknown button or an empty choice ends the whole run, so later choices are not taken
        // either. It also keeps m_givenPaths from being empty when ChooseFile reads its front.
        if (chooser == m_choosers.end() || choice.paths.empty())
            return;
        m_givenPaths = std::move(choice.paths);
        chooser->second();
        // Cleared so that the next press of a button opens a real chooser.
        m_givenPaths.reset();
    }
}

bool COperationDlg::ChooseFile(std::string& path, bool mustExist)
{
    if (m_givenPaths) {
        path = m_givenPaths->front();
        return true;
    }
    path.clear();
    // RefuseUnclearName returns false, so a failed chooser stays a failure; the call only adds the
    // message when a name was left in path.
    return ChooseOpenFile(this, LoadString(IDS_CHOOSER_TITLE), LoadString(IDS_FILE_FILTER), path, mustExist)
           || RefuseUnclearName(path);
}

bool COperationDlg::ChooseFiles(std::vector<std::string>& paths)
{
    if (m_givenPaths) {
        paths = *m_givenPaths;
        return true;
    }
    paths.clear();
    return ChooseOpenFiles(this, LoadString(IDS_CHOOSER_TITLE), LoadString(IDS_FILE_FILTER), paths)
           || RefuseUnclearName(paths.empty() ? std::string() : paths.front());
}

bool COperationDlg::RefuseUnclearName(const std::string& shown)
{
    if (!shown.empty())
        ShowMessage(FormatString(IDS_NAME_UNCLEAR, ShownPath(shown)), IDS_CAPTION_ERROR, MB_ICONEXCLAMATION);
    return false;
}

void COperationDlg::TakeFile(int fieldId, int enableId, const std::string& path)
{
    SetDlgItemText(fieldId, path);
    EnableStep(enableId);
}

bool COperationDlg::BrowseInto(int fieldId, int enableId, bool mustExist)
{
    std::string path;
    if (!ChooseFile(path, mustExist))
        return false;
    TakeFile(fieldId, enableId, path);
    return true;
}

void COperationDlg::MapDropInto(int fieldId, int enableId)
{
    MapDropFiles(fieldId, DropKind::File, [this, fieldId, enableId](const std::vector<std::string>& paths) {
        TakeFile(fieldId, enableId, paths.front());
    });
}

LRESULT COperationDlg::OnOperationState(WPARAM wParam, LPARAM lParam)
{
    // Brings typed text into the members first, so that the UpdateData(false) at the end does not
    // put older values over it.
    UpdateData(true);
    const bool started = lParam != 0;
    if (started) {
        SetProgressPos(IDC_PROGRESS, 0);
        SetDlgItemText(IDC_PERCENT, "0%");
    }
    // Cancel holds the focus the job took while it shows, and gives it back before it hides.
    if (!started)
        MoveJobFocus(GetFirstTabDlgItem());
    for (const int id : {IDC_PROGRESS, IDC_PERCENT, IDC_CANCEL_OPERATION})
        ShowDlgItem(id, started);
    if (started)
        MoveJobFocus(IDC_CANCEL_OPERATION);
    else
        OnOperationFinished(wParam);
    UpdateWindow();
    UpdateData(false);
    return 0;
}

LRESULT COperationDlg::OnOperationProgress(WPARAM, LPARAM lParam)
{
    UpdateData(true);
    SetProgressPos(IDC_PROGRESS, static_cast<int>(lParam));
    // The value is used as a percentage as it comes: 42 sets the bar to 42 and the label to "42%".
    SetDlgItemText(IDC_PERCENT, std::to_string(lParam) + "%");
    UpdateWindow();
    UpdateData(false);
    return 0;
}

void COperationDlg::OnCancelOperation()
{
    UpdateData(true);
    // The question may be answered after its job has ended, or after another
    // has started: the answer is for the job it was asked about, while it runs.
    const DWORD worker = m_workerThreadId;
    const unsigned long long job = m_jobNumber;
    if (ShowMessage(IDS_CONFIRM_CANCEL, IDS_CAPTION_PROMPT, MB_OKCANCEL) == IDOK && worker != 0
        && m_workerThreadId == worker && m_jobNumber == job)
        PostThreadMessage(worker, WM_OPERATION_CANCEL, 0, 0);
    UpdateData(false);
}
