#pragma once
// Setting and reading the text of a multi-line edit from its window's
// thread without freezing the GUI thread: a big text goes over in pieces,
// one hand-over each, so the GUI thread repaints and serves the other
// windows between them (a 10 MB body would otherwise hold it for most of a
// second). Small texts, and calls made on the GUI thread, go in one step.
//
// While a text is being loaded the edit sends no EN_CHANGE; it sends one at
// the end, as a single setText does, and is left unmodified with an empty
// undo history. Keys typed into it meanwhile are held and take effect after
// the load, in order, at the caret (type-ahead); the mouse cannot paste or
// drop into it until then. A read that sees the text change between its
// pieces (the user typed) starts again.
//
// Texts come and go with CR LF line breaks, as the program keeps them.

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace largetext {

// Pieces of about this many characters (each a hand-over of a few ms).
constexpr qsizetype kPieceChars = 128 * 1024;

using WidgetRef = std::function<QWidget*()>;   // evaluated on the GUI thread

void setText(const WidgetRef& widget, QString text);
QString text(const WidgetRef& widget);

}  // namespace largetext
