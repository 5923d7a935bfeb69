/*
 * Answers each level operation with the same error about the missing setting and a warning that
 * names the call; no level event is raised, so nothing follows.
 */
#include "commons/levels/NoopLevel.h"

#include "platform/log/Log.h"

namespace tarvo::Commons::Levels {
namespace {
void Complain(const char* warning) {
  platform::log::Error(NoopLevel::LevelImplementationNotSetMessage);
  platform::log::Warning(warning);
}
}  // namespace

void NoopLevel::Create(int, float, float, bool, const platform::content::TypeInfo*,
                       ILevelWorldParameters*) {
  Complain("Calling empty ILevel.Create method");
}
void NoopLevel::Clear(bool) {
  Complain("Calling empty ILevel.Clear method");
}
void NoopLevel::Start() {
  Complain("Calling empty ILevel.Start method");
}
const LevelPropertyMap* NoopLevel::FindLevelProperties() {
  Complain("Calling empty ILevel.GetLevelProperty method");
  // With no map, TryGetLevelProperty returns false and sets the value to T{}.
  return nullptr;
}

}  // namespace tarvo::Commons::Levels
