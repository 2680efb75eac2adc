#pragma once
// Text access to the widgets the dialogs are built of, whatever their kind
// (GUI thread only).
#include <QString>

class QWidget;

namespace widgets {
QString text(QWidget* widget);
void setText(QWidget* widget, const QString& text);
QString selectedText(QWidget* widget);
int selectionStart(QWidget* widget);
QString comboItemText(QWidget* widget, int index);
// A label shows "&x" as "x" and "&&" as "&", as a static control does.
QString withoutMnemonics(const QString& text);
}  // namespace widgets
