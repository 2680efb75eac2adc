#pragma once
// The widget side of a dialog (GUI thread only): the top-level QDialog built
// from a dialog resource, and the translation of user input into messages
// posted to the dialog's window (WM_COMMAND, WM_NOTIFY, WM_CLOSE, WM_SIZE,
// WM_ACTIVATE, WM_KEYDOWN for controls with a key map).
//
// Keyboard behaviour of a dialog: Tab and Shift+Tab follow the resource
// order; Enter presses the focused push button, else the default button,
// else posts IDOK; Esc posts IDCANCEL; the close box posts WM_CLOSE.

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <vector>
#include "base/WindowMessages.h"
#include "ui/DialogUnits.h"

struct DialogResource;
struct ControlResource;
struct AcceleratorResource;
class QMenuBar;
class QVBoxLayout;
class QMouseEvent;

struct BuiltControl {
    int id = 0;
    WindowHandle handle = 0;
    QPointer<QWidget> widget;
};

class DialogWidget : public QDialog {
public:
    DialogWidget(const DialogResource& resource, WindowHandle handle, std::vector<BuiltControl>& controls);

    WindowHandle handle() const { return handle_; }
    // Controls are placed in client coordinates on this widget.
    QWidget* client() const { return client_; }
    const DialogUnits& units() const { return units_; }
    // Widgets above the client area (menu bar, toolbar).
    void setMenuBarWidget(QMenuBar* bar);
    void addTopWidget(QWidget* widget);
    // A toolbar covers the top of the client area across its whole width,
    // as the window's resource expects (it leaves room there).
    void addToolbar(QWidget* toolbar);
    // Keys of an accelerator table post WM_COMMAND (code 1) to the dialog.
    void addAccelerators(const std::vector<AcceleratorResource>& table);
    // Client size at creation: the reference of the anchored layout.
    QSize initialClientSize() const { return initialClient_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveLabelsTheirBuddies(const DialogResource& r, const std::vector<BuiltControl>& controls);
    QRect controlGeometry(const ControlResource& c, QWidget* widget) const;
    QWidget* buildControl(const ControlResource& c, WindowHandle controlHandle);
    void wireControl(QWidget* widget, const ControlResource& c, WindowHandle controlHandle);
    uintptr_t sizeKind() const;   // SIZE_RESTORED, SIZE_MINIMIZED, SIZE_MAXIMIZED
    static QWidget* rightButtonControl(QObject* watched);
    static bool takesRightButton(QObject* watched);
    void rightButtonOnEdit(QObject* watched, QEvent::Type type, QMouseEvent* mouse);
    void postCommand(int id, int code, WindowHandle control);
    void postNotify(int id, int code, int item, int subItem);

    WindowHandle handle_;
    DialogUnits units_;
    QVBoxLayout* layout_;
    QWidget* client_;
    QSize initialClient_;
    QList<QPointer<QWidget>> pushButtons_;
    QPointer<QWidget> toolbar_;
};
