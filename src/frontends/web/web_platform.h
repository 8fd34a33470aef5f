// The browser's platform: frames go to the page's canvas through the rasterizer, keys come
// from the page's key handler, and the two blocking points of the model (a wait for input
// and an effect step's hold) unwind to the browser's event loop through Asyncify.
#pragma once

#include <deque>
#include <memory>

#include "console/frame_copy.h"
#include "frontends/web/web_keys.h"
#include "platform/pacer/paced_platform.h"
#include "platform/raster/raster.h"
#include "platform/reading/screen_reading.h"

namespace kr {

// The wait as the page's script reads it: a yes/no question ("(K/E)", its choices told in
// the focus) is a wait for any key whose last line the script makes into the two choices.
inline FocusKind pageKind(const Focus& focus) {
    if (focus.kind == FocusKind::None) return FocusKind::Key;
    if (focus.kind == FocusKind::Menu && !focus.menuWords.empty()) return FocusKind::Key;
    return focus.kind;
}

// What the page has pressed and the program has not yet taken; lives across runs, so keys
// typed before a run starts are its type-ahead.
class WebInput {
  public:
    // A key press from the page; false when it is not the game's (the browser keeps it).
    bool press(const WebKey& key);
    void close() { closed_ = true; }
    void reopen() { closed_ = false; }
    bool closed() const { return closed_; }
    bool take(InputEvent& ev);
    void clear() { events_.clear(); }

  private:
    std::deque<InputEvent> events_;
    bool closed_ = false;
};

WebInput& webInput();

class WebPlatform : public PacedPlatform {
  public:
    explicit WebPlatform(const Font8x16& font);
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // The run's platform, if one is running: the page asks it what the screen shows.
    static const WebPlatform* current();
    // The frame last drawn on the page, and the last one handed over (at a wait, the screen
    // that waits).
    const FrameCopy& shownFrame() const { return *drawn_; }
    const FrameCopy& heldFrame() const { return *held_; }

    InputEvent waitInput(double timeoutSeconds) override;
    int clockHundredths() override;
    void bell() override;
    void finish(const Frame& last) override;

  private:
    bool drawFrame(const Frame& frame) override;
    void holdUntil(Clock::time_point t) override;
    // Rasterizes what changed in the held frame; shows it and returns true if the picture
    // changed.
    bool draw();
    // Brings shown_ up to image_ within `r`, outside which they agree; true if it differed.
    bool takeChanges(const PixelRect& r);
    bool cursorPhase();
    // Hands the page's reader region what the settled screen adds, and the whole screen.
    void announce();

    const Font8x16& font_;
    // The frame last handed over, kept so the cursor can blink while the model waits, and the
    // one image_ shows, its cursor in blink phase phase_.
    std::unique_ptr<FrameCopy> held_ = std::make_unique<FrameCopy>(),
                               drawn_ = std::make_unique<FrameCopy>();
    Image image_, shown_;  // the picture, and what the page shows
    bool phase_ = true;
    ScreenReading reading_;
    FocusKind readKind_ = FocusKind::None;  // what the wait read last asked for
};

}  // namespace kr
