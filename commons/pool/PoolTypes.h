#pragma once

namespace tarvo::Commons::Pool {

// Registers Pool and PoolableMono with the global type registry.
void RegisterPoolTypes();

}  // namespace tarvo::Commons::Pool
