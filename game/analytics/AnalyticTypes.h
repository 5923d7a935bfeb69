#pragma once

namespace tarvo::Vantor::Analytic {

// Registers Analytics.
void RegisterAnalyticTypes();

}  // namespace tarvo::Vantor::Analytic
