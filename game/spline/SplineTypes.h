#pragma once

namespace tarvo::Vantor::Gameplay {

// Registers the track's content types: BezierSpline with its control-point mode enumeration, and
// VantorLevelProperties (after its Commons base). Safe to call more than once.
void RegisterSplineTypes();

}  // namespace tarvo::Vantor::Gameplay
