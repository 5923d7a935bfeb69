/*
 * Checks how InputModule shares presses between a PointerRouter and the ordinary receivers. Tests
 * queue events in a manual source and run an engine frame to deliver them; the router and the
 * receiver then each hold a string of letters showing what reached them. The choice is made when a
 * pointer goes down and holds for that press until its up. Capitals come from the router and small
 * letters from the receiver, so a misdirected event shows at once.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/input/InputModule.h"
#include "tests/support/InputTestSupport.h"

namespace platform::input {
namespace {

using vantor::test::PointerEvent;

// Logs what it gets as letters: 'd'own, 'm'ove, 'u'p.
class Log final : public Component,
                  public IPointerDownHandler,
                  public IDragHandler,
                  public IPointerUpHandler {
 public:
  void OnPointerDown(const PointerEventData&) override { kinds += 'd'; }
  void OnDrag(const PointerEventData&) override { kinds += 'm'; }
  void OnPointerUp(const PointerEventData&) override { kinds += 'u'; }
  std::string kinds;
};

// Takes the presses that start in the left half of the screen.
class LeftHalfRouter final : public Component, public PointerRouter {
 public:
  bool RoutePointerDown(const PointerEventData& e) override {
    // Refusing the down leaves the whole press to the receivers. The edge itself is refused: 539
    // is taken, 540 is not.
    if (e.position.x >= 540) return false;
    kinds += 'D';
    return true;
  }
  void RouteDrag(const PointerEventData&) override { kinds += 'M'; }
  void RoutePointerUp(const PointerEventData&) override { kinds += 'U'; }
  std::string kinds;
};

// Member order matters, since members initialise in declaration order. The source reference is
// bound through owner before owner is moved into AddInput, and the engine must exist before
// anything is added to it. Moving a unique_ptr does not move the object, so the reference still
// works afterwards.
struct RouterWorld {
  RouterWorld()
      : owner(std::make_unique<vantor::test::ManualInputSource>(true)),
        source(*owner),
        module(AddInput(engine, std::move(owner))),
        receiver(engine.CreateGameObject("Input").AddComponent<Log>()),
        router(engine.CreateGameObject("Router").AddComponent<LeftHalfRouter>()) {
    module.AddReceiver(receiver);
    module.SetPointerRouter(&router);
  }
  // Queues a down, a drag and an up; nothing is delivered until the next RunFrame.
  void Press(int id, float x, float toX) {
    source.pending.push_back(PointerEvent(0, InputEventKind::Down, id, x, 100));
    source.pending.push_back(PointerEvent(0, InputEventKind::Drag, id, toX, 100));
    source.pending.push_back(PointerEvent(0, InputEventKind::Up, id, toX, 100));
  }

  Engine engine;
  // Empty once the constructor has run; tests reach the source through the reference below.
  std::unique_ptr<vantor::test::ManualInputSource> owner;
  vantor::test::ManualInputSource& source;
  InputModule& module;
  Log& receiver;
  LeftHalfRouter& router;
};

TEST(PointerRouterTest, APressTheRouterTakesIsItsOwnToTheEnd) {
  RouterWorld w;
  // Both presses run in the same frame, so the routing decision has to be kept per pointer id.
  w.Press(0, 100, 900);  // starts on the left, ends on the right: still the router's
  w.Press(1, 900, 100);  // starts on the right: the receivers', wherever it goes
  w.engine.RunFrame();
  EXPECT_EQ("DMU", w.router.kinds);
  EXPECT_EQ("dmu", w.receiver.kinds);
}

TEST(PointerRouterTest, TheDragThresholdAppliesToRoutedPresses) {
  RouterWorld w;
  // Measured from the down at 100, the drag to 105 moves 5 and is held back, while 111 moves 11
  // and passes. Hence a single M for two drags.
  w.module.SetDragThreshold(10);
  w.source.pending.push_back(PointerEvent(0, InputEventKind::Down, 0, 100, 100));
  w.source.pending.push_back(PointerEvent(0, InputEventKind::Drag, 0, 105, 100));
  w.source.pending.push_back(PointerEvent(0, InputEventKind::Drag, 0, 111, 100));
  w.source.pending.push_back(PointerEvent(0, InputEventKind::Up, 0, 111, 100));
  w.engine.RunFrame();
  EXPECT_EQ("DMU", w.router.kinds);
}

TEST(PointerRouterTest, ADisabledOrDestroyedRouterTakesNothingAndItsPressesStayAway) {
  RouterWorld w;
  w.router.SetEnabled(false);
  w.Press(0, 100, 300);
  w.engine.RunFrame();
  EXPECT_EQ("dmu", w.receiver.kinds);
  EXPECT_EQ("", w.router.kinds);

  w.router.SetEnabled(true);
  w.receiver.kinds.clear();
  // The enabled router takes this down, and is then destroyed with the press still open.
  w.source.pending.push_back(PointerEvent(0, InputEventKind::Down, 0, 100, 100));
  w.engine.RunFrame();
  w.engine.Destroy(w.router.gameObject());
  w.engine.RunFrame();
  EXPECT_EQ(nullptr, w.module.pointerRouter());
  // The rest of the orphaned press must not reach the receiver, which never saw its down. The
  // router reference dangles by now, so just the receiver is inspected.
  w.source.pending.push_back(PointerEvent(0, InputEventKind::Drag, 0, 300, 100));
  w.source.pending.push_back(PointerEvent(0, InputEventKind::Up, 0, 300, 100));
  w.engine.RunFrame();
  EXPECT_EQ("", w.receiver.kinds);
}

TEST(PointerRouterTest, OnlyAPointerRouterCanRoute) {
  RouterWorld w;
  // A Log is a Component, so this compiles and is rejected at run time. The failed call leaves the
  // earlier router in place.
  EXPECT_THROW(w.module.SetPointerRouter(&w.receiver), std::invalid_argument);
  EXPECT_EQ(&w.router, w.module.pointerRouter());
  // Null removes the router, and a press at 100 then goes to the receiver.
  w.module.SetPointerRouter(nullptr);
  w.Press(0, 100, 300);
  w.engine.RunFrame();
  EXPECT_EQ("dmu", w.receiver.kinds);
}

}  // namespace
}  // namespace platform::input
