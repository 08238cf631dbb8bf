// What assistive technology is told of the template controls that the
// toolkit would describe wrongly: a link, a combo box named by its label, the
// up-down arrows.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Asked before the toolkit's own, by the most derived class first; installed
// with QAccessible::installFactory.
QAccessibleInterface* AccessibleFor(const QString& className, QObject* object);
