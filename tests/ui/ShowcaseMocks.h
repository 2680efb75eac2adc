#pragma once
// Mocks of the message (431) and main (515) windows for screenshots.
#include <functional>
class QWidget;
bool showMock(int which, const std::function<bool(QWidget*)>& save);
