/*
 * Hands the owning object to the engine's destroy, reachable by name as a registered op.
 */
#include "menu/Destruct.h"

#include "platform/core/Engine.h"
#include "platform/data/Describe.h"

void Destruct::DestroyCurrentPanel() { engine().destroy(object_ref()); }

void Destruct::describe(eng::TypeBuilder<Destruct>& t) { t.op("DestroyCurrentPanel", &Destruct::DestroyCurrentPanel); }

ENG_COMPONENT(Destruct);
