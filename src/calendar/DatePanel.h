#pragma once

#include <QString>

class QLabel;
class QWidget;

// The 3D panel that shows a date as its caption (twips, relative to the parent).
QLabel* datePanel(QWidget* parent, const QString& name, int left, int top, int width, int height);
