#pragma once
// The end of the desktop session and SIGTERM (a shutdown, a logout, a
// service manager) reach the main window as the session's end: it runs Exit
// without the question, so the configuration is saved and nothing is lost.
// SIGINT and SIGHUP are treated alike.

class Application;
class QSocketNotifier;

class SessionEnd {
public:
    explicit SessionEnd(Application& app);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    Application& app_;
    QSocketNotifier* notifier_ = nullptr;
};
