#include "app/PartwrightApp.h"

#include "app/CommandLine.h"
#include "app/PartwrightDlg.h"
#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "core/Catalogue.h"
#include "join/JoinDlg.h"
#include "join/PartSiblings.h"
#include "split/SplitDlg.h"

#include <utility>

namespace {

// An operation's dialog that takes the files the program was given once it
// is made, before anyone sees it.
template <typename Dialog>
class GivenFilesDlg final : public Dialog {
public:
    explicit GivenFilesDlg(std::vector<GivenChoice> choices) : m_choices(std::move(choices)) {}

    bool OnInitDialog() override
    {
        const bool focusFirst = Dialog::OnInitDialog();
        this->TakeChoices(std::exchange(m_choices, {}));
        return focusFirst;
    }

private:
    std::vector<GivenChoice> m_choices;
};

template <typename Dialog>
void RunWith(std::vector<GivenChoice> choices)
{
    GivenFilesDlg<Dialog> dialog(std::move(choices));
    dialog.DoModal();
}

// Checksum opens with the algorithm asked for, the list to write and whether
// to name the files a list leaves out; the digest expected is taken as if chosen.
void RunChecksum(std::vector<GivenChoice> choices, const CommandLine& commandLine)
{
    if (!commandLine.expected.empty())
        choices.push_back({IDC_CHECKSUM_BROWSE_EXPECTED, {commandLine.expected}});
    GivenFilesDlg<CChecksumDlg> dialog(std::move(choices));
    if (commandLine.algorithm)
        dialog.m_algorithm = *commandLine.algorithm;
    dialog.m_strOutput = commandLine.output;
    dialog.m_bReportUnlisted = commandLine.reportUnlisted;
    dialog.DoModal();
}

// One part brings every part of its name, and the name they join into when
// that is free; anything else is joined as given.
std::vector<GivenChoice> JoinChoices(const std::vector<std::string>& files)
{
    if (files.size() == 1) {
        if (std::optional<PartSiblings> siblings = FindPartSiblings(files.front())) {
            std::vector<GivenChoice> choices{{IDC_JOIN_SELECT_FILES, std::move(siblings->parts)}};
            if (!siblings->destination.empty())
                choices.push_back({IDC_JOIN_DST_FILE, {siblings->destination}});
            return choices;
        }
    }
    return {{IDC_JOIN_SELECT_FILES, files}};
}

// The choosers that take the files given, in the order a person uses them;
// none for no files: the dialog opens empty.
std::vector<GivenChoice> Choices(Command command, const std::vector<std::string>& files)
{
    if (files.empty())
        return {};
    switch (command) {
    case Command::Split:
        return {{IDC_SPLIT_BROWSE_INPUT, files}};
    case Command::Join:
        return JoinChoices(files);
    case Command::Compare:
        return {{IDC_COMPARE_BROWSE_FIRST, {files.at(0)}}, {IDC_COMPARE_BROWSE_SECOND, {files.at(1)}}};
    case Command::Checksum:
    case Command::Check:
        return {{IDC_CHECKSUM_BROWSE, files}};
    default:
        return {};
    }
}

} // namespace

bool CPartwrightApp::InitInstance(const CommandLine& commandLine)
{
    std::vector<GivenChoice> choices = Choices(commandLine.command, commandLine.files);
    switch (commandLine.command) {
    case Command::Split: {
        GivenFilesDlg<CSplitDlg> dialog(std::move(choices));
        dialog.m_bWriteChecksums = commandLine.writeChecksums;
        if (commandLine.splitSize != 0) {
            dialog.m_nSplitSize = commandLine.splitSize;
            dialog.m_nSplitUnit = commandLine.splitUnit;
        }
        dialog.m_nSizePreset = commandLine.sizePreset;
        dialog.m_nPartCount = commandLine.partCount;
        dialog.DoModal();
        break;
    }
    case Command::Join:
        RunWith<CJoinDlg>(std::move(choices));
        break;
    case Command::Compare:
        RunWith<CCompareDlg>(std::move(choices));
        break;
    case Command::Checksum:
    case Command::Check:
        RunChecksum(std::move(choices), commandLine);
        break;
    case Command::Wrong:
        ShowMessage(commandLine.problem, IDS_CAPTION_ERROR, MB_ICONEXCLAMATION);
        break;
    case Command::Help:
    case Command::Version:
        // Printed before the platform starts: no window opens.
        break;
    case Command::Hub: {
        CPartwrightDlg hub;
        hub.DoModal();
        break;
    }
    }
    return false;
}
