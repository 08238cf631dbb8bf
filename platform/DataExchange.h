// Stands in for the class library's dialog data exchange: moving a field's
// text to and from a member, with the platform's own warnings.
#pragma once

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool bSaveAndValidate) : m_pDlg(dialog), m_bSaveAndValidate(bSaveAndValidate) {}
    CDialog* const m_pDlg;
    const bool m_bSaveAndValidate;
    // Set by the first exchange that fails; the ones after it do nothing.
    bool m_bFailed = false;
};

// Field text to and from an unsigned number. Reading shows the platform's
// "Enter a positive integer." for a text that is no number and leaves value
// as it was; returns false then.
bool DDX_Text(CDataExchange& dx, int id, unsigned& value);
// On reading, checks value against the bounds and shows "Enter an integer
// between %1 and %2." when it is outside them; returns false then.
bool DDV_MinMaxUInt(CDataExchange& dx, unsigned value, unsigned minimum, unsigned maximum);
