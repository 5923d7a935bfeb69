#pragma once

namespace tarvo::Commons::UI {

class Panel;

// What a panel reports to: that it opened or closed. In slot order.
class IWindow {
 public:
  virtual ~IWindow() = default;
  virtual void PanelClosed(Panel& panel) = 0;
  virtual void PanelOpened(Panel& panel) = 0;
};

}  // namespace tarvo::Commons::UI
