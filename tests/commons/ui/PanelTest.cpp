/*
 * Drives a panel through initializing, opening, hiding, closing and returning to the root, and
 * checks what it tells its two listeners: its own virtual hooks, logged by a probe subclass, and
 * the window it was given, logged by a plain recorder. Tests that open a panel call Initialize
 * first, because that call hands over the previous panel and the window. Later tests cover a
 * window destroyed before its panel, the delayed-action routine and the description text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commons/ui/IWindow.h"
#include "commons/ui/Panel.h"
#include "commons/ui/UITypes.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

namespace tarvo::testing {
namespace {

using Commons::UI::IWindow;
using Commons::UI::Panel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records the calls a panel gets and what it saw of its own state in them.
class ProbePanel final : public Panel {
 public:
  void OnOpened() override {
    // The flag is read inside the hook, so "opened:open" proves that IsOpen is already true when
    // the hook runs. A flag raised after the hook would log "opened:closed".
    calls.push_back(std::string("opened:") + (IsOpen() ? "open" : "closed"));
    Panel::OnOpened();
  }
  void OnClosed() override {
    calls.push_back("closed");
    Panel::OnClosed();
  }
  std::vector<std::string> calls;
};

// A plain-object window that records what panels told it.
class RecordingWindow final : public IWindow {
 public:
  void PanelOpened(Panel& panel) override { log.push_back("opened " + Name(panel)); }
  void PanelClosed(Panel& panel) override {
    // Reads the flag during the report, so "while open" shows that the flag drops only after the
    // window has been told.
    log.push_back("closed " + Name(panel) + (panel.IsOpen() ? " while open" : " after close"));
  }
  static std::string Name(Panel& panel) { return panel.gameObject().name(); }
  std::vector<std::string> log;
};

class PanelTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so this registration is repeated within one
  // process and has to tolerate that.
  PanelTest() { Commons::UI::RegisterUITypes(); }

  ProbePanel& MakePanel(const std::string& name) {
    auto& object = engine.CreateGameObject(name);
    // Added before the probe so that it is already there when Initialize looks for the part it
    // caches.
    object.AddComponent<platform::ui::RectTransform>();
    return object.AddComponent<ProbePanel>();
  }

  // Owns the objects behind the references that MakePanel returns, so those references are good
  // only while this engine lives and the object is not destroyed.
  platform::Engine engine;
  RecordingWindow window;
};

TEST_F(PanelTest, InitializeCachesItsPartsAndLeavesThePanelClosedAndInactive) {
  ProbePanel& previous = MakePanel("Home");
  ProbePanel& panel = MakePanel("Success");
  // The object starts active and rectTM starts null, so the checks after Initialize show changes
  // made by that call and not the initial state.
  ASSERT_TRUE(panel.gameObject().activeSelf());
  EXPECT_EQ(panel.rectTM(), nullptr);
  panel.Initialize(&previous, &window);
  EXPECT_FALSE(panel.gameObject().activeSelf());
  EXPECT_FALSE(panel.IsOpen());
  EXPECT_EQ(panel.Previous(), &previous);
  EXPECT_EQ(panel.rectTM(), panel.GetComponent<platform::ui::RectTransform>());
  EXPECT_EQ(panel.Window(), &window);
  EXPECT_THAT(window.log, IsEmpty()) << "initializing reports nothing";
}

TEST_F(PanelTest, OpenAndCloseReportToTheWindowAndTheOpenFlagSpansBothReports) {
  ProbePanel& panel = MakePanel("Success");
  panel.Initialize(nullptr, &window);
  panel.Open();
  EXPECT_TRUE(panel.IsOpen());
  EXPECT_TRUE(panel.gameObject().activeSelf());
  panel.Close();
  EXPECT_FALSE(panel.IsOpen());
  EXPECT_FALSE(panel.gameObject().activeSelf());
  EXPECT_THAT(panel.calls, ElementsAre("opened:open", "closed"));
  EXPECT_THAT(window.log, ElementsAre("opened Success", "closed Success while open"));
}

TEST_F(PanelTest, APanelWithoutAWindowOpensAndClosesSilently) {
  ProbePanel& panel = MakePanel("Loading");
  panel.Initialize(nullptr, nullptr);
  panel.Open();
  EXPECT_TRUE(panel.IsOpen());
  panel.Close();
  EXPECT_FALSE(panel.IsOpen());
  // Without a window only the report is skipped; both hooks still run.
  EXPECT_THAT(panel.calls, ElementsAre("opened:open", "closed"));
  EXPECT_THAT(window.log, IsEmpty());
}

TEST_F(PanelTest, HiddenShowsAndHidesTheObjectWithoutOpeningOrClosing) {
  ProbePanel& panel = MakePanel("Home");
  panel.Initialize(nullptr, &window);
  panel.Open();
  // Hiding changes only the active state of the object. A hidden panel is inactive yet still open,
  // so activeSelf cannot stand in for IsOpen.
  panel.SetHidden(true);
  EXPECT_FALSE(panel.gameObject().activeSelf());
  EXPECT_TRUE(panel.IsOpen());
  panel.SetHidden(false);
  EXPECT_TRUE(panel.gameObject().activeSelf());
  EXPECT_TRUE(panel.IsOpen());
  EXPECT_THAT(panel.calls, ElementsAre("opened:open"));
  EXPECT_THAT(window.log, ElementsAre("opened Home"));
}

TEST_F(PanelTest, ReturnToRootPanelClosesThenRaisesItsEvent) {
  ProbePanel& panel = MakePanel("Success");
  panel.Initialize(nullptr, &window);
  panel.Open();
  std::vector<std::string> seen;
  // The fixture pointer is the key under which the subscription is later removed. The lambda holds
  // references to locals of this test, so it must be dropped before they go out of scope.
  panel.OnReturnToRootPanel.Subscribe(
      this, [&] { seen.push_back(panel.IsOpen() ? "raised while open" : "raised after close"); });
  panel.ReturnToRootPanel();
  // Subscribers run after the close is complete, so a handler that shows another panel already
  // sees this one as closed.
  EXPECT_THAT(seen, ElementsAre("raised after close"));
  EXPECT_THAT(window.log, ElementsAre("opened Success", "closed Success while open"));
  panel.OnReturnToRootPanel.UnsubscribeAll(this);
}

TEST_F(PanelTest, ReturnToRootPanelWithoutSubscribersOnlyCloses) {
  ProbePanel& panel = MakePanel("Success");
  panel.Initialize(nullptr, &window);
  panel.Open();
  panel.ReturnToRootPanel();
  EXPECT_FALSE(panel.IsOpen());
  EXPECT_THAT(panel.calls, ElementsAre("opened:open", "closed"));
}

TEST_F(PanelTest, TheBaseHooksDoNothing) {
  ProbePanel& panel = MakePanel("Home");
  ProbePanel& sub = MakePanel("Success");
  panel.Initialize(nullptr, &window);
  panel.Open();
  // The hooks are called directly, with no window or parent panel in between. A panel that should
  // react to a closed sub panel or to the back button has to override them.
  panel.OnSubPanelClosed(sub);
  panel.OnBackButtonPressed();
  EXPECT_TRUE(panel.IsOpen());
  EXPECT_TRUE(panel.gameObject().activeSelf());
  EXPECT_THAT(panel.calls, ElementsAre("opened:open"));
  EXPECT_THAT(window.log, ElementsAre("opened Home"));
}

TEST_F(PanelTest, AWindowThatIsAnEngineObjectIsNotCalledOnceDestroyed) {
  // Being both a component and a window, it is owned by the engine, unlike the recorder, which
  // belongs to the fixture.
  struct ObjectWindow final : platform::Component, IWindow {
    void PanelOpened(Panel&) override { ++calls; }
    void PanelClosed(Panel&) override { ++calls; }
    int calls = 0;
  };
  auto& windowObject = engine.CreateGameObject("Window");
  auto& objectWindow = windowObject.AddComponent<ObjectWindow>();
  ProbePanel& panel = MakePanel("Success");
  panel.Initialize(nullptr, &objectWindow);
  panel.Open();
  EXPECT_EQ(objectWindow.calls, 1);
  // Destroys the object at once, so objectWindow dangles from here and its call count can no
  // longer be read. The panel must answer null instead of the old pointer, and Close must still
  // finish.
  engine.DestroyImmediate(windowObject);
  EXPECT_EQ(panel.Window(), nullptr);
  panel.Close();
  EXPECT_FALSE(panel.IsOpen());
}

TEST_F(PanelTest, DoAfterWaitsForItsStartThenTheDelayInScaledTime) {
  ProbePanel& panel = MakePanel("Success");
  panel.Initialize(nullptr, nullptr);
  panel.Open();
  int called = 0;
  // DoAfter only builds the routine and the delay has not begun; it counts from Start, as the 60
  // idle frames below show.
  auto routine = panel.DoAfter([&] { ++called; }, 0.5f);
  engine.RunFrames(60);
  EXPECT_EQ(called, 0) << "a routine the caller never started does not run";
  engine.time().timeScale = 0.5f;
  const double start = engine.time().time;
  const double realStart = engine.time().realtimeSinceStartup;
  routine.Start();
  double calledAt = -1.0, realCalledAt = -1.0;
  // The limit of five scaled seconds ends the loop if the action never runs, so a failure shows up
  // as a failed check and not as a hang.
  while (called == 0 && engine.time().time - start < 5.0) {
    engine.RunFrame();
    if (called != 0) {
      calledAt = engine.time().time - start;
      realCalledAt = engine.time().realtimeSinceStartup - realStart;
    }
  }
  EXPECT_EQ(called, 1);
  // Half a second of scaled time: a second of real time at half speed.
  EXPECT_NEAR(calledAt, 0.5, 1.0 / 120.0 + 1e-6);
  // At half speed a 1/60 second frame adds 1/120 second of scaled time, so both tolerances allow
  // an overshoot of one frame.
  EXPECT_NEAR(realCalledAt, 1.0, 1.0 / 60.0 + 1e-6);
  engine.RunFrames(60);
  EXPECT_EQ(called, 1) << "runs once";
}

TEST_F(PanelTest, DoAfterWithoutAnActionWaitsAndDoesNothing) {
  ProbePanel& panel = MakePanel("Success");
  panel.Initialize(nullptr, nullptr);
  panel.Open();
  // An empty action still takes its full wait as a counted routine. Twelve frames of 1/60 second
  // make 0.2 seconds, enough for the 0.1 second delay to end and the routine to be removed.
  panel.DoAfter({}, 0.1f).Start();
  EXPECT_EQ(engine.routineCount(), 1u);
  engine.RunFrames(12);
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(PanelTest, DescribeNamesTheObjectAndTheRegisteredType) {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<ProbePanel>("tarvo.Testing.ProbePanel");
  ProbePanel& panel = MakePanel("Home Screen");
  // The full description uses the registered name, while the short form keeps only what follows
  // the last dot.
  EXPECT_EQ(panel.Describe(), "Home Screen (tarvo.Testing.ProbePanel)");
  EXPECT_EQ(panel.ShortTypeName(), "ProbePanel");
}

}  // namespace
}  // namespace tarvo::testing
