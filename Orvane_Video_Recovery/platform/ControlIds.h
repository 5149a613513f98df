#pragma once

class QWidget;

namespace platform {

// The control id of a child window, kept as a property of the widget.
void SetControlId(QWidget* widget, int id);
int ControlId(const QWidget* widget);  // 0 when none was set

// The direct child of `parent` that carries `id`, or null.
QWidget* FindChildById(const QWidget* parent, int id);

}  // namespace platform
