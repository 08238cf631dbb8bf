/*
 * Moves unsigned numbers between dialog fields and members, and checks their bounds. All steps of
 * one exchange share a CDataExchange: the first failure warns and sets m_bFailed, which makes
 * later steps return false without a second box. DDV_MinMaxUInt checks the value it is given, so
 * on reading it belongs after the DDX_Text that fills it.
 */
#include "platform/DataExchange.h"

#include "platform/Dialog.h"

#include "platform/Shell.h"

#include <charconv>
#include <optional>

namespace {

// The platform's own warnings, with the program's name as caption.
void Warn(CDataExchange& dx, const std::string& text)
{
    dx.m_bFailed = true;
    MessageBox(text, ProgramName(), MB_ICONEXCLAMATION);
}

// The whole text, spaces around it aside, must be an unsigned decimal number.
std::optional<unsigned> ParseUnsigned(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    unsigned value = 0;
    const char* end = text.data() + last + 1;
    const auto [at, error] = std::from_chars(text.data() + first, end, value);
    // The number must reach end: "12a" stops at the "a" and is refused, as are a sign and a value
    // too large for unsigned, while " 42 " gives 42.
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

bool DDX_Text(CDataExchange& dx, int id, unsigned& value)
{
    if (dx.m_bFailed)
        return false;
    if (!dx.m_bSaveAndValidate) {
        dx.m_pDlg->SetDlgItemText(id, std::to_string(value));
        return true;
    }
    const std::optional<unsigned> parsed = ParseUnsigned(dx.m_pDlg->GetDlgItemText(id));
    if (!parsed) {
        Warn(dx, "Enter a positive integer.");
        dx.m_pDlg->SetFocusDlgItem(id);
        return false;
    }
    value = *parsed;
    return true;
}

bool DDV_MinMaxUInt(CDataExchange& dx, unsigned value, unsigned minimum, unsigned maximum)
{
    if (dx.m_bFailed)
        return false;
    // Both bounds are allowed values. When writing to the field nothing is checked.
    if (!dx.m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return true;
    Warn(dx, "Enter an integer between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ".");
    return false;
}
