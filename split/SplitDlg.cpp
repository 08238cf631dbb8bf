#include "split/SplitDlg.h"

#include "core/Catalogue.h"
#include "platform/Path.h"
#include "platform/Shell.h"
#include "split/SplitJob.h"
#include "split/SplitNames.h"

#include <charconv>

CSplitDlg::CSplitDlg() : COperationDlg(IDD_SPLIT, IDC_SPLIT_START)
{
    MapChooser(IDC_SPLIT_BROWSE_INPUT, [this] { OnBrowseInput(); });
    MapClicked(IDC_SPLIT_BROWSE_OUTPUT, [this] { OnBrowseOutputDir(); });
    MapClicked(IDC_SPLIT_START, [this] { OnStartSplit(); });
    MapDeltaPos(IDC_SPLIT_SPIN, [this](int delta) { OnSizeSpin(delta); });
    MapChange(IDC_SPLIT_SIZE, [this] { OnSizeChange(); });
    MapChange(IDC_SPLIT_PRESET, [this] { OnPresetChange(); });
    MapChange(IDC_SPLIT_PARTS, [this] { EnableSizeControls(); });
    MapDropFiles(IDC_SPLIT_INPUT_FILE, DropKind::File, [this](const std::vector<std::string>& paths) {
        UpdateData(true);
        TakeInputFile(paths.front());
    });
    MapDropFiles(IDC_SPLIT_OUTPUT_DIR, DropKind::Folder, [this](const std::vector<std::string>& paths) {
        UpdateData(true);
        TakeOutputDir(paths.front());
    });
}

void CSplitDlg::DoDataExchange(CDataExchange& dx)
{
    // A preset's size is shown, not typed: the typed one waits in the member.
    if (m_nSizePreset != 0)
        return;
    // Read into a local first: a size out of range (a text such as "00") never
    // reaches the member that the split divides by, not even while its warning
    // is open and a progress message or a button press runs this again.
    unsigned size = m_nSplitSize;
    if (DDX_Text(dx, IDC_SPLIT_SIZE, size) && DDV_MinMaxUInt(dx, size, 1, MAX_SPLIT_SIZE))
        m_nSplitSize = size;
}

bool CSplitDlg::OnInitDialog()
{
    COperationDlg::OnInitDialog();
    ResetContent(IDC_SPLIT_UNIT);
    for (const char* unit : {" Bytes", "KBytes", "MBytes", "GBytes"})
        AddString(IDC_SPLIT_UNIT, unit);
    ResetContent(IDC_SPLIT_PRESET);
    AddString(IDC_SPLIT_PRESET, LoadString(IDS_PRESET_NONE));
    for (const SizePreset& preset : kSizePresets)
        AddString(IDC_SPLIT_PRESET, LoadString(preset.text));
    SetCurSel(IDC_SPLIT_PRESET, m_nSizePreset);
    // Five digits: a count above the limit is typed and refused, not cut.
    LimitText(IDC_SPLIT_PARTS, 5);
    if (m_nPartCount != 0)
        SetDlgItemText(IDC_SPLIT_PARTS, std::to_string(m_nPartCount));
    CheckDlgButton(IDC_SPLIT_WRITE_CHECKSUMS, m_bWriteChecksums);
    ShowSize();
    return true;
}

void CSplitDlg::OnPresetChange()
{
    UpdateData(true);
    if (m_nSizePreset == 0)
        m_nSplitUnit = GetCurSel(IDC_SPLIT_UNIT);
    m_nSizePreset = GetCurSel(IDC_SPLIT_PRESET);
    ShowSize();
}

void CSplitDlg::ShowSize()
{
    EnableSizeControls();
    if (m_nSizePreset == 0) {
        // The typed size back first: the limit would cut a preset's digits
        // into a number that was never typed.
        SetCurSel(IDC_SPLIT_UNIT, m_nSplitUnit);
        UpdateData(false);
        LimitText(IDC_SPLIT_SIZE, 8);
        return;
    }
    // Every preset is a whole number of one of the units.
    const SizeInUnit shown = *ShowSizeInUnit(kSizePresets[m_nSizePreset - 1].bytes, m_nSplitUnit);
    // The largest file on FAT is shown in bytes: ten digits, more than a
    // typed size has, and the field would cut them.
    LimitText(IDC_SPLIT_SIZE, 10);
    SetCurSel(IDC_SPLIT_UNIT, shown.unit);
    SetDlgItemText(IDC_SPLIT_SIZE, std::to_string(shown.number));
}

