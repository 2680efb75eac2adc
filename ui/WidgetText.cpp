/*
 * Reads and changes the text, selection and caret of a widget by testing its Qt class in turn, so
 * that callers need not know the kind. Outside, line breaks are CR LF and positions count them as
 * two characters; QPlainTextEdit has one character per break, so text and positions are converted
 * on the way in and out. A widget of an unhandled kind yields an empty or zero result, and changes
 * to it do nothing.
 */
#include "ui/WidgetText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <QWidget>

namespace widgets {

// An "&" is skipped and the character after it is taken as it stands, which makes "&&" a single
// "&": "&Save && Exit" becomes "Save & Exit". An "&" at the very end is dropped.
QString withoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        else if (text[i] == '&') continue;
        out += text[i];
    }
    return out;
}

QString text(QWidget* w) {
    if (!w) return {};
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        // Block by block: toPlainText would turn no-break spaces into spaces.
        QString out;
        // characterCount already has one character per block; blockCount makes room for the second
        // one of each CR LF.
        out.reserve(e->document()->characterCount() + e->document()->blockCount());
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
            if (b != e->document()->begin()) out += "\r\n";
            out += b.text();
        }
        return out;
    }
    // The label shows its text without mnemonics, so the original is read from the property that
    // setText stores. A label whose text was set another way reads as empty.
    if (auto* l = qobject_cast<QLabel*>(w)) return l->property("kestoText").toString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (w->isWindow()) return w->windowTitle();
    return {};
}

void setText(QWidget* w, const QString& t) {
    if (!w) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) { e->setText(t); return; }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) { QString s = t; e->setPlainText(s.replace("\r\n", "\n")); return; }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setProperty("kestoText", t);
        QString shown = withoutMnemonics(t);
        l->setText(shown.replace("\r\n", "\n"));
        return;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) { b->setText(t); return; }
    if (auto* g = qobject_cast<QGroupBox*>(w)) { g->setTitle(t); return; }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A fixed list can only select an entry that exists. The match ignores case, and without
        // one findText returns -1, which clears the selection.
        if (c->isEditable()) c->setEditText(t);
        else c->setCurrentIndex(c->findText(t, Qt::MatchFixedString));
        return;
    }
    if (w->isWindow()) w->setWindowTitle(t);
}

QString selectedText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->selectedText();
    // Qt separates the blocks of a selection with U+2029 instead of a newline.
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->textCursor().selectedText().replace(QChar(0x2029), "\r\n");
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) return c->lineEdit()->selectedText();
    return {};
}

namespace {
// A position in the document (one character per line break) as a position in
// the CR LF text, and back.
int toCrLf(QPlainTextEdit* e, int position) {
    return position + e->document()->findBlock(position).blockNumber();
}

// Walks the text until the CR LF count reaches the position: 4 in the same example passes "a", "b"
// and the break (1, 2, 4) and gives 3. A position between CR and LF lands after the break, one
// past the end at the end.
int fromCrLf(QPlainTextEdit* e, int position) {
    const QString text = e->toPlainText();
    int plain = 0;
    for (int crlf = 0; plain < text.size() && crlf < position; ++plain) crlf += text[plain] == '\n' ? 2 : 1;
    return plain;
}
}  // namespace

int selectionStart(QWidget* w) {
    // Without a selection Qt reports -1 as the start, so the caret position stands for both ends.
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->hasSelectedText() ? static_cast<int>(e->selectionStart()) : static_cast<int>(e->cursorPosition());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return toCrLf(e, e->textCursor().selectionStart());
    return 0;
}

int selectionEnd(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->hasSelectedText() ? static_cast<int>(e->selectionEnd()) : static_cast<int>(e->cursorPosition());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return toCrLf(e, e->textCursor().selectionEnd());
    return 0;
}

void setSelection(QWidget* w, int start, int end) {
    // A box that is not editable has no line edit; w becomes null and nothing below matches.
    if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();   // an editable box's text
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const int n = static_cast<int>(e->text().size());
        if (end < 0 || end > n) end = n;
        start = std::clamp(start, 0, n);
        e->setSelection(start, end - start);
        return;
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        QTextCursor c = e->textCursor();
        // characterCount includes the final block's separator, which is no valid caret position.
        const int n = static_cast<int>(e->document()->characterCount()) - 1;
        const int a = std::clamp(fromCrLf(e, start), 0, n);
        const int b = end < 0 ? n : std::clamp(fromCrLf(e, end), 0, n);
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
}

void replaceSelection(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->insert(text);
        return;
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = text;
        e->textCursor().insertText(t.replace("\r\n", "\n"));
    }
}

void appendText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = text;
        // A read-only log keeps no undo history of what it was given.
        if (e->isReadOnly() && e->document()->isUndoRedoEnabled()) e->document()->setUndoRedoEnabled(false);
        // The reader's caret and view stay where they are, unless the caret
        // was at the end: then it follows the new text, and the view with it.
        const QTextCursor before = e->textCursor();
        // Has to be read before the insertion, which moves the end of the document.
        const bool follow = !before.hasSelection() && before.atEnd();
        const int anchor = before.anchor(), position = before.position();
        const int vertical = e->verticalScrollBar()->value(), horizontal = e->horizontalScrollBar()->value();
        // A cursor of its own inserts at the end without using the reader's selection.
        QTextCursor c(e->document());
        c.movePosition(QTextCursor::End);
        c.insertText(t.replace("\r\n", "\n"));
        if (follow) {
            e->moveCursor(QTextCursor::End);
            e->ensureCursorVisible();
            return;
        }
        // A selection up to the old end would otherwise grow over the new text.
        QTextCursor kept(e->document());
        kept.setPosition(anchor);
        kept.setPosition(position, QTextCursor::KeepAnchor);
        e->setTextCursor(kept);
        e->verticalScrollBar()->setValue(vertical);
        e->horizontalScrollBar()->setValue(horizontal);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(e->text() + text);
}

int textLength(QWidget* w) {
    // Gives the length of text() without building it. For "ab", break, "cd" characterCount is 6,
    // so 5 plus one more for the single break makes 6.
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return static_cast<int>(e->document()->characterCount()) - 1 + e->document()->blockCount() - 1;
    return static_cast<int>(text(w).size());
}

QString comboItemText(QWidget* w, int index) {
    auto* c = qobject_cast<QComboBox*>(w);
    if (!c || index < 0 || index >= c->count()) return {};
    return c->itemText(index);
}

}  // namespace widgets
