#pragma once

// Windows (forms) and the application object that creates them and runs the message loop.

#include "Control.h"
#include "Font.h"
#include "Messages.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <utility>

enum class TCloseAction : uint8_t { None, Hide, Free, Minimize };
enum class TPosition : uint8_t { Default, ScreenCenter };

// A window. With an owner it is a top-level window owned by it: it stays in front of the owner and
// goes with it. It is not visible at creation; OnCreate runs once its controls exist. The layout
// is drawn for a face of about 6 pixels average character width and 13 pixels text height; when
// OnCreate gives the window a larger font, the window and its controls grow with it, once.
class TForm : public TControlOf<TForm, QWidget> {
public:
    using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;
    using TMessageHandler = std::function<void(TMessage& message)>;

    explicit TForm(QWidget* owner = nullptr);

    QString Caption() const override { return windowTitle(); }
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    void SetVisible(bool visible) override;
    TFont& Font() { return font_; }
    void SetClientSize(int width, int height);
    // The outer size of a window with the classic sizeable frame.
    void SetOuterSize(int width, int height);
    void SetPosition(TPosition position) { position_ = position; }
    // Makes the client area as tall as its controls reach, once.
    void FitToContent();

    void Show();
    void Hide() { SetVisible(false); }
    void Close() { close(); }
    void SetFocus() override;
    // Runs OnCreate; the application object calls it right after construction.
    void DoCreate();
    // The design metrics of the layout.
    static constexpr double DesignCharWidth = 6.0;
    static constexpr double DesignTextHeight = 13.0;
    // A window that handles messages gets a queue for them with its first handler.
    void SetMessageHandler(uint32_t msg, TMessageHandler handler);
    TMessageQueue* Messages() { return messages_.get(); }
    // Handles every message that waits now, at once.
    void HandleWaitingMessages();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyFont();
    void ScaleToFont();
    void Dispatch(TMessage& message);

    TFont font_;
    bool creating_ = false;
    bool scaled_ = false;
    TPosition position_ = TPosition::Default;
    bool placed_ = false;
    std::map<uint32_t, TMessageHandler> messageHandlers_;
    std::unique_ptr<TMessageQueue> messages_;
};

// Queues a message for `window`; messages arrive in the order they were posted. One thread at a
// time posts to a window. False when there is no window, it handles no messages, or its queue is
// full.
bool PostMessage(TForm* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Blocks the posting thread until `count` messages fit in `window`'s queue (true) or `stop` is
// requested (false).
bool WaitForMessageRoom(TForm* window, uint32_t count, const std::stop_token& stop);

// The application object: creates windows and runs the message loop until the main window, the
// first window it created, is closed. Windows left at the end are destroyed with it, without
// their close handling.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates a window owned by the main window (if there is one yet). `reference` points to the
    // window before its OnCreate runs, and is null again if the creation fails.
    template <class Form> void CreateForm(Form*& reference) { CreateFormAt<Form>(reference); }
    // The same for a reference that another thread reads.
    template <class Form> void CreateForm(std::atomic<Form*>& reference) {
        CreateFormAt<Form>(reference);
    }
    TForm* MainForm() const { return mainForm_; }
    int Run();
    void Terminate();

private:
    template <class Form, class Reference> void CreateFormAt(Reference& reference) {
        auto* form = new Form(mainForm_.data());
        reference = form;
        try {
            form->DoCreate();
        } catch (...) {
            reference = nullptr;
            delete form;
            throw;
        }
        if (!mainForm_)
            mainForm_ = form;
    }

    QPointer<TForm> mainForm_;
};

extern TApplication* Application;