void CSplitDlg::EnableSizeControls()
{
    const bool bySize = GetDlgItemText(IDC_SPLIT_PARTS).empty();
    for (const int id : {IDC_SPLIT_SIZE, IDC_SPLIT_SPIN, IDC_SPLIT_UNIT})
        EnableDlgItem(id, bySize && m_nSizePreset == 0);
    EnableDlgItem(IDC_SPLIT_PRESET, bySize);
}

bool CSplitDlg::TakePartCount()
{
    const std::string text = GetDlgItemText(IDC_SPLIT_PARTS);
    m_nPartCount = 0;
    if (text.empty())
        return true;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), m_nPartCount);
    if (error != std::errc{} || end != text.data() + text.size() || m_nPartCount == 0
        || m_nPartCount > MAX_SPLIT_PARTS) {
        m_nPartCount = 0;
        ShowMessage(FormatString(IDS_PART_COUNT_RANGE, static_cast<int>(MAX_SPLIT_PARTS)), IDS_CAPTION_ERROR,
                    MB_ICONINFORMATION);
        return false;
    }
    return true;
}

void CSplitDlg::OnBrowseInput()
{
    UpdateData(true);
    std::string path;
    if (ChooseFile(path))
        TakeInputFile(path);
}

void CSplitDlg::TakeInputFile(const std::string& chosen)
{
    const std::string path = ShownPath(chosen);
    SetDlgItemText(IDC_SPLIT_INPUT_FILE, path);
    if (const auto separator = path.rfind(PATH_SEPARATOR); separator != std::string::npos) {
        for (const int id : {IDC_SPLIT_OUTPUT_DIR, IDC_SPLIT_BROWSE_OUTPUT, IDC_SPLIT_START})
            EnableStep(id);
        SetDlgItemText(IDC_SPLIT_OUTPUT_DIR, path.substr(0, separator + 1));
    }
    UpdateData(false);
}

void CSplitDlg::OnBrowseOutputDir()
{
    UpdateData(true);
    std::string folder;
    if (!ChooseFolder(this, LoadString(IDS_FOLDER_CHOOSER_TITLE), folder))
        RefuseUnclearName(folder);
    else if (!folder.empty())
        TakeOutputDir(folder);
}

void CSplitDlg::TakeOutputDir(const std::string& folder)
{
    SetDlgItemText(IDC_SPLIT_OUTPUT_DIR, ShownPath(folder) + PATH_SEPARATOR);
    UpdateData(false);
}

void CSplitDlg::OnSizeSpin(int delta)
{
    if (GetDlgItemText(IDC_SPLIT_SIZE).empty())
        return;
    UpdateData(true);
    if (delta == -1) {
        if (m_nSplitSize < MAX_SPLIT_SIZE)
            ++m_nSplitSize;
    } else if (delta == 1) {
        if (m_nSplitSize > 1)
            --m_nSplitSize;
    }
    UpdateData(false);
    const int length = static_cast<int>(GetDlgItemText(IDC_SPLIT_SIZE).size());
    SetEditSel(IDC_SPLIT_SIZE, length, length);
}

void CSplitDlg::OnSizeChange()
{
    const std::string text = GetDlgItemText(IDC_SPLIT_SIZE);
    if (text.empty())
        return;
    if (text == "0")
        SetDlgItemText(IDC_SPLIT_SIZE, "");
    else
        UpdateData(true);
    UpdateData(false);
}

void CSplitDlg::OnStartSplit()
{
    // An invalid size has been warned about; the last valid one is used.
    UpdateData(true);
    m_ullPartSize = m_nSizePreset != 0 ? kSizePresets[m_nSizePreset - 1].bytes
                                       : std::uint64_t{m_nSplitSize} << (10 * GetCurSel(IDC_SPLIT_UNIT));
    m_strInputFile = ShownPath(GetDlgItemText(IDC_SPLIT_INPUT_FILE));
    m_strOutputDir = ShownPath(GetDlgItemText(IDC_SPLIT_OUTPUT_DIR));
    if (m_strInputFile.empty()) {
        ShowMessage(IDS_INPUT_EMPTY, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    if (m_strOutputDir.empty()) {
        ShowMessage(IDS_OUTPUT_DIR_EMPTY, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    if (!IsFolder(m_strOutputDir)) {
        ShowMessage(IDS_OUTPUT_DIR_INVALID, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    if (!TakePartCount())
        return;
    m_bWriteChecksums = IsDlgButtonChecked(IDC_SPLIT_WRITE_CHECKSUMS);
    const SplitJobInputs inputs{m_strInputFile, m_strOutputDir, m_ullPartSize, GetSafeHwnd(), m_bWriteChecksums,
                                m_nPartCount, m_nSizePreset != 0 && m_nPartCount == 0};
    LaunchWorker([inputs] { return SplitThreadProc(inputs); });
}
