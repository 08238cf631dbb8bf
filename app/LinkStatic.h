// A static text that behaves like a hyperlink: dark blue at rest, blue with
// the hand pointer while the pointer is over it, and a plain left click opens
// the address it shows. The hub and the About box each have one.
#pragma once

#include "platform/Dialog.h"
#include "res/DialogIds.h"

#include <optional>

class CLinkStatic {
public:
    // Binds the link's handlers in the dialog's message map.
    explicit CLinkStatic(CDialog& dialog);

    // Takes the link's place once the dialog's controls exist; the link starts at rest.
    void Init();
    bool IsHot() const { return m_linkHot; }

    void OnMouseMove(unsigned flags, CPoint point);
    void OnLButtonDown(unsigned flags, CPoint point);
    std::optional<CColor> OnCtlColor(int id) const;

    static constexpr CColor kHotColor{0, 0, 255};
    static constexpr CColor kIdleColor{0, 0, 170};

private:
    CDialog& m_dialog;
    CRect m_linkRect;
    bool m_linkHot = false;
};
