/*
 * Keeps one finalCount for the whole class, describes it as a static field and registers a reset
 * to zero.
 */
#include "weapons/Raycast_Shooting.h"

#include "platform/core/Statics.h"
#include "platform/data/Describe.h"

int32_t Raycast_Shooting::finalCount = 0;

void Raycast_Shooting::describe(eng::TypeBuilder<Raycast_Shooting>& t) { t.static_field("finalCount", &Raycast_Shooting::finalCount); }

ENG_COMPONENT(Raycast_Shooting);
static const eng::StaticsReset reset_statics_Raycast_Shooting{[] { Raycast_Shooting::finalCount = 0; }};
