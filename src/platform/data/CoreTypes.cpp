// The fields of the component types core defines. Core sits below the type builder and the
// field codecs, so their one description lives here.
#include "platform/core/Camera.h"
#include "platform/data/Describe.h"

namespace eng {

void Camera::describe(TypeBuilder<Camera>& t) {
  t.field("field_of_view", &Camera::field_of_view);
  t.field("near_plane", &Camera::near_plane);
  t.field("main", &Camera::main);
  t.field("depth", &Camera::depth);
  t.field("viewport", &Camera::viewport);
}
ENG_COMPONENT(Camera);

}  // namespace eng
