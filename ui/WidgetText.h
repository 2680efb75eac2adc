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
// Edits count a line break as two characters (CR LF), as the texts have it.
int selectionEnd(QWidget* widget);
void setSelection(QWidget* widget, int start, int end);   // end -1: to the end
void replaceSelection(QWidget* widget, const QString& text);
// Appends at the end and scrolls there (an operation log).
void appendText(QWidget* widget, const QString& text);
int textLength(QWidget* widget);
// A label shows "&x" as "x" and "&&" as "&", as a static control does.
QString withoutMnemonics(const QString& text);
}  // namespace widgets
