#include "ui/WidgetText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVariant>
#include <QWidget>

namespace widgets {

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
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText().replace('\n', "\r\n");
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
        if (c->isEditable()) c->setEditText(t);
        else c->setCurrentIndex(c->findText(t, Qt::MatchFixedString));
        return;
    }
    if (w->isWindow()) w->setWindowTitle(t);
}

QString selectedText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->selectedText();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->textCursor().selectedText().replace(QChar(0x2029), "\r\n");
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) return c->lineEdit()->selectedText();
    return {};
}

int selectionStart(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->hasSelectedText() ? static_cast<int>(e->selectionStart()) : static_cast<int>(e->cursorPosition());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->textCursor().selectionStart();
    return 0;
}

QString comboItemText(QWidget* w, int index) {
    auto* c = qobject_cast<QComboBox*>(w);
    if (!c || index < 0 || index >= c->count()) return {};
    return c->itemText(index);
}

}  // namespace widgets
