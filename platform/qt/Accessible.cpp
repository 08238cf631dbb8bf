#include "platform/qt/Accessible.h"

#include "platform/qt/DialogWindow.h"
#include "platform/qt/TemplateControls.h"

#include <QAccessibleWidget>

namespace {

// A static that the dialog marks as a link, named by the address it shows.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// The toolkit names a combo box by its current item and leaves its label to
// a relation, which one label cannot give the three fields it names here.
class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<QComboBox*>(widget())->currentText();
        return QAccessibleWidget::text(t);
    }
};

} // namespace

QAccessibleInterface* AccessibleFor(const QString&, QObject* object)
{
    if (auto* spin = qobject_cast<SpinArrows*>(object))
        return new QAccessibleWidget(spin, QAccessible::SpinBox);
    if (auto* combo = qobject_cast<ComboBox*>(object))
        return new ComboAccessible(combo);
    if (auto* label = qobject_cast<StaticText*>(object); label && label->property(kLinkProperty).toBool())
        return new LinkAccessible(label);
    return nullptr;
}
