/*
 * Enters the pool and its poolable component in the type registry under fixed text names, which
 * must match the names used in content.
 */
#include "commons/pool/PoolTypes.h"

#include "commons/pool/Pool.h"
#include "commons/pool/PoolableMono.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Commons::Pool {

void RegisterPoolTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  registry.Register<Pool>("tarvo.Commons.Pool.Pool");
  registry.Register<PoolableMono>("tarvo.Commons.Pool.PoolableMono");
}

}  // namespace tarvo::Commons::Pool
