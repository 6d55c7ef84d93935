#pragma once
// The entities' component types by the names content uses ("EntityManager", "EntityBacteria",
// "EntitySmiler", and "NavAgent" for the agents entity templates carry), and their scripting.
namespace engine {
class ContentDb;
}

namespace quarnel {
void RegisterEntityComponents(engine::ContentDb& db);
}  // namespace quarnel
