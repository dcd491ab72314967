#pragma once
// The animation set-up and start rule that the switches, toggles, checkboxes and push buttons
// share. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

// Hover and state runs: quintic ease-out, 0.3 s there and 0.6 s back.
constexpr double kHoverForwardSeconds = 0.3;
constexpr double kHoverBackwardSeconds = 0.6;

// Resting at from; one easing both ways.
inline void SetUpAnimation(ControlAnimation& animation, double from, double to, int easing,
                           double forwardSeconds, double backwardSeconds)
{
  animation.SetRange(from, to, 0);
  animation.SetEasing(easing);
  animation.SetForwardDuration(forwardSeconds);
  animation.SetBackwardDuration(backwardSeconds);
}

inline void SetUpHoverAnimation(ControlAnimation& animation, double from = 0.0, double to = 1.0)
{
  SetUpAnimation(animation, from, to, kEaseQuintOut, kHoverForwardSeconds, kHoverBackwardSeconds);
}

// Starts the run toward "to" (forward) or back toward "from", unless the animation already
// heads that way; a fresh animation counts as having run back.
inline void HeadToward(ControlAnimation& animation, bool forward)
{
  if (forward)
    animation.RunForward();
  else
    animation.RunBackward();
}

// With the owner's editor, once; a control not yet attached tries again at its next call.
inline void RegisterOnce(ControlAnimation& animation, IControl* owner)
{
  if (!animation.IsRegistered())
    animation.Register(owner, owner != nullptr ? owner->GetPlug() : nullptr, false);
}

// Cursor kinds of the hover rule.
constexpr int kCursorArrowKind = 0;
constexpr int kCursorHandKind = 11;
