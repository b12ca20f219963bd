#pragma once

#include "Component.h"

#include <QRect>
#include <QString>

#include <stdexcept>
#include <string>
#include <typeinfo>

class QObject;
class QWidget;

enum TAnchor : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = uint8_t;

enum class TAlign : uint8_t { None, Top, Bottom, Left, Right, Client };

// A visible control. Positions are pixels in the parent's client area. A control anchored on two
// opposite sides stretches with its parent; aligned controls share out the parent's client area
// (top strips stack downwards, in the order of their tops).
class TControl : public TComponent {
public:
    explicit TControl(QWidget* self);
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    QWidget* Widget() const { return widget_; }
    // An empty control of this control's own kind, with `owner` as its owner.
    virtual TControl* NewOfSameKind(QObject* owner) const = 0;

    virtual QString Caption() const { return {}; }
    virtual void SetCaption(const QString& /*caption*/) {}

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    QRect BoundsRect() const;
    void SetBounds(int left, int top, int width, int height);
    void SetBounds(const QRect& bounds) {
        SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }

    bool Visible() const { return visible_; }
    virtual void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // Gives the control the keyboard focus; a window becomes the active window.
    virtual void SetFocus();

    QWidget* Parent() const;
    // The parent is set last when a control is copied; the control keeps its bounds.
    void SetParent(QWidget* parent);
    QObject* Owner() const { return owner_; }
    // The owner destroys the control when it goes, whatever the control's parent then is.
    void SetOwner(QObject* owner);

    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors) { anchors_ = anchors; }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    // The part of the control that aligned children share out.
    virtual QRect ClientRect() const;
    // Called after the control's size changed, before its children follow.
    virtual void Resized() {}

private:
    QWidget* widget_;
    QObject* owner_ = nullptr;
    bool visible_ = true;
    TAnchors anchors_ = akLeft | akTop;
    TAlign align_ = TAlign::None;
};

// An empty control of kind `Kind` owned by `owner`; refuses a control whose own kind is another.
template <class Kind> TControl* NewControlOfKind(const TControl& templ, QObject* owner) {
    if (typeid(templ) != typeid(Kind))
        throw std::logic_error(std::string("declare the control kind ") + typeid(templ).name() +
                               " with TKindOf, so that its copies are of its kind");
    auto* control = new Kind();
    control->SetOwner(owner);
    return control;
}

// The Qt widget `Base` as a control of kind `Self`.
template <class Self, class Base> class TControlOf : public Base, public TControl {
public:
    explicit TControlOf(QWidget* parent = nullptr)
        : Base(parent)
        , TControl(this) {}
    TControl* NewOfSameKind(QObject* owner) const override {
        return NewControlOfKind<Self>(*this, owner);
    }
};

// A control kind `Self` derived from the control kind `Kind`: `class TBitButton : public
// TKindOf<TBitButton, TButton>`. Its copies are of kind `Self`.
template <class Self, class Kind> class TKindOf : public Kind {
public:
    using Kind::Kind;
    TControl* NewOfSameKind(QObject* owner) const override {
        return NewControlOfKind<Self>(*this, owner);
    }
};
