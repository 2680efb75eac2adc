#pragma once
// The boxes the configuration windows show. A refused field always gets the
// same treatment: the box with an error icon, then the focus on the field,
// and the dialog stays open.

#include "base/MessageBox.h"
#include "base/String.h"

class Dialog;
class Window;

// Captions of the dialogs' own boxes; "" is the system's default caption.
namespace BoxCaption {
inline constexpr const char* Warning = "Avviso";
inline constexpr const char* Error = "Errore";
inline constexpr const char* Confirm = "Conferma";
inline constexpr const char* Deletion = "Eliminazione";
inline constexpr const char* None = "";
}

void refuseField(Dialog& dialog, int controlId, const String& text, const char* caption);
// An error box owned by the window (no field to focus).
void showError(Window& owner, const String& text, const char* caption);
// Yes/No question; true for Yes.
bool askYesNo(Window& owner, const String& text);
int showBox(Window& owner, const String& text, const char* caption, uint32_t flags);
