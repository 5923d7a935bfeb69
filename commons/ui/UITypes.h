#pragma once

namespace tarvo::Commons::UI {

// Registers Panel (abstract, the base of every panel type) and UIFactory. Safe to call more than
// once.
void RegisterUITypes();

}  // namespace tarvo::Commons::UI
