#pragma once

#include <memory>

#include "commons/init/BaseGameSystems.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace tarvo::Commons::Levels {
class LevelSystemParameters;
}
namespace tarvo::Commons::Shop {
class CurrencySystemParameters;
}

namespace tarvo::Commons::Init {

// Start-up: checks the library's settings assets and gathers every system's settings into one
// table. The game's initializer adds its own keys and builds the registry.
class BaseGameInitializer : public platform::Component {
 public:
  ~BaseGameInitializer() override;

  // Throws the first failing check's argument error.
  void CheckCommonParametersValidity() const;
  SystemParameterTable SetupGameParameters();

  static void Reflect(platform::content::TypeBuilder<BaseGameInitializer>& b);

  std::shared_ptr<Levels::LevelSystemParameters> levelSystemParameters;
  std::shared_ptr<Shop::CurrencySystemParameters> currencySystemParameters;

 protected:
  BaseGameInitializer();
  virtual void AddGameSpecificParameters(SystemParameterTable& table) = 0;
};

}  // namespace tarvo::Commons::Init
