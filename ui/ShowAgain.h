#pragma once
// Showing a top-level window again after it was hidden or minimised: it
// comes back in the state it was left in. Hidden while maximised (to the
// notification area), it is shown maximised; minimised from a maximised
// state, it is restored to maximised. GUI thread.

class QWidget;

namespace gui {
void showAgain(QWidget* window);
}
