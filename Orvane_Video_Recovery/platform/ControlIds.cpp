/*
 * Stores ids as a dynamic Qt property; a widget without one reads as 0, so a search for 0 finds
 * the first direct child without an id.
 */
#include "platform/ControlIds.h"

#include <QVariant>
#include <QWidget>

namespace platform {
namespace {
constexpr const char* kProperty = "controlId";
}

void SetControlId(QWidget* widget, int id) { widget->setProperty(kProperty, id); }

int ControlId(const QWidget* widget) { return widget->property(kProperty).toInt(); }

QWidget* FindChildById(const QWidget* parent, int id) {
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (ControlId(child) == id) return child;
    return nullptr;
}

}  // namespace platform
