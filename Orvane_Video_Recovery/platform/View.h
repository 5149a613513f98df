#pragma once
#include "platform/CommandTarget.h"

#include <QWidget>

// A page view inside the main frame's client area: a plain widget that also takes commands.
class CView : public QWidget, public platform::CommandTarget {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr) : QWidget(parent) {}
};
