/*
 * Keeps the class-wide head shot count, describes it as a static field and registers a reset to
 * zero.
 */
#include "weapons/SniperShooting.h"

#include "platform/core/Statics.h"
#include "platform/data/Describe.h"

int32_t SniperShooting::finalCount = 0;

void SniperShooting::describe(eng::TypeBuilder<SniperShooting>& t) { t.static_field("finalCount", &SniperShooting::finalCount); }

ENG_COMPONENT(SniperShooting);
static const eng::StaticsReset reset_statics_SniperShooting{[] { SniperShooting::finalCount = 0; }};
