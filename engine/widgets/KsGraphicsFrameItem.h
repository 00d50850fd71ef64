#pragma once
// The background of every widget: an optional fill colour and one nine-grid image per
// interaction state, each in a child item stacked by state (normal 0, hover 1, pressed 2, focus
// 3, disabled 4). The widget's event handler reports hover, press and focus changes; the frame
// item shows or hides the matching image, fading the hover image in and out. An animated image
// (GIF) in the current state advances frame by frame on the shared FrameAnimationService. Lives
// on the user-interface thread.

#include <array>

#include "paint/KsColor.h"
#include "paint/KsPixmap.h"
#include "scene/KsGraphicsItem.h"

class KsGraphicsMarginsPixmapItem;

class KsGraphicsFrameItem : public KsGraphicsItem {
 public:
  enum State { Normal = 0, Hover = 1, Pressed = 2, Focus = 3, Disabled = 4, StateCount = 6 };
  static constexpr int kFadeInMs = 150;
  static constexpr int kFadeOutMs = 380;

  static const ClassRecord* staticClassRecord();

  explicit KsGraphicsFrameItem(KsGraphicsItem* parent = nullptr);
  // Leaves the animation service.
  ~KsGraphicsFrameItem() override;
  const ClassRecord* classRecord() const override;
  // The fill colour, when it is not transparent; the state images paint themselves.
  void paint(KsPainter* painter) override;
  // Shows the next frame of the current image and waits for its delay.
  virtual void nextFrame();

  // A missing resource gives the state an image that never shows.
  void setStatePixmap(int state, const KsString& resourceName);
  void setStatePixmap(int state, const KsPixmap& pixmap);
  // Null until the state was given an image.
  KsGraphicsMarginsPixmapItem* stateItem(int state) const;
  void setMargins(const KsMargins& margins);
  const KsMargins& margins() const { return m_margins; }
  void setFillColor(const KsColor& color);
  KsColor fillColor() const { return m_fillColor; }
  // Whether the frame item itself repaints on every state change (on at first).
  void setRepaintOnStateChange(bool on);

  void setHovered(bool on) { setState(Hover, kHovered, on); }
  void setPressed(bool on) { setState(Pressed, kPressed, on); }
  void setFocused(bool on) { setState(Focus, kFocused, on); }
  bool isHovered() const { return (m_stateFlags & kHovered) != 0; }
  bool isPressed() const { return (m_stateFlags & kPressed) != 0; }
  bool isFocused() const { return (m_stateFlags & kFocused) != 0; }
  // The image whose frames run: the first of disabled, pressed, focus and hover whose bit is set
  // and which has an image, else the normal image; null without one.
  KsPixmap currentPixmap() const;

 private:
  static constexpr unsigned char kDisabled = 0x1;  // nothing sets it
  static constexpr unsigned char kHovered = 0x2;
  static constexpr unsigned char kPressed = 0x4;
  static constexpr unsigned char kFocused = 0x8;
  static constexpr unsigned char kDrawCentre = 0x10;
  static constexpr unsigned char kRepaintOnStateChange = 0x20;

  KsGraphicsMarginsPixmapItem* makeStateItem(int state);
  void setState(int state, unsigned char bit, bool on);
  void animateState(int state, bool show);
  void restartFrameAnimation();
  // The state's image when its bit applies and the image is not null.
  const KsPixmap* statePixmap(int state) const;

  unsigned char m_stateFlags = kDrawCentre | kRepaintOnStateChange;
  KsMargins m_margins;
  KsColor m_fillColor {0, 0, 0, 0};
  int m_animatedStates = 1 << Hover;
  std::array<KsGraphicsMarginsPixmapItem*, StateCount> m_stateItems {};  // children
};

KS_REGISTER_CLASS(KsGraphicsFrameItem)
