#include "ui/LargeText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include "ui/GuiThread.h"
#include "ui/WidgetText.h"
#include <memory>
#include <vector>

namespace largetext {
namespace {

QPlainTextEdit* editOf(QWidget* w) { return qobject_cast<QPlainTextEdit*>(w); }

// The end of the next piece: a line end at or after the piece size.
qsizetype pieceEnd(const QString& text, qsizetype from) {
    if (text.size() - from <= kPieceChars) return text.size();
    const qsizetype lineEnd = text.indexOf('\n', from + kPieceChars);
    return lineEnd < 0 ? text.size() : lineEnd + 1;
}

// The keys the user types while a text loads: held, and given to the edit
// after the load in the order typed, so they act as they would have had
// the whole text been there at once (at the caret, as an edit of the user's
// own with its undo step, after the load's EN_CHANGE). Writing into the edit
// between the pieces instead would mix the typing into the loaded text and
// into its "unmodified" mark.
class HeldKeys : public QObject {
public:
    explicit HeldKeys(QPlainTextEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }
    // Gives the keys to the edit and ends (GUI thread).
    void release() {
        edit_->removeEventFilter(this);
        for (const auto& key : keys_) {
            if (!edit_) break;   // a key closed the window
            QCoreApplication::sendEvent(edit_, key.get());
        }
        delete this;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            keys_.emplace_back(static_cast<QKeyEvent*>(event)->clone());
            return true;
        case QEvent::ShortcutOverride:
            // Typing keys stay the edit's, as they are when it is writable
            // (a window's Del accelerator must not take a Delete meant here).
            if (isTyping(*static_cast<QKeyEvent*>(event))) event->accept();
            return false;
        default:
            return false;
        }
    }

private:
    static bool isTyping(const QKeyEvent& key) {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        switch (key.key()) {
        case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Return: case Qt::Key_Enter: return true;
        default: return !key.text().isEmpty() && key.text().at(0).isPrint();
        }
    }

    QPointer<QPlainTextEdit> edit_;
    std::vector<std::unique_ptr<QKeyEvent>> keys_;
};

// What a load changes for its duration, to give back at the end.
struct LoadState {
    bool readOnly = false;
    bool signalsBlocked = false;
    QPointer<HeldKeys> keys;
};

}  // namespace

void setText(const WidgetRef& widget, QString text) {
    text.replace("\r\n", "\n");   // here, not on the GUI thread
    bool large = false;
    if (text.size() > kPieceChars && !gui::isGuiThread())
        gui::invoke([&] { large = editOf(widget()) != nullptr; });
    if (!large) {
        gui::invoke([&] { widgets::setText(widget(), text); });
        return;
    }
    LoadState state;
    qsizetype at = pieceEnd(text, 0);
    bool going = gui::invoke([&] {
        QPlainTextEdit* e = editOf(widget());
        if (!e) return;
        state.readOnly = e->isReadOnly();
        state.signalsBlocked = e->blockSignals(true);
        // Read-only for the mouse (a paste or a drop into the middle of
        // the load); the keys are held.
        e->setReadOnly(true);
        state.keys = new HeldKeys(e);
        e->document()->setUndoRedoEnabled(false);
        e->setPlainText(text.left(at));
    });
    while (going && at < text.size()) {
        const qsizetype from = at;
        at = pieceEnd(text, from);
        going = gui::invoke([&] {
            QPlainTextEdit* e = editOf(widget());
            if (!e) return;
            QTextCursor end(e->document());
            end.movePosition(QTextCursor::End);
            end.insertText(QStringView(text).mid(from, at - from).toString());
        });
    }
    gui::invoke([&] {
        QPlainTextEdit* e = editOf(widget());
        if (!e) return;
        e->document()->setUndoRedoEnabled(true);
        e->document()->setModified(false);
        e->setReadOnly(state.readOnly);
        e->blockSignals(state.signalsBlocked);
        emit e->textChanged();   // one EN_CHANGE for the whole text
        if (state.keys) state.keys->release();
    });
}

QString text(const WidgetRef& widget) {
    QString out;
    bool large = false;
    gui::invoke([&] {
        QPlainTextEdit* e = editOf(widget());
        if (!e || gui::isGuiThread() || e->document()->characterCount() <= kPieceChars) {
            out = widgets::text(widget());
            return;
        }
        large = true;
    });
    if (!large) return out;
    for (int attempt = 0; attempt < 3; ++attempt) {
        out.clear();
        int block = 0;
        int revision = -1;
        bool complete = false, changed = false;
        while (!complete && !changed) {
            bool alive = gui::invoke([&] {
                QPlainTextEdit* e = editOf(widget());
                if (!e) {
                    complete = true;
                    return;
                }
                QTextDocument* d = e->document();
                if (revision == -1) revision = d->revision();
                if (d->revision() != revision) {
                    changed = true;
                    return;
                }
                qsizetype taken = 0;
                for (QTextBlock b = d->findBlockByNumber(block); b.isValid() && taken < kPieceChars; b = b.next(), ++block) {
                    if (block > 0) out += "\r\n";
                    out += b.text();
                    taken += b.length();
                }
                complete = block >= d->blockCount();
            });
            if (!alive) return out;
        }
        if (complete) return out;
    }
    // Still changing under the reader: take it in one step.
    gui::invoke([&] { out = widgets::text(widget()); });
    return out;
}

}  // namespace largetext
